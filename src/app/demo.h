#pragma once
// The demo company, which the menu entries start: a fresh copy in the user's
// temporary folder, whose OLD.pas holds an invoice table as KSeF copies it.
#include <string>
#include <string_view>

namespace ksef {

struct StartEnvironment;

// The menu entries' only argument.
constexpr std::string_view kDemoArgument = "--demo";
constexpr std::string_view kDemoFolderName = "ksef-demo";

bool IsDemoStart(const StartEnvironment& environment);

// Makes <temporary folder>/ksef-demo afresh (an older one goes), writes OLD.pas
// and the year's folder into it, makes it the current folder and gives the
// environment the demo company's command line. On failure the environment
// keeps no company and `demoFailure` says why (CP1250).
void PrepareDemo(StartEnvironment& environment, const std::string& temporaryFolder);

// The invoice table of demo/OLD.pas, built into the program.
std::string_view DemoTable();

} // namespace ksef
