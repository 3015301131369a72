#include "app/housekeeping.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <system_error>

#include "app/company.h"
#include "app/platform.h"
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
                WatchedDocument& watch, const DownloadReader& read) {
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
    FileStamp stamp;
    if (!read(document.path, bytes, stamp)) {
        reportFailure(app, watch, "Zablokowana", u);
        return Filed::Failed;
    }
    // Written again since it was looked at: what was read may be a piece.
    if (!IsCompletePdf(bytes) || stamp.size != bytes.size()) return Filed::Waiting;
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
    // Only the file that was read goes: another download saved under its name
    // meanwhile is a new document, filed by a later scan.
    RemoveIfSame(document.path, stamp, ec);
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
Next archive(const fs::path& downloads, const FoundDocument& document, const std::string& u) {
    const fs::path folder = downloads / std::string(kArchiveFolder);
    std::error_code ec;
    if (fs::create_directory(folder, ec)) return Next::Stop; // created just now
    if (!fs::is_directory(folder, ec)) return Next::Scan;
    const size_t dot = u.rfind('.');
    const std::string stem = u.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : u.substr(dot);
    for (int n = 0; n <= kArchiveNumbers; ++n) {
        const fs::path path =
            folder / toFsPath(n == 0 ? u : stem + " (" + NumberText(n) + ")" + extension);
        if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
            FileStamp stamp;
            if (SameContent(document.path, path, stamp)) {
                // A refusal, or a download saved anew meanwhile, is looked at next time.
                RemoveIfSame(document.path, stamp, ec);
                return Next::Scan;
            }
            continue;
        }
        std::error_code refused;
        if (renameNoReplace(document.path, path, refused)) return Next::Scan;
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
// the judgement of the ones seen whole for the first time. A document whose
// attributes could not be read this time is remembered as it was.
void lookAt(App& app, const std::vector<FoundDocument>& found, bool first) {
    DownloadsState& state = app.downloads;
    const auto clockNow = app.ports.clock.now();
    const auto now = std::chrono::file_clock::from_sys(clockNow);
    std::map<fs::path, WatchedDocument> seen;
    for (const FoundDocument& document : found) {
        const fs::path name = document.path.filename();
        const auto before = state.documents.find(name);
        if (!document.looked) {
            if (before != state.documents.end()) seen[name] = std::move(before->second);
            continue;
        }
        WatchedDocument w;
        w.preexisting = first;
        w.unchangedSince = clockNow;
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
                w.toFile = AgeInSeconds(clockNow, w.since) <= kFreshSeconds;
            } else if (w.steady && IsCompletePdfFile(document.path)) {
                // Fresh from now, whatever time the file carries.
                w.judged = true;
                w.since = now;
                w.toFile = true;
            }
        }
        seen[name] = std::move(w);
    }
    state.documents = std::move(seen);
}

// Why a download is not a whole PDF, in the history's words.
std::string waitReason(PdfState pdf) {
    switch (pdf) {
    case PdfState::Empty:
        return pl("pusty plik");
    case PdfState::NotPdf:
        return pl("to nie jest plik PDF");
    case PdfState::NoEnd:
        return pl("niepełny plik PDF, bez %%EOF na końcu");
    case PdfState::Whole:
        break;
    }
    return {};
}

// An empty file beside the browser's unfinished download of the same name is
// only the name it keeps for the download.
bool arrivingBeside(const std::vector<FoundDocument>& found, const FoundDocument& document) {
    return std::any_of(found.begin(), found.end(), [&](const FoundDocument& other) {
        return other.name.size() > document.name.size() && other.name.starts_with(document.name) &&
               IsUnfinishedDownload(other.name);
    });
}

// A document that has waited unchanged and unfiled for longer than
// kWaitReported because it is not a whole PDF is said once, with the reason;
// it still waits, and is filed as soon as it is whole.
void sayWhyItWaits(App& app, WatchedDocument& w, const FoundDocument& document,
                   const std::vector<FoundDocument>& found) {
    if (w.waitSaid || IsUnfinishedDownload(document.name)) return;
    if (app.ports.clock.now() - w.unchangedSince <= kWaitReported) return;
    const PdfState pdf = CheckPdfFile(document.path);
    if (pdf == PdfState::Whole || (pdf == PdfState::Empty && arrivingBeside(found, document)))
        return;
    w.waitSaid = true;
    report(app, pl("Czeka nieprzeniesiony: ") + waitReason(pdf), document.name);
}

// The download folder as the file system names it: the system's default
// under its own name where the caption shows it.
fs::path downloadPath(DownloadsState& state, const std::string& downloads) {
    if (ShowsUnheldDefaultFolder(state, downloads)) return state.defaultPath;
    return toFsPath(downloads);
}

// A download folder whose name CP1250 cannot hold is said once: the system's
// default is watched under its own name but cannot be kept in KSeF.INI; any
// other such name, with "?" for the letters, names no folder there is.
void sayUnheld(App& app, bool listed) {
    DownloadsState& state = app.downloads;
    const bool unheldDefault = state.pathUnheld;
    if (!unheldDefault && (listed || state.folder.find('?') == std::string::npos)) return;
    if (state.saidUnheld == state.folder) return;
    state.saidUnheld = state.folder;
    ShowBlankLine(app);
    ShowStatus(app, pl("Folder pobranych ma w nazwie znaki spoza strony kodowej 1250:"));
    ShowStatus(app, "   " + state.folder);
    ShowStatus(app, unheldDefault ? pl("Pilnuję go, ale KSeF.INI go nie zapisze.")
                                  : pl("Nie ma takiego folderu: wpisz inny w ustawieniach."));
}

} // namespace

bool ShowsUnheldDefaultFolder(DownloadsState& state, const std::string& caption) {
    if (!state.defaultAsked) {
        state.defaultPath = defaultDownloadPath();
        state.defaultAsked = true;
    }
    return !caption.empty() && !state.defaultPath.empty() && !heldInCp1250(state.defaultPath) &&
           DownloadFolderOf(caption) == DownloadFolderOf(fromFsPath(state.defaultPath));
}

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

void Housekeeping(App& app, const DownloadReader& read, const AttributeReader& attributes) {
    if (!HasCompany(app)) return; // no filing folders: the downloads stay where they are
    DownloadsState& state = app.downloads;
    if (IsBusy(app) || state.scanning) return;
    const std::string downloads = DownloadFolderOf(app.form.L1.caption);
    if (downloads != state.folder) {
        state.folder = downloads;
        state.path = downloads.empty() ? fs::path() : downloadPath(state, downloads);
        state.pathUnheld = !heldInCp1250(state.path);
        state.watched = false;
        state.documents.clear();
        state.listing = {};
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

    // The folder is read whole when the system says that names in it changed,
    // when its time has changed, and at least every kListingBackstop: FAT and
    // exFAT volumes under Windows keep the folder's time, network shares
    // report it late.
    const fs::path folder = ListableFolder(state.path);
    const auto clockNow = app.ports.clock.now();
    bool readWhole =
        clockNow - state.readWholeAt >= kListingBackstop || clockNow < state.readWholeAt;
    if (FolderWatch* watch = app.ports.folderWatch)
        if (watch->watch(folder) && watch->changed()) readWhole = true;
    std::vector<FoundDocument> found;
    const bool listed = FindDocuments(folder, state.listing, readWhole, found, attributes);
    sayUnheld(app, listed);
    // Unreachable for a moment (a network drive, a USB drive): what was seen
    // stays known, so that nothing waiting is judged by its age afterwards.
    if (!listed) return;
    if (readWhole) state.readWholeAt = clockNow;
    const bool first = !state.watched;
    state.watched = true;
    lookAt(app, found, first);
    if (found.empty()) return;

    app.shell.BusyTag = "xD";
    const ScanFlag scanning(state.scanning);
    const auto now = app.ports.clock.now();
    bool filedAny = false;
    Next next = Next::Scan;
    for (const FoundDocument& document : found) {
        const auto entry = state.documents.find(document.path.filename());
        if (entry == state.documents.end() || !document.looked) continue;
        WatchedDocument& w = entry->second;
        if (!w.judged) { // still arriving, or not a whole PDF
            sayWhyItWaits(app, w, document, found);
            continue;
        }
        const std::string u = UpperCaseAscii(document.name);
        if (w.filed) {
            next = archive(folder, document, u);
        } else if (w.toFile && fileable(app, u)) {
            // Never archived unfiled: one that cannot be filed waits and is tried again.
            if (!w.steady) continue;
            if (!IsCompletePdfFile(document.path)) {
                sayWhyItWaits(app, w, document, found);
                continue;
            }
            // A scan that has filed for long leaves the rest to the next tick;
            // one that has filed nothing yet goes on, so that a slow disk
            // cannot keep every scan from filing.
            if (filedAny && app.ports.clock.now() - now >= kFilingBudget) break;
            const Filed filed = fileFresh(app, document, u, w, read);
            if (filed == Filed::Yes) filedAny = true;
            if (filed != Filed::Before) continue;
            ShowDocumentEntry(app, u);
            app.shell.BusyTag = "xD"; // its sheet build cleared the guard; the scan is not over
            report(app, pl("Już wcześniej była"), u);
            next = archive(folder, document, u);
            // Said once; on the tick that made the archive folder it is said again.
            if (next == Next::Scan) w.filed = true;
        } else {
            // Old, or a name that cannot be filed: archived once older than
            // ten seconds.
            if (AgeInSeconds(now, w.since) <= kFreshSeconds) continue;
            next = archive(folder, document, u);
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
