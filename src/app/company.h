#pragma once
// The company the program works for. The accounting program names it by its
// data prefix on the command line; a start without one (a menu entry, a
// double click on the program) has no registers, no hint lists and no
// filing folders, and the program then leaves every file alone.
#include <string>

namespace ksef {

struct App;

bool HasCompany(const App& app);

// The window's caption before the tick counter: it says when the company is
// the demo.
std::string CaptionTitle(const App& app);

// At the first tick, last in the history, so that the status line keeps it:
// how the program is started for a company, or where the demo company lies.
void ReportCompanyStart(App& app);

} // namespace ksef
