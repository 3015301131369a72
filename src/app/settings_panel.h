#pragma once

namespace ksef {

struct App;

// Hides the editor of the settings panel and shows the labels again.
void CloseSettingsEditor(App& app);

} // namespace ksef
