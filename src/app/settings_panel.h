#pragma once
// The settings panel P1: the download folder of this computer (L1, E1) and
// the filing folder of this company (L3, CB), edited in place.

namespace ksef {

struct App;

// Opens the editor (a click on P1, P2, L1, L2 or L3).
void przKlik(App& app);
// Saves the settings and closes the editor (BBpot), saying so. A download
// folder that the settings file could not give back whole, or one inside the
// company's KSeF folder, is refused; a refusal or a failed save says why in
// the status line and leaves the editor open with what the user typed.
void potKlik(App& app);
// Hides the editor of the settings panel and shows the labels again.
void CloseSettingsEditor(App& app);

} // namespace ksef
