/*
 * Fills the Config from the start arguments and reads KSeF.INI into the form's fields. The
 * arguments are taken by position: first parameter, data prefix, start month, NIP and company
 * name. Depending on the program's folder, the arguments are written to a capture file, or
 * replaced by a replay file's lines. ReadCommandLine has to run before ReadSettings, because
 * ReadSettings uses its DataPrefix, CompanyNip, DemoFolder, SettingsFolder and ProgramFolder, and
 * ReportUnusableSettings only reports what ReadSettings found.
 */
#include "app/config.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/demo.h"
#include "app/platform.h"
#include "app/settings_file.h"
#include "core/app.h"
#include "core/fixed_texts.h"
#include "core/status.h"
#include "text/cp1250.h"
#include "text/paths.h"
#include "text/short_text.h"
#include "text/text_file.h"

namespace ksef {

namespace {

// Position 0 is the executable path and position n is argument n-1. A position past the end gives
// "", which captureParameters takes as the end of the list; with two arguments, position 3 gives
// "".
std::string argument(const StartEnvironment& environment, size_t position) {
    if (position == 0) return cut(environment.executablePath);
    if (position > environment.arguments.size()) return {};
    return cut(environment.arguments[position - 1]);
}

// The folder of a program path, with its trailing separator.
std::string folderOf(std::string path) {
    // The scan starts at the second-to-last character and walks back to just after the last
    // separator before it. With kSep '/', "/opt/ksef" stops at i = 5 and gives "/opt/". A path
    // without a separator gives "".
    if (path.size() < 2) return {};
    size_t i = path.size() - 1; // 1-based second-to-last character
    while (i > 0 && path[i - 1] != kSep)
        --i;
    path.erase(i);
    return path;
}

void captureParameters(const StartEnvironment& environment) {
    std::vector<std::string> lines;
    // Collects arguments up to and including the first empty one, so the file ends with an empty
    // line. An empty argument in the middle ends the list there.
    for (size_t position = 1;; ++position) {
        lines.push_back(argument(environment, position));
        if (lines.back().empty()) break;
    }
    writeTextLines(platformPath(kCaptureFile), lines); // a dev aid: failure is skipped
}

} // namespace

void ReadCommandLine(App& app, const StartEnvironment& environment) {
    Config& c = app.config;
    const std::string programPath = argument(environment, 0);
    c.ProgramFolder = folderOf(programPath);
    // ProgramFolder is a prefix of programPath, so the rest is the file name: "/opt/ksef" gives
    // "ksef".
    c.ProgramFileName = programPath.substr(std::min(c.ProgramFolder.size(), programPath.size()));
    c.FirstParameter = argument(environment, 1);
    c.DataPrefix = argument(environment, 2);
    c.StartMonth = argument(environment, 3).substr(0, 5);
    c.CompanyNip = argument(environment, 4);
    if (c.ProgramFolder == platformPath(kCaptureProgramFolder)) captureParameters(environment);
    c.CompanyName = argument(environment, 5);
    if (c.ProgramFolder == platformPath(kReplayProgramFolder)) {
        std::vector<std::string> lines;
        // An unreadable replay file clears DataPrefix, so the start runs without a company.
        // resize(5) pads a short file with empty lines so that indexes 0 to 4 are always in range.
        if (!readTextLines(std::string(kReplayFile), lines)) {
            c.DataPrefix.clear();
        } else {
            lines.resize(5);
            c.FirstParameter = cut(lines[0]);
            c.DataPrefix = cut(lines[1]);
            c.StartMonth = lines[2].substr(0, 5);
            c.CompanyNip = cut(lines[3]);
            c.CompanyName = cut(lines[4]);
        }
    }
    if (c.StartMonth.size() != 4) c.StartMonth = "2601";
    c.Demo = environment.demo;
    c.DemoFailure = environment.demoFailure;
    c.DemoFolder = environment.demoFolder;
    // The demo keeps its settings in its own folder.
    c.SettingsFolder = !c.DemoFolder.empty() ? c.DemoFolder : environment.programFolder;
}

std::string ComputeMachineKey() {
    return machineKey();
}

std::string ComputeOldMachineKey() {
    return oldMachineKey();
}

// The order is the layout number: with prefix "X" and '/', index 0 is "X/" and index 2 is
// "X/MMR/".
std::vector<std::string> FilingFolderItems(const std::string& dataPrefix) {
    const std::string base = dataPrefix + kSep;
    return {base, base + "MM" + kSep, base + "MMR" + kSep, base + "YYMM" + kSep,
            base + "YYMMR" + kSep};
}

void ReportUnusableSettings(App& app) {
    if (!app.config.SettingsUnusable) return;
    ShowBlankLine(app);
    ShowStatus(app, pl("Nie można odczytać pliku ustawień:"));
    ShowStatus(app, "   " + app.config.IniFileName);
    ShowStatus(app, pl("Obowiązują ustawienia domyślne."));
}

void ReadSettings(App& app) {
    ReadSettings(app, ComputeMachineKey(), ComputeOldMachineKey());
}

// Each line of the file is matched against three keys: the NIP sets the layout, and the machine
// key or the old key sets the download folder.
void ReadSettings(App& app, const std::string& machineKey, const std::string& oldMachineKey) {
    Config& c = app.config;
    FormModel& f = app.form;
    // The demo's downloads arrive in its own folder: the user's stay untouched.
    f.E1.caption =
        c.DemoFolder.empty() ? defaultDownloadFolder() : DemoDownloadFolder(c.DemoFolder);
    f.CB.items = FilingFolderItems(c.DataPrefix);
    c.MachineKey = machineKey;
    // A size that could not be read ("-1") never told a computer apart.
    const std::string oldKey =
        oldMachineKey != machineKey && oldMachineKey.size() >= 3 ? oldMachineKey : std::string();
    // Stays 1 when no line is keyed by the company's NIP.
    int layout = 1;
    const std::filesystem::path settingsFolder =
        c.SettingsFolder.empty() ? toFsPath(c.ProgramFolder) : c.SettingsFolder;
    c.IniPath = settingsFolder / std::string(kSettingsFileName);
    c.IniFileName = cut(fromFsPath(c.IniPath));

    // A missing file is made by the first save, not here: a start, with a
    // company or without, leaves the program's folder as it found it.
    std::vector<std::string> lines;
    std::error_code missing;
    // A failed read counts as unusable only when something stands at the path; a missing file just
    // leaves the defaults. An error from symlink_status yields file_type::none, so it counts as
    // unusable.
    c.SettingsUnusable = !readTextLines(c.IniPath, lines) &&
                         std::filesystem::symlink_status(c.IniPath, missing).type() !=
                             std::filesystem::file_type::not_found;
    // The folder starts 4 characters after the key and is at most kDownloadFolderLength long. With
    // a 2-character key it starts at index 6; a line no longer than key + 4 gives "".
    const auto folderAfter = [](const std::string& line, const std::string& key) {
        return line.size() > key.size() + 4 ? line.substr(key.size() + 4, kDownloadFolderLength)
                                            : std::string();
    };
    std::optional<std::string> folder, oldFolder;
    // Later lines overwrite earlier ones, so the last matching line wins. A NIP line sets the
    // layout from its 15th character, and a line shorter than 15 gives layout 0.
    for (const std::string& raw : lines) {
        std::string line = cut(raw);
        if (KeyedBy(line, c.CompanyNip))
            layout = line.size() >= 15 ? int(TextToNumber(line.substr(14, 1))) : 0;
        // The else means a line keyed by the machine key is never also read as an old-key line.
        if (KeyedBy(line, c.MachineKey))
            folder = folderAfter(line, c.MachineKey);
        else if (KeyedBy(line, oldKey))
            oldFolder = folderAfter(line, oldKey);
    }
    // A machine-key folder beats an old-key one wherever their lines stand; with neither, the
    // default set at the start stays.
    if (folder)
        f.E1.caption = *folder;
    else if (oldFolder)
        f.E1.caption = *oldFolder;

    // A layout outside 0 to 4 leaves no filing place selected (-1).
    f.CB.itemIndex = layout >= 0 && layout <= 4 ? layout : -1;
    f.L1.caption = f.E1.caption;
    f.L2.caption = "... NrKSeF ...";
    f.L3.caption = f.CB.selectedText();
}

} // namespace ksef
