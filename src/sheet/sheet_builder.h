#pragma once

namespace ksef {

struct App;

// Rebuilds the sheet of RegisterCode and CurrentSheet, then paints it.
void BuildSheet(App& app);

} // namespace ksef
