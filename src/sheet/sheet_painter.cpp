#include "sheet/sheet_painter.h"

#include "app/app.h"

namespace ksef {

void PaintSheet(App&) {}
void ClearSheetImage(App& app) { app.ports.sheetCanvas.fillRect(0, 0, 1950, 2800, 0xF0FAFF); }

} // namespace ksef
