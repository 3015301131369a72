#pragma once
// Marking, deleting and navigating entries on the sheet.

namespace ksef {

struct App;

// Sets PointedEntry from the pointer's row in the image A4.
void PointEntryAt(App& app, int imageY);
// Toggles the mark of the pointed entry (the tick after a click).
void ToggleMark(App& app);

// Handlers of the window's controls.
void zazKlik(App& app);
void A4DblKl(App& app);
void A4de(App& app);
void usuKlik(App& app);
void usuExit(App& app);
void arkChan(App& app);
void rejChan(App& app);

} // namespace ksef
