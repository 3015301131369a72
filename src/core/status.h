#pragma once
// The status line Psta and the history list LBhis: every report goes here.
#include <string>
#include <string_view>

namespace ksef {

struct App;

void ShowStatus(App& app, std::string_view message);
void ShowBlankLine(App& app);
void ShowChosen(App& app, std::string_view text);
std::string EntryCountSuffix(const App& app);

} // namespace ksef
