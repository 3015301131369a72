/*
 * Every report goes through ShowStatus: the cut message joins the history list with a leading
 * space and becomes its selected last item, the status line turns silver and shows it unless it is
 * empty, and queued window events then run.
 */
#include "core/status.h"

#include "core/app.h"
#include "core/busy.h"
#include "text/cp1250.h"
#include "text/short_text.h"

namespace ksef {

void ShowStatus(App& app, std::string_view message) {
    std::string text = cut(message);
    Control& history = app.form.LBhis;
    history.items.push_back(" " + text);
    history.itemIndex = int(history.items.size()) - 1;
    app.form.Psta.colour = clSilver;
    if (!text.empty()) app.form.Psta.caption = text;
    ProcessPendingMessages(app);
}

void ShowBlankLine(App& app) {
    ShowStatus(app, "");
}

void ShowChosen(App& app, std::string_view text) {
    ShowBlankLine(app);
    ShowStatus(app, "Wybrano:  " + std::string(text));
}

std::string EntryCountSuffix(const App& app) {
    return ",   poz. " + NumberText(app.reg.EntryCount());
}

} // namespace ksef
