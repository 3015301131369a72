#include "sheet/marking.h"

#include "app/app.h"

namespace ksef {

void PointEntryAt(App& app, int) { app.sheet.PointedEntry = 0; }
void ToggleMark(App& app) { app.shell.PendingClick = false; }

} // namespace ksef
