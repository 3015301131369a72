#pragma once
// The command line, the replay of start parameters, the settings file and the
// working folders.
#include <string>
#include <vector>

namespace ksef {

struct App;
struct StartEnvironment;

void ReadCommandLine(App& app, const StartEnvironment& environment);

// Reads KSeF.INI (creating it empty when missing) into E1, CB, L1, L2, L3.
void ReadSettings(App& app);

// At the end of the start-up screen, where the user sees it: the settings
// file could be neither read nor created.
void ReportUnusableSettings(App& app);

// Total size of the primary drive, or of the fallback drive when that gives
// fewer than three characters.
std::string ComputeMachineKey();

// The five filing places, index 0 to 4 = the filing layout.
std::vector<std::string> FilingFolderItems(const std::string& dataPrefix);

} // namespace ksef
