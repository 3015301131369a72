#pragma once
// The current register code "yymm" + kind letter, and its item in CBrej.

namespace ksef {

struct App;

// The fifth character of RegisterCode when it has exactly five, otherwise 'x'.
char KindLetter(const App& app);
// Chooses the item " " + RegisterCode + " " of CBrej (none when absent).
void SelectRegisterItem(App& app);

} // namespace ksef
