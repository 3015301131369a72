#include "app/demo.h"

#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/app.h"
#include "core/fixed_texts.h"
#include "registers/durable_file.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {

namespace fs = std::filesystem;

namespace {

// The demo company of tools/demo.sh.
constexpr std::string_view kDemoStartMonth = "2611";
constexpr std::string_view kDemoNip = "3330007771";
constexpr std::string_view kDemoCompany = "Firma Demo Sp. z o.o.";
constexpr std::string_view kDemoYear = "26";

// An older demo folder goes only when it is a folder of this user's: in a
// temporary folder that others share, a link or another user's folder of that
// name is left alone and the demo does not start.
std::string removable(const fs::path& folder) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (ec || status.type() == fs::file_type::not_found) return {};
    if (status.type() != fs::file_type::directory)
        return pl("w folderze tymczasowym jest już plik ") + fromFsPath(folder);
#ifndef _WIN32
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || info.st_uid != geteuid())
        return pl("folder ") + fromFsPath(folder) + pl(" należy do innego użytkownika");
#endif
    return {};
}

std::string failed(const std::string& what, const fs::path& path, const std::error_code& ec) {
    return what + " " + fromFsPath(path) + ": " + failureReason(ec);
}

// The fresh demo folder, or why there is none.
std::string makeDemoFolder(const fs::path& folder) {
    std::string refused = removable(folder);
    if (!refused.empty()) return refused;
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec) return failed(pl("nie można usunąć starego folderu"), folder, ec);
    // Made here and now: a folder that appeared meanwhile is not ours.
    if (!fs::create_directory(folder, ec))
        return failed(pl("nie można utworzyć folderu"), folder,
                      ec ? ec : std::make_error_code(std::errc::file_exists));
#ifndef _WIN32
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) return failed(pl("nie można zastrzec folderu"), folder, ec);
#endif
    const fs::path table = folder / std::string(kStartupClipboardFile);
    if (!writeDurably(fromFsPath(table), DemoTable(), {}, &ec))
        return failed(pl("nie można zapisać"), table, ec);
    const fs::path year = folder / std::string(kDemoYear);
    if (!fs::create_directory(year, ec)) return failed(pl("nie można utworzyć folderu"), year, ec);
    fs::current_path(folder, ec);
    if (ec) return failed(pl("nie można przejść do folderu"), folder, ec);
    return {};
}

} // namespace

bool IsDemoStart(const StartEnvironment& environment) {
    return environment.arguments.size() == 1 && environment.arguments[0] == kDemoArgument;
}

void PrepareDemo(StartEnvironment& environment, const std::string& temporaryFolder) {
    environment.arguments.clear();
    environment.demo = true;
    if (temporaryFolder.empty()) {
        environment.demoFailure = pl("nie ma folderu tymczasowego");
        return;
    }
    const fs::path folder = toFsPath(temporaryFolder) / std::string(kDemoFolderName);
    environment.demoFailure = makeDemoFolder(folder);
    if (!environment.demoFailure.empty()) return;
    const std::string prefix =
        fromFsPath(folder / std::string(kDemoYear)) + kSep + std::string("KSeF");
    environment.arguments = {"ORV", prefix, std::string(kDemoStartMonth), std::string(kDemoNip),
                             std::string(kDemoCompany)};
}

} // namespace ksef
