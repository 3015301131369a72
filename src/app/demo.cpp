#include "app/demo.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "app/company.h"
#include "app/folder_tree.h"
#include "core/app.h"
#include "core/fixed_texts.h"
#include "core/status.h"
#include "registers/durable_file.h"
#include "registers/register_file.h"
#include "text/cp1250.h"
#include "text/file_lock.h"
#include "text/paths.h"

namespace ksef {

namespace fs = std::filesystem;

namespace {

// The demo company of tools/demo.sh.
constexpr std::string_view kDemoStartMonth = "2611";
constexpr std::string_view kDemoNip = "3330007771";
constexpr std::string_view kDemoCompany = "Firma Demo Sp. z o.o.";
constexpr std::string_view kDemoYear = "26";
constexpr std::string_view kDemoDownloads = "Pobrane";

// A name inside the demo's folder as a program text: whole where CP1250 holds
// the folder's name, else relative to the folder, in which the demo runs (a
// temporary folder under a profile named "Олена").
std::string insideDemo(const fs::path& folder, const std::string& relative) {
    if (!heldInCp1250(folder)) return relative;
    return fromFsPath(folder) + kSep + relative;
}

std::string dataPrefix(const fs::path& folder) {
    return insideDemo(folder, std::string(kDemoYear) + kSep + "KSeF");
}

std::string failed(const std::string& what, const fs::path& path, const std::error_code& ec) {
    return what + " " + fromFsPath(path) + ": " + failureReason(ec);
}

// A window of a demo still running holds its company's window lock.
bool demoRunsIn(const fs::path& folder) {
    fs::path windowLock = folder / std::string(kDemoYear) / "KSeF";
    windowLock += ".OKN";
    // Never made anew here, nor through a link.
    if (OccupantOf(windowLock) != Occupant::File) return false;
    return FileLock::take(windowLock, FileLock::Mode::Exclusive, std::chrono::milliseconds(0))
        .busy();
}

// Why the older demo folder stays; empty when it is gone or was never there.
// In a temporary folder that others share, a link, a file or another user's
// folder of that name is left alone and the demo does not start.
std::string removeOlderDemo(const fs::path& folder) {
    switch (OccupantOf(folder)) {
    case Occupant::Nothing:
        return {};
    case Occupant::File:
        return pl("w folderze tymczasowym jest już plik ") + fromFsPath(folder);
    case Occupant::Link:
        return pl("w folderze tymczasowym jest już łącze ") + fromFsPath(folder);
    case Occupant::OthersFolder:
        return pl("folder ") + fromFsPath(folder) + pl(" należy do innego użytkownika");
    case Occupant::Unknown:
        return pl("nie można sprawdzić folderu ") + fromFsPath(folder);
    case Occupant::OwnFolder:
        break;
    }
    if (demoRunsIn(folder)) return pl("pokaz jest już otwarty w innym oknie programu");
    const TreeRemoval removal = RemoveFolderTree(folder);
    if (removal.ok) return {};
    const std::string why = removal.error == std::errc::cross_device_link
                                ? pl("w nim jest inny system plików, ") + fromFsPath(removal.where)
                                : failureReason(removal.error) + ", " + fromFsPath(removal.where);
    return pl("nie można usunąć starego folderu ") + fromFsPath(folder) + ": " + why;
}

// The fresh demo folder, or why there is none.
std::string makeDemoFolder(const fs::path& folder) {
    std::string refused = removeOlderDemo(folder);
    if (!refused.empty()) return refused;
    std::error_code ec;
    // Made here and now: a folder that appeared meanwhile is not ours.
    if (!fs::create_directory(folder, ec))
        return failed(pl("nie można utworzyć folderu"), folder,
                      ec ? ec : std::make_error_code(std::errc::file_exists));
#ifndef _WIN32
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) return failed(pl("nie można zastrzec folderu"), folder, ec);
#endif
    const fs::path table = folder / std::string(kStartupClipboardFile);
    if (!writeDurably(table, DemoTable(), {}, &ec))
        return failed(pl("nie można zapisać"), table, ec);
    for (std::string_view name : {kDemoYear, kDemoDownloads}) {
        const fs::path inner = folder / std::string(name);
        if (!fs::create_directory(inner, ec))
            return failed(pl("nie można utworzyć folderu"), inner, ec);
    }
    fs::current_path(folder, ec);
    if (ec) return failed(pl("nie można przejść do folderu"), folder, ec);
    return {};
}

} // namespace

bool IsDemoStart(const StartEnvironment& environment) {
    return environment.arguments.size() == 1 && environment.arguments[0] == kDemoArgument;
}

void PrepareDemo(StartEnvironment& environment, const fs::path& temporaryFolder) {
    environment.arguments.clear();
    environment.demo = true;
    environment.demoFolder.clear();
    if (temporaryFolder.empty()) {
        environment.demoFailure = pl("nie ma folderu tymczasowego");
        return;
    }
    const fs::path folder = temporaryFolder / std::string(kDemoFolderName);
    environment.demoFailure = makeDemoFolder(folder);
    if (!environment.demoFailure.empty()) return;
    environment.demoFolder = folder;
    environment.arguments = {"ORV", dataPrefix(folder), std::string(kDemoStartMonth),
                             std::string(kDemoNip), std::string(kDemoCompany)};
}

std::string DemoDownloadFolder(const fs::path& demoFolder) {
    return insideDemo(demoFolder, std::string(kDemoDownloads) + kSep);
}

void DeliverDemoInvoice(App& app) {
    DownloadsState& state = app.downloads;
    const fs::path& folder = app.config.DemoFolder;
    if (folder.empty() || !HasCompany(app) || state.demoInvoiceArrived ||
        app.shell.TickCount < kDemoInvoiceTick)
        return;
    state.demoInvoiceArrived = true;
    // Saved under another name first and renamed when whole, as browsers do.
    const fs::path target = folder / std::string(kDemoDownloads) / std::string(DemoInvoiceName());
    fs::path part = target;
    part += ".part";
    std::error_code error;
    const bool arrived =
        writeDurably(part, DemoInvoice(), {}, &error) && renameNoReplace(part, target, error);
    ShowBlankLine(app);
    if (!arrived) {
        std::error_code ignored;
        fs::remove(part, ignored);
        ShowStatus(app, pl("Pokaz: faktura nie dotarła do folderu pobranych:"));
        ShowStatus(app, "   " + failureReason(error));
        return;
    }
    ShowStatus(app, pl("Pokaz: pobrano fakturę do folderu pobranych:"));
    ShowStatus(app, "   " + std::string(DemoInvoiceName()));
}

} // namespace ksef
