#pragma once
// The demo company, which the menu entries start: a fresh copy in the user's
// temporary folder, whose OLD.pas holds an invoice table as KSeF copies it.
// The demo is sealed in that folder: its KSeF.INI, its registers and its
// download folder lie there, and nothing outside it is read as a setting,
// listed, moved or made.
#include <filesystem>
#include <string>
#include <string_view>

namespace ksef {

struct App;
struct StartEnvironment;

// The menu entries' only argument.
constexpr std::string_view kDemoArgument = "--demo";
constexpr std::string_view kDemoFolderName = "ksef-demo";
// At this tick (or the first idle one after it) the demo's own invoice PDF
// arrives in its download folder, after the import of the second tick.
constexpr int kDemoInvoiceTick = 5;

bool IsDemoStart(const StartEnvironment& environment);

// Makes <temporary folder>/ksef-demo afresh, writes OLD.pas, the year's folder
// and the download folder "Pobrane" into it, makes it the current folder and
// gives the environment the demo company's command line and the folder. An
// older demo folder goes unless it is a link, a file, another user's folder
// or the folder of a demo still running; its removal never leaves it (links
// go as links, mounted file systems stay). On failure the environment keeps
// no company and `demoFailure` says why (CP1250).
void PrepareDemo(StartEnvironment& environment, const std::filesystem::path& temporaryFolder);

// The demo's download folder as a program text, with its closing separator.
std::string DemoDownloadFolder(const std::filesystem::path& demoFolder);

// From kDemoInvoiceTick on, once: the demo's invoice PDF arrives whole in its
// download folder, as a browser saves it, so that the filing shows.
void DeliverDemoInvoice(App& app);

// The invoice table of demo/OLD.pas, built into the program.
std::string_view DemoTable();
// The invoice PDF of demo/, named by its KSeF number, built into the program;
// its entry is in the table.
std::string_view DemoInvoiceName();
std::string_view DemoInvoice();

} // namespace ksef
