#include "app/housekeeping.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <system_error>

#include "app/company.h"
#include "core/app.h"
#include "core/busy.h"
#include "core/status.h"
#include "registers/documents.h"
#include "registers/downloads.h"
#include "registers/durable_file.h"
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
// Numbered names tried in the archive for one document.
constexpr int kArchiveNumbers = 999;

// A message with a name: a blank line, the message, the name.
void report(App& app, const std::string& message, const std::string& name) {
    ShowBlankLine(app);
    ShowStatus(app, message);
    ShowStatus(app, name);
}

// A failure to file a document is said once, and again only when its reason
// changes; the filing is retried quietly meanwhile.
void reportFailure(App& app, WatchedDocument& watch, const std::string& message,
                   const std::string& name) {
    const std::string said = message + '\n' + name;
    if (watch.failure == said) return;
    watch.failure = said;
    report(app, message, name);
}

enum class Next { Scan, Stop };
enum class Filed { Yes, Before, Waiting, Failed };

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

// A name that says which register and month its document belongs to.
bool fileable(const App& app, const std::string& u) {
    return u.find(' ') == std::string::npos && IsSafeDocumentName(u) &&
           !RegisterCodeOf(app, u).empty();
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

// A fresh, complete document filed beside its register entry, or found filed
// before. The download goes only once its filed copy is safe on the disk.
Filed fileFresh(App& app, const FoundDocument& document, const std::string& u,
                WatchedDocument& watch) {
    FormModel& f = app.form;
    if (!filingSettingUsable(app)) {
        reportFailure(app, watch, "Zablokowana",
                      f.L3.caption.empty() ? pl("nie wybrano folderu dokumentów") : f.L3.caption);
        return Filed::Failed;
    }
    const std::string folder = DocumentFolder(app, u);
    f.L2.caption = u;
    const std::string target = folder + u;

    std::error_code ec;
    const uintmax_t filedSize = fs::file_size(toFsPath(target), ec);
    if (!ec && filedSize == document.size) return Filed::Before;

    std::string bytes;
    if (!ReadDownload(document.path, bytes)) {
        reportFailure(app, watch, "Zablokowana", u);
        return Filed::Failed;
    }
    if (!IsCompletePdf(bytes)) return Filed::Waiting; // written again since it was looked at
    if (!isFolder(folder) && !makeFilingFolder(app, folder)) {
        reportFailure(app, watch, "Zablokowana", folder);
        return Filed::Failed;
    }
    const Filing filing = FileDocument(bytes, target);
    if (!filing.ok) {
        reportFailure(app, watch,
                      filing.kept ? std::string("Zablokowana")
                                  : pl("Błąd kopiowania: ") + filing.reason,
                      target);
        return Filed::Failed;
    }
    watch.failure.clear();
    watch.filed = true;
    report(app, pl("Widzę i przenoszę do ") + folder, u);
    fs::remove(document.path, ec);
    // Said once: the next scans only try to archive it, quietly.
    if (ec) report(app, pl("Nie można usunąć z folderu pobranych"), document.name);
    ShowDocumentEntry(app, u);
    app.shell.BusyTag = "xD"; // its sheet build cleared the guard; the scan is not over
    app.shell.ColourBackTick = app.shell.TickCount + 3;
    f.colour = kFiledColour;
    return Filed::Yes;
}

// A document that is not to be filed, or one filed before, goes to the archive
// folder. No archived copy is ever replaced: a download with the same bytes as
// one of them is needless and removed, one with other bytes goes beside them
// under a free numbered name.
Next archive(const std::string& downloads, const FoundDocument& document, const std::string& u) {
    const std::string folder = downloads + std::string(kArchiveFolder);
    std::error_code ec;
    if (fs::create_directory(toFsPath(folder), ec)) return Next::Stop; // created just now
    if (!isFolder(folder)) return Next::Scan;
    const size_t dot = u.rfind('.');
    const std::string stem = u.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : u.substr(dot);
    for (int n = 0; n <= kArchiveNumbers; ++n) {
        const std::string name =
            folder + kSep + (n == 0 ? u : stem + " (" + NumberText(n) + ")" + extension);
        const fs::path path = toFsPath(name);
        if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
            if (SameContent(document.path, path)) {
                fs::remove(document.path, ec); // a refusal is tried again next time
                return Next::Scan;
            }
            continue;
        }
        std::error_code refused;
        if (renameNoReplace(fromFsPath(document.path), name, refused)) return Next::Scan;
        if (fs::symlink_status(path, ec).type() == fs::file_type::not_found)
            return Next::Scan; // refused: tried again next time
        // Taken just now: the next number.
    }
    return Next::Scan;
}

// Clears the scan's own flag however the scan ends.
struct ScanFlag {
    bool& flag;
    explicit ScanFlag(bool& f) : flag(f) { flag = true; }
    ~ScanFlag() { flag = false; }
    ScanFlag(const ScanFlag&) = delete;
    ScanFlag& operator=(const ScanFlag&) = delete;
};

// What this scan sees of each document, compared with the scan before, and
// the judgement of the ones seen whole for the first time.
void lookAt(App& app, const std::vector<FoundDocument>& found, bool first) {
    DownloadsState& state = app.downloads;
    const auto now = std::chrono::file_clock::from_sys(app.ports.clock.now());
    std::map<fs::path, WatchedDocument> seen;
    for (const FoundDocument& document : found) {
        const fs::path name = document.path.filename();
        const auto before = state.documents.find(name);
        WatchedDocument w;
        w.preexisting = first;
        if (before != state.documents.end()) {
            // A document that changes is being written now: judged anew.
            if (before->second.size == document.size &&
                before->second.modified == document.modified) {
                w = before->second;
                w.steady = true;
            } else {
                w.preexisting = false;
            }
        }
        w.size = document.size;
        w.modified = document.modified;
        if (!w.judged && !IsUnfinishedDownload(document.name) && document.size != 0) {
            if (w.preexisting) {
                w.judged = true;
                w.since = document.modified;
                w.toFile = AgeInSeconds(app.ports.clock.now(), w.since) <= kFreshSeconds;
            } else if (w.steady && IsCompletePdfFile(document.path)) {
                w.judged = true;
                w.since = now;
                w.toFile = true;
            }
        }
        seen[name] = std::move(w);
    }
    state.documents = std::move(seen);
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
    if (!HasCompany(app)) return; // no filing folders: the downloads stay where they are
    DownloadsState& state = app.downloads;
    if (IsBusy(app) || state.scanning) return;
    const std::string downloads = DownloadFolderOf(app.form.L1.caption);
    if (downloads != state.folder) {
        state.folder = downloads;
        state.watched = false;
        state.documents.clear();
    }
    if (downloads.empty()) return;
    // Filed documents would be taken for downloads and archived.
    if (IsInsideFolder(downloads, app.config.DataPrefix)) {
        if (state.refusedFolder == downloads) return;
        state.refusedFolder = downloads;
        report(app, pl("Nie przenoszę dokumentów: folder pobranych w folderze KSeF firmy"),
               downloads);
        return;
    }
    state.refusedFolder.clear();

    const std::vector<FoundDocument> found = FindDocuments(downloads, state.listing);
    const bool first = !state.watched;
    state.watched = state.listing.valid;
    lookAt(app, found, first);
    if (found.empty()) return;

    app.shell.BusyTag = "xD";
    const ScanFlag scanning(state.scanning);
    const auto now = app.ports.clock.now();
    bool filedAny = false;
    Next next = Next::Scan;
    for (const FoundDocument& document : found) {
        const auto entry = state.documents.find(document.path.filename());
        if (entry == state.documents.end() || !entry->second.judged) continue; // still arriving
        WatchedDocument& w = entry->second;
        const std::string u = UpperCaseAscii(document.name);
        if (w.filed) {
            next = archive(downloads, document, u);
        } else if (w.toFile && fileable(app, u)) {
            // Never archived unfiled: one that cannot be filed waits and is tried again.
            if (!w.steady || !IsCompletePdfFile(document.path)) continue;
            // A scan that has filed for long leaves the rest to the next tick.
            if (filedAny && app.ports.clock.now() - now >= kFilingBudget) break;
            const Filed filed = fileFresh(app, document, u, w);
            if (filed == Filed::Yes) filedAny = true;
            if (filed != Filed::Before) continue;
            ShowDocumentEntry(app, u);
            app.shell.BusyTag = "xD"; // its sheet build cleared the guard; the scan is not over
            report(app, pl("Już wcześniej była"), u);
            next = archive(downloads, document, u);
            // Said once; on the tick that made the archive folder it is said again.
            if (next == Next::Scan) w.filed = true;
        } else {
            // Old, or a name that cannot be filed: archived once older than
            // ten seconds.
            if (AgeInSeconds(now, w.since) <= kFreshSeconds) continue;
            next = archive(downloads, document, u);
        }
        if (next == Next::Stop) break;
    }
    if (next == Next::Stop) {
        // The import never waits for a click to go on.
        if (app.shell.BusyTag == "xD") ClearBusy(app);
        return;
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
