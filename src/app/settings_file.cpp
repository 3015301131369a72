#include "app/settings_file.h"

#include <filesystem>
#include <system_error>

#include "registers/durable_file.h"
#include "text/cp1250.h"
#include "text/paths.h"
#include "text/short_text.h"
#include "text/text_file.h"

namespace ksef {

bool KeyedBy(const std::string& line, const std::string& key) {
    return !key.empty() && line.find(key) == 2;
}

std::string UnstorableDownloadFolder(const std::string& folder) {
    if (folder.size() > kDownloadFolderLength)
        return pl("folder pobranych dłuższy niż ") + NumberText(int(kDownloadFolderLength)) +
               pl(" znaków");
    // A line break would end the line inside the folder's name.
    if (folder.find_first_of("\r\n") != std::string::npos)
        return pl("znak końca wiersza w folderze pobranych");
    return {};
}

std::vector<std::string> SettingsLines(const std::vector<std::string>& oldLines,
                                       const std::string& machineKey,
                                       const std::string& downloadFolder,
                                       const std::string& companyNip, int layout) {
    std::vector<std::string> lines = {"", "  " + machineKey + "  " + downloadFolder,
                                      "  " + companyNip + "  " + NumberText(layout)};
    for (const std::string& raw : oldLines) {
        const std::string line = cut(raw);
        if (line.empty() || line[0] != ' ') continue;
        if (KeyedBy(line, machineKey) || KeyedBy(line, companyNip)) continue;
        lines.push_back(line);
    }
    return lines;
}

SettingsSave WriteSettingsFile(const std::string& iniFileName, const std::string& machineKey,
                               const std::string& downloadFolder, const std::string& companyNip,
                               int layout, const std::function<bool(SettingsStep)>& allow) {
    namespace fs = std::filesystem;
    auto allowed = [&](SettingsStep step) { return !allow || allow(step); };
    const std::string newName = iniFileName + "x";

    // Other computers' and companies' lines live only in the old file: a file
    // that is there but cannot be read is never replaced.
    std::vector<std::string> oldLines;
    std::error_code ec;
    const bool present = fs::exists(toFsPath(iniFileName), ec) || ec;
    if (present && (!allowed(SettingsStep::Read) || !readTextLines(iniFileName, oldLines)))
        return {false, pl("nie można odczytać ") + iniFileName};

    std::string bytes;
    for (const std::string& line :
         SettingsLines(oldLines, machineKey, downloadFolder, companyNip, layout))
        bytes += line + "\r\n";

    const auto steps = [&](DurableStep step) {
        return allowed(step == DurableStep::Create  ? SettingsStep::Create
                       : step == DurableStep::Write ? SettingsStep::Write
                                                    : SettingsStep::Sync);
    };
    std::error_code error;
    bool ok = writeDurably(newName, bytes, steps, &error);
    if (!ok && present && isAccessDenied(error)) {
        // A folder that lets the user write KSeF.INI and nothing beside it:
        // the installation for all users grants that one file.
        fs::remove(toFsPath(newName), ec);
        if (!allowed(SettingsStep::Write)) return {false, failureReason(error)};
        if (rewriteInPlace(iniFileName, bytes, error)) return {true, {}};
        return {false, failureReason(error)};
    }
    if (ok) {
        if (!allowed(SettingsStep::Rename)) {
            error = std::make_error_code(std::errc::io_error);
            ok = false;
        } else {
            ok = renameOver(newName, iniFileName, error);
        }
    }
    if (ok) return {true, {}};
    std::error_code ignored;
    fs::remove(toFsPath(newName), ignored);
    return {false, failureReason(error)};
}

} // namespace ksef
