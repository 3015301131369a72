#include "sheet/sheet_builder.h"

#include "app/app.h"
#include "app/shell_cycle.h"

namespace ksef {

// The sheet comes with its own change; until then a build only ends the
// operation that asked for it.
void BuildSheet(App& app) { ResumeImport(app); }

} // namespace ksef
