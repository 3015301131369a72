#include "app/settings_file.h"

#include <filesystem>
#include <system_error>

#include "registers/durable_file.h"
#include "text/cp1250.h"
#include "text/file_lock.h"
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

std::filesystem::path SettingsLockPath(const std::filesystem::path& iniFile) {
    std::filesystem::path lock = iniFile;
    lock += ".LCK";
    return lock;
}

SettingsSave WriteSettingsFile(const std::filesystem::path& iniFile, const std::string& machineKey,
                               const std::string& downloadFolder, const std::string& companyNip,
                               int layout, const std::function<bool(SettingsStep)>& allow,
                               std::chrono::milliseconds wait) {
    namespace fs = std::filesystem;
    auto allowed = [&](SettingsStep step) { return !allow || allow(step); };
    fs::path newFile = iniFile;
    newFile += "x";

    // Two windows saving at once would each read the old file and the later
    // rename would drop the earlier window's line: one save at a time.
    using Lock = FileLock;
    Lock lock = Lock::take(SettingsLockPath(iniFile), Lock::Mode::Exclusive, wait);
    // No lock file can be made where no file may be made beside KSeF.INI:
    // there the file is rewritten in place, keeping its identity, and its own
    // lock serves.
    if (!lock.held() && !lock.busy())
        lock = Lock::take(iniFile, Lock::Mode::Exclusive, wait, Lock::Range::PastTheData);
    if (lock.busy()) return {false, pl("plik ustawień zapisuje teraz inne okno programu")};

    // Other computers' and companies' lines live only in the old file: a file
    // that is there but cannot be read is never replaced.
    std::vector<std::string> oldLines;
    std::error_code ec;
    const bool present = fs::exists(iniFile, ec) || ec;
    if (present && (!allowed(SettingsStep::Read) || !readTextLines(iniFile, oldLines)))
        return {false, pl("nie można odczytać ") + fromFsPath(iniFile)};

    std::string bytes;
    for (const std::string& line :
         SettingsLines(oldLines, machineKey, downloadFolder, companyNip, layout))
        bytes += line + "\r\n";

    const auto steps = [&](DurableStep step) {
        switch (step) {
        case DurableStep::Create:
            return allowed(SettingsStep::Create);
        case DurableStep::Write:
            return allowed(SettingsStep::Write);
        case DurableStep::Sync:
            return allowed(SettingsStep::Sync);
        case DurableStep::Cut:
            return allowed(SettingsStep::Cut);
        }
        return false;
    };
    std::error_code error;
    bool ok = writeDurably(newFile, bytes, steps, &error);
    if (!ok && present && isAccessDenied(error)) {
        // A folder that lets the user write KSeF.INI and nothing beside it:
        // the installation for all users grants that one file.
        fs::remove(newFile, ec);
        if (rewriteTextInPlace(iniFile, bytes, error, steps)) return {true, {}};
        return {false, failureReason(error)};
    }
    if (ok) {
        if (!allowed(SettingsStep::Rename)) {
            error = std::make_error_code(std::errc::io_error);
            ok = false;
        } else {
            ok = renameOver(newFile, iniFile, error);
        }
    }
    if (ok) return {true, {}};
    std::error_code ignored;
    fs::remove(newFile, ignored);
    return {false, failureReason(error)};
}

} // namespace ksef
