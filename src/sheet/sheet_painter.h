#pragma once

namespace ksef {

struct App;

// Draws the sheet lines on the image A4; nothing while another operation is busy.
void PaintSheet(App& app);
// Paints the whole image in the page colour.
void ClearSheetImage(App& app);

} // namespace ksef
