#include "sheet/marking.h"

#include "app/app.h"

namespace ksef {

void PointEntryAt(App& app, int) { app.sheet.PointedEntry = 0; }
void ToggleMark(App& app) { app.shell.PendingClick = false; }
void zazKlik(App&) {}
void A4DblKl(App& app) { app.shell.PendingClick = false; }
void A4de(App&) {}
void usuKlik(App&) {}
void usuExit(App& app) { app.form.Pusu.visible = false; }
void arkChan(App&) {}
void rejChan(App&) {}

} // namespace ksef
