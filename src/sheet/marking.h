#pragma once

namespace ksef {

struct App;

// Sets PointedEntry from the pointer's row in the image A4.
void PointEntryAt(App& app, int imageY);
// Toggles the mark of the pointed entry (the tick after a click).
void ToggleMark(App& app);

} // namespace ksef
