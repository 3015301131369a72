#pragma once
// Writing KSeF.INI: this computer's and this company's lines first, the lines
// of other computers and companies kept in their order behind them.
#include <functional>
#include <string>
#include <vector>

namespace ksef {

// The longest download folder that the settings file gives back whole.
constexpr size_t kDownloadFolderLength = 99;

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

enum class SettingsStep { Read, Create, Write, Sync, Rename };

struct SettingsSave {
    bool ok = false;
    std::string reason; // CP1250, when not ok
};

// Writes the new lines to iniFileName + "x", flushes it to the disk and lets
// one rename replace iniFileName. Any failed step leaves iniFileName as it was
// and removes the new file. `allow` is asked before each step: tests
// interrupt a save through it.
SettingsSave WriteSettingsFile(const std::string& iniFileName, const std::string& machineKey,
                               const std::string& downloadFolder, const std::string& companyNip,
                               int layout, const std::function<bool(SettingsStep)>& allow = {});

} // namespace ksef
