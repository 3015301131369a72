/*
 * Keeps the shared busy guard in shell.BusyTag, pumps the window's messages, and re-arms the
 * import after it has switched itself off.
 */
#include "core/busy.h"

#include "core/app.h"
#include "core/status.h"

namespace ksef {

bool IsBusy(const App& app) {
    // Compared as text, so an empty tag counts as idle.
    return app.shell.BusyTag > "!";
}

void ClearBusy(App& app) {
    app.shell.BusyTag.clear();
}

void ProcessPendingMessages(App& app) {
    app.ports.window.processPendingMessages();
}

void ResumeImport(App& app) {
    ClearBusy(app);
    if (!app.form.BBimp.enabled) return; // on: activity does not move the limit
    // The limit moves kIdleTicks past now: at tick 100 it becomes 640.
    app.shell.IdleLimit = app.shell.TickCount + kIdleTicks;
    app.form.BBimp.enabled = false;
    app.form.colour = BaseColour;
    if (app.shell.TickCount > 1) ShowStatus(app, "  Wznawiam import listy faktur.");
}

} // namespace ksef
