#pragma once
// Writing KSeF.INI: this computer's and this company's lines first, the lines
// of other computers and companies kept in their order behind them.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ksef {

// The longest download folder that the settings file gives back whole.
constexpr size_t kDownloadFolderLength = 99;

// How long a save waits for another window's save of the same file.
constexpr std::chrono::milliseconds kSettingsLockWait{3000};

// Whether a line of KSeF.INI belongs to this key: the key first occurs at its
// third character. An empty key owns no line.
bool KeyedBy(const std::string& line, const std::string& key);

// Why the settings file could not give this download folder back whole at the
// next start (CP1250); empty when it can.
std::string UnstorableDownloadFolder(const std::string& folder);

// The lines of the new settings file, made from the lines of the old one.
std::vector<std::string> SettingsLines(const std::vector<std::string>& oldLines,
                                       const std::string& machineKey,
                                       const std::string& downloadFolder,
                                       const std::string& companyNip, int layout);

// Cut: the file rewritten in place is cut to its new length.
enum class SettingsStep { Read, Create, Write, Sync, Rename, Cut };

struct SettingsSave {
    bool ok = false;
    std::string reason; // CP1250, when not ok
};

// The lock file beside the settings file, which windows saving it at the same
// moment take in turn.
std::filesystem::path SettingsLockPath(const std::filesystem::path& iniFile);

// Under the lock of SettingsLockPath: reads the old file, writes the new
// lines to iniFile + "x", flushes it to the disk and lets one rename replace
// iniFile. Any failed step leaves iniFile as it was and removes the new file.
// Where the folder lets the user write iniFile but make no file (the
// installation for all users), iniFile is rewritten in place under a lock of
// its own. `allow` is asked before each step: tests interrupt a save through
// it. A save that finds another window's save running waits for it up to
// `wait`.
SettingsSave WriteSettingsFile(const std::filesystem::path& iniFile, const std::string& machineKey,
                               const std::string& downloadFolder, const std::string& companyNip,
                               int layout, const std::function<bool(SettingsStep)>& allow = {},
                               std::chrono::milliseconds wait = kSettingsLockWait);

} // namespace ksef
