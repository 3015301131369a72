#include "app/housekeeping.h"

#include <filesystem>
#include <system_error>

#include "core/app.h"
#include "core/busy.h"
#include "core/status.h"
#include "registers/documents.h"
#include "registers/downloads.h"
#include "registers/register_code.h"
#include "registers/register_file.h"
#include "sheet/sheet_builder.h"
#include "text/cp1250.h"
#include "text/paths.h"
#include "text/short_text.h"

namespace ksef {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kArchiveFolder = "old-KSeF";

// A message with a name: a blank line, the message, the name.
void report(App& app, const std::string& message, const std::string& name) {
    ShowBlankLine(app);
    ShowStatus(app, message);
    ShowStatus(app, name);
}

enum class Next { Scan, Archive, Stop };

bool isFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(toFsPath(path), ec);
}

// Only a filing setting inside the company's "KSeF" folder says where
// documents go; any other would put them in a folder cut at random.
bool filingSettingUsable(const App& app) {
    const std::string& setting = app.form.L3.caption;
    const std::string folder = std::string("KSeF") + kSep;
    return setting.starts_with(folder) || setting.find(kSep + folder) != std::string::npos;
}

// The folder of the layout and, when the company has none yet, its "KSeF"
// folder; never anything above the folder of the registers.
bool makeFilingFolder(App& app, const std::string& folder) {
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == kSep)
        trimmed.pop_back();
    const fs::path path = toFsPath(trimmed);
    std::error_code ec;
    for (const fs::path& level : {path.parent_path(), path}) {
        if (fs::is_directory(level, ec)) continue;
        if (!fs::create_directory(level, ec)) return false;
        ShowStatus(app, pl("Tworzę ") + fromFsPath(level) + kSep);
    }
    return true;
}

// A fresh, complete document: filed beside its register entry, or found filed
// before and then archived.
Next fileFresh(App& app, const FoundDocument& document, const std::string& u) {
    FormModel& f = app.form;
    if (!filingSettingUsable(app)) {
        report(app, "Zablokowana",
               f.L3.caption.empty() ? pl("nie wybrano folderu dokumentów") : f.L3.caption);
        return Next::Stop;
    }
    const std::string folder = DocumentFolder(app, u);
    if (folder.empty()) return Next::Scan; // no month in the name: archived when old
    f.L2.caption = u;
    const std::string target = folder + u;

    std::error_code ec;
    const uintmax_t filedSize = fs::file_size(toFsPath(target), ec);
    if (!ec && filedSize == document.size) {
        ShowDocumentEntry(app, u);
        // Its sheet build cleared the guard; the scan is not over.
        app.shell.BusyTag = "xD";
        report(app, pl("Już wcześniej była"), u);
        return Next::Archive;
    }

    std::string bytes;
    if (!ReadDownload(document.path, bytes)) {
        report(app, "Zablokowana", u);
        return Next::Stop;
    }
    if (!isFolder(folder) && !makeFilingFolder(app, folder)) {
        report(app, "Zablokowana", folder);
        return Next::Stop;
    }
    const Filing filing = FileDocument(bytes, target);
    if (!filing.ok) {
        report(app,
               filing.kept ? std::string("Zablokowana") : pl("Błąd kopiowania: ") + filing.reason,
               target);
        return Next::Stop;
    }
    report(app, pl("Widzę i przenoszę do ") + folder, u);
    // The filed copy is safe on the disk: only now does the download go.
    fs::remove(document.path, ec);
    if (ec) report(app, pl("Nie można usunąć z folderu pobranych"), document.name);
    ShowDocumentEntry(app, u);
    app.shell.ColourBackTick = app.shell.TickCount + 3;
    f.colour = kFiledColour;
    return Next::Stop;
}

// An old document, or one filed before, goes to the archive folder without
// replacing an archived copy.
Next archive(const std::string& downloads, const FoundDocument& document, const std::string& u) {
    const std::string folder = downloads + std::string(kArchiveFolder);
    std::error_code ec;
    if (fs::create_directory(toFsPath(folder), ec)) return Next::Stop; // created just now
    if (!isFolder(folder)) return Next::Scan;
    const std::string name = folder + kSep + u;
    if (BackupFile(name)) fs::rename(document.path, toFsPath(name), ec); // a refusal is passed over
    return Next::Scan;
}

} // namespace

std::string DownloadFolderOf(const std::string& caption) {
    if (caption.empty()) return {};
    const char last = caption.back();
#ifdef _WIN32
    if (last == '\\' || last == '/' || last == ':') return caption;
#else
    if (last == kSep) return caption;
#endif
    return caption + kSep;
}

void Housekeeping(App& app) {
    if (IsBusy(app)) return;
    DownloadsState& state = app.downloads;
    const std::string downloads = DownloadFolderOf(app.form.L1.caption);
    std::vector<FoundDocument> found;
    if (!downloads.empty()) found = FindDocuments(downloads, state.listing);

    // What this scan sees is what the next one compares with.
    const auto previous = std::move(state.seen);
    state.seen.clear();
    for (const FoundDocument& document : found)
        state.seen[document.path.filename()] = {document.size, document.modified};
    if (found.empty()) return;

    app.shell.BusyTag = "xD";
    const auto now = app.ports.clock.now();
    for (const FoundDocument& document : found) {
        // A download still being written is never touched.
        if (IsUnfinishedDownload(document.name) || document.size == 0) continue;
        const std::string u = UpperCaseAscii(document.name);
        Next next = Next::Archive;
        if (AgeInSeconds(now, document.modified) <= kFreshSeconds) {
            if (u.find(' ') != std::string::npos || !IsSafeDocumentName(u)) continue;
            const auto before = previous.find(document.path.filename());
            if (before == previous.end() || before->second.size != document.size ||
                before->second.modified != document.modified)
                continue; // still arriving: the next tick looks again
            next = fileFresh(app, document, u);
        }
        if (next == Next::Archive) next = archive(downloads, document, u);
        if (next == Next::Stop) {
            // The import never waits for a click to go on.
            if (app.shell.BusyTag == "xD") ClearBusy(app);
            return;
        }
    }
    ResumeImport(app);
}

void ShowDocumentEntry(App& app, const std::string& ksefNo) {
    const std::string k = ksefNo.substr(0, 35);
    const std::string code = DocumentRegisterCode(k, app.config.CompanyNip);
    if (code.empty()) return;
    SheetState& s = app.sheet;
    if (code != app.shell.RegisterCode) {
        // The register of the new kind is loaded before anything else can run.
        app.shell.RegisterCode = code;
        app.reg.FilingFolderCache.clear();
        SelectRegisterItem(app);
        LoadRegister(app);
        s.CurrentSheet = 0;
        BuildSheet(app);
    }
    s.PointedEntry = 0;
    for (size_t i = 0; i < s.SheetEntries.size(); ++i)
        if (s.SheetEntries[i].ksefNo.view() == k) s.PointedEntry = int16_t(i + 1);
    if (s.PointedEntry == 0) return;
    s.CurrentSheet = uint8_t((s.PointedEntry - 1) / kRowsPerSheet + 1);
    app.form.CBark.itemIndex = s.CurrentSheet - 1;
    BuildSheet(app);
}

} // namespace ksef
