#pragma once
// The command line, the replay of start parameters, the settings file and the
// working folders.
#include <string>
#include <vector>

namespace ksef {

struct App;
struct StartEnvironment;

void ReadCommandLine(App& app, const StartEnvironment& environment);

// Reads KSeF.INI into E1, CB, L1, L2, L3, with this computer's keys; a
// missing file gives the defaults and is not made (the first save makes it).
// The demo's KSeF.INI and its default download folder lie in its own folder.
void ReadSettings(App& app);
// The same with the keys given. This computer's line is the last one keyed by
// machineKey; where none is, the last one keyed by oldMachineKey, the key
// that earlier versions gave this computer, so that an update keeps the
// download folder until the next save writes the line anew.
void ReadSettings(App& app, const std::string& machineKey, const std::string& oldMachineKey);

// At the end of the start-up screen, where the user sees it: the settings
// file is there but could not be read.
void ReportUnusableSettings(App& app);

// The key of this computer's line in KSeF.INI (platform.h says how it is made).
std::string ComputeMachineKey();
// The key that settings files written by earlier versions hold for this
// computer; the same as ComputeMachineKey() except on Windows without drive D:.
std::string ComputeOldMachineKey();

// The five filing places, index 0 to 4 = the filing layout.
std::vector<std::string> FilingFolderItems(const std::string& dataPrefix);

} // namespace ksef
