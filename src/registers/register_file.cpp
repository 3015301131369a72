#include "registers/register_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "core/app.h"
#include "core/status.h"
#include "registers/backups.h"
#include "registers/duplicates.h"
#include "registers/durable_file.h"
#include "registers/loaded_file.h"
#include "registers/register_code.h"
#include "text/cp1250.h"
#include "text/file_lock.h"
#include "text/paths.h"
#include "text/short_text.h"

namespace ksef {

SaveStepHook saveStepHook = nullptr;

namespace fs = std::filesystem;

namespace {

constexpr size_t kRecord = sizeof(TInvoice);

bool stepAllowed(SaveStep step) {
    return saveStepHook == nullptr || saveStepHook(step);
}

bool exists(const std::string& name) {
    std::error_code ec;
    return fs::exists(toFsPath(name), ec);
}

bool isRegularFile(const std::string& name) {
    std::error_code ec;
    return fs::is_regular_file(toFsPath(name), ec);
}

fs::file_time_type modified(const std::string& name) {
    std::error_code ec;
    auto t = fs::last_write_time(toFsPath(name), ec);
    return ec ? fs::file_time_type::min() : t;
}

enum class ReadResult { Absent, Loaded, Unreadable, TooLarge };

// Room never used before is mapped in by the system page by page as it is
// first written, each page a trip into the system; asked for in one call,
// it is mapped at once. Nothing is lost where the system cannot.
void prepareRoom(const TInvoice* from, size_t count) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(from) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(from + count);
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)count;
#endif
}

// Reads the whole records of a register file over what the entries held (a
// room as large as before is neither filled nor moved first); a trailing
// piece is ignored. The room is made for a full register, so that an import's
// rows never move it.
ReadResult readRecords(const std::string& name, std::vector<TInvoice>& entries) {
    std::error_code ec;
    const fs::path path = toFsPath(name);
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        entries.clear();
        return ReadResult::Absent;
    }
    if (!fs::is_regular_file(status)) {
        entries.clear();
        return ReadResult::Unreadable;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        entries.clear();
        return ReadResult::Unreadable;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) {
        entries.clear();
        return ReadResult::Unreadable;
    }
    const uint64_t count = uint64_t(size) / kRecord;
    if (count > uint64_t(kMaxEntries)) {
        entries.clear();
        return ReadResult::TooLarge;
    }
    entries.reserve(size_t(kMaxEntries));
    if (entries.size() < count)
        prepareRoom(entries.data() + entries.size(), count - entries.size());
    entries.resize(size_t(count));
    in.seekg(0, std::ios::beg);
    if (count > 0 &&
        !in.read(reinterpret_cast<char*>(entries.data()), std::streamsize(count * kRecord))) {
        entries.clear();
        return ReadResult::Unreadable;
    }
    return ReadResult::Loaded;
}

// When the current file is missing, a save was interrupted between its renames
// or the register was never saved. The temporary file, complete, written after
// the previous generation and holding this kind's entries, is the newest
// register; otherwise the previous generation is.
std::string recoverySource(const App& app, char kind) {
    const std::string temp = RegisterTempName(app.config.DataPrefix);
    const std::string backup = RegisterBackupName(app.config.DataPrefix, kind);
    if (!isRegularFile(backup)) return {};
    const int32_t tempSize = FileSizeOf(temp);
    if (tempSize < int32_t(kRecord) || tempSize % int32_t(kRecord) != 0 ||
        modified(temp) < modified(backup))
        return backup;
    TInvoice first;
    std::ifstream in(toFsPath(temp), std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(&first), kRecord)) return backup;
    const std::string& nip = app.config.CompanyNip;
    const bool sales = !nip.empty() && first.ksefNo.view().starts_with(nip);
    return (sales ? 'S' : 'Z') == kind ? temp : backup;
}

// Whether the file of that name has the size and time remembered.
bool sameStamp(const std::string& name, const FileIdentity& id) {
    std::error_code ec;
    const fs::path path = toFsPath(name);
    if (!fs::is_regular_file(path, ec)) return !id.present;
    if (!id.present || fs::file_size(path, ec) != id.size || ec) return false;
    return modified(name).time_since_epoch().count() == id.modified;
}

std::string kindFileName(char kind) {
    return std::string("KSeF-") + kind + ".OKS";
}

} // namespace

std::chrono::milliseconds registerLockWait{3000};

std::string RegisterFileName(const std::string& dataPrefix, char kind) {
    return cut(dataPrefix + "-" + kind + ".OKS");
}

std::string RegisterTempName(const std::string& dataPrefix) {
    return cut(dataPrefix + ".OKS");
}

std::string RegisterBackupName(const std::string& dataPrefix, char kind) {
    std::string prefix = dataPrefix;
    if (!prefix.empty()) prefix.back() = 'B';
    return cut(prefix + "-" + kind + ".OKS");
}

std::string RegisterLockName(const std::string& dataPrefix) {
    return cut(dataPrefix + ".LCK");
}

std::string WindowLockName(const std::string& dataPrefix) {
    return cut(dataPrefix + ".OKN");
}

bool OpenCompanyWindow(App& app) {
    const std::string name = WindowLockName(app.config.DataPrefix);
    using Mode = FileLock::Mode;
    // No other window holds a shared lock when an exclusive one is granted.
    FileLock alone = FileLock::take(name, Mode::Exclusive, std::chrono::milliseconds(0));
    const bool another = alone.busy();
    alone.release();
    app.reg.WindowPresence = FileLock::take(name, Mode::Shared, std::chrono::milliseconds(500));
    return another;
}

void LoadRegister(App& app) {
    const char kind = KindLetter(app);
    const std::string name = RegisterFileName(app.config.DataPrefix, kind);
    RegisterState& reg = app.reg;
    reg.Unreadable = false;
    reg.LoadedKind = kind;
    ForgetLoadedFile(reg.LoadedFile);

    std::string source = name;
    if (!exists(name)) {
        source = recoverySource(app, kind);
        if (source.empty()) { // never saved: an empty register, silently
            reg.Entries.clear();
            return;
        }
    }
    switch (readRecords(source, reg.Entries)) {
    case ReadResult::Absent:
        return;
    case ReadResult::Unreadable:
        reg.Unreadable = true;
        ShowBlankLine(app);
        ShowStatus(app, pl("Błąd odczytu rejestru: ") + source);
        return;
    case ReadResult::TooLarge:
        reg.Unreadable = true;
        ShowBlankLine(app);
        ShowStatus(app, pl("Rejestr ponad ") + NumberText(kMaxEntries) +
                            pl(" pozycji, nie wczytany: ") + source);
        return;
    case ReadResult::Loaded:
        break;
    }
    if (source != name) {
        // Put the recovered register back under its own name; when the folder
        // refuses, the next save writes it.
        std::error_code ec;
        if (source == RegisterTempName(app.config.DataPrefix))
            fs::rename(toFsPath(source), toFsPath(name), ec);
        else
            fs::copy_file(toFsPath(source), toFsPath(name), ec);
        if (!ec) syncFolderOf(name);
        ShowBlankLine(app);
        ShowStatus(app, "Odtworzono rejestr z pliku: " + source);
    }
    // What the duplicate check and the file's description take of each
    // record, in one pass over the records.
    NumberDigest numbers;
    std::vector<uint32_t> origin;
    numbers.hashes.reserve(reg.Entries.size());
    origin.reserve(reg.Entries.size());
    for (const TInvoice& e : reg.Entries) {
        numbers.add(e);
        origin.push_back(FileOrigin(e));
    }
    DescribeLoadedFile(reg.LoadedFile, name, reg.Entries, false, std::move(origin));
    const DuplicateCheck found = CheckDuplicates(app, std::move(numbers));
    reg.LoadedFile.checked = !found.repeated && !found.dropped;
    ShowStatus(app, "Odczyt: " + name + EntryCountSuffix(app));
}

namespace {

// The steps of a save that touch the disk, under the company's lock: nothing
// here lets messages through. The bytes reach the temporary file and the
// disk first; the current file gets a second name as the previous
// generation (moved aside where links are not offered), and the temporary
// file then replaces the current name in one rename.
bool replaceRegisterFile(const std::string& prefix, char kind,
                         const std::vector<TInvoice>& entries) {
    const std::string temp = RegisterTempName(prefix);
    const std::string current = RegisterFileName(prefix, kind);
    const std::string backup = RegisterBackupName(prefix, kind);
    const std::string_view bytes(reinterpret_cast<const char*>(entries.data()),
                                 entries.size() * kRecord);
    const auto steps = [](DurableStep step) {
        return stepAllowed(step == DurableStep::Create  ? SaveStep::CreateTemp
                           : step == DurableStep::Write ? SaveStep::WriteTemp
                                                        : SaveStep::SyncTemp);
    };
    if (!writeDurably(temp, bytes, steps)) {
        std::error_code ec;
        fs::remove(toFsPath(temp), ec);
        return false;
    }

    std::error_code ec;
    if (!stepAllowed(SaveStep::EraseBackup))
        ec = std::make_error_code(std::errc::io_error);
    else
        fs::remove(toFsPath(backup), ec);
    if (ec) return false;
    bool moved = false;
    if (exists(current)) {
        if (!stepAllowed(SaveStep::LinkBackup))
            ec = std::make_error_code(std::errc::not_supported);
        else
            fs::create_hard_link(toFsPath(current), toFsPath(backup), ec);
        if (ec) {
            ec.clear();
            if (!stepAllowed(SaveStep::MoveBackup))
                ec = std::make_error_code(std::errc::io_error);
            else
                fs::rename(toFsPath(current), toFsPath(backup), ec);
            if (ec) return false;
            moved = true;
        }
    }
    if (!stepAllowed(SaveStep::RenameTemp))
        ec = std::make_error_code(std::errc::io_error);
    else
        fs::rename(toFsPath(temp), toFsPath(current), ec);
    if (ec) {
        if (moved) {
            std::error_code ignored;
            fs::rename(toFsPath(backup), toFsPath(current), ignored);
        }
        return false;
    }
    if (stepAllowed(SaveStep::SyncFolder)) syncFolderOf(current);
    return true;
}

} // namespace

SaveOutcome SaveRegister(App& app, const RegisterRedo& redo) {
    const std::string& prefix = app.config.DataPrefix;
    RegisterState& reg = app.reg;
    const DuplicateCheck found = CheckDuplicates(app);
    if (reg.Entries.empty()) return SaveOutcome::NothingToSave;
    const char kind = KindLetter(app);
    const std::string current = RegisterFileName(prefix, kind);
    const std::string failure = pl("Błąd zapisu rejestru: ") + current;

    // Entries go only into the file they were read from: a register code
    // that names the other kind must never send them into the other file.
    if (reg.LoadedKind != kind) {
        ShowStatus(app, pl("Nie zapisano: wczytany jest rejestr ") +
                            kindFileName(reg.LoadedKind ? reg.LoadedKind : '?') + pl(", nie ") +
                            kindFileName(kind));
        return SaveOutcome::Refused;
    }
    if (reg.Unreadable || reg.Entries.size() > size_t(kMaxEntries)) {
        ShowStatus(app, failure);
        return SaveOutcome::Failed;
    }

    // From here to the rename nothing lets messages through, so that the
    // lock is never held while another handler runs.
    FileLock lock =
        FileLock::take(RegisterLockName(prefix), FileLock::Mode::Exclusive, registerLockWait);
    if (lock.busy()) {
        ShowStatus(app, pl("Rejestr zapisywany w innym oknie, nie zapisano: ") + current);
        return SaveOutcome::Refused;
    }
    // Size and time first; when they agree the bytes must as well, since a
    // rewrite within one tick of the file system's clock keeps both. Only a
    // changed register is read whole.
    const bool unchanged = sameStamp(current, reg.LoadedFile) &&
                           (!reg.LoadedFile.present || FileHoldsLoadedRecords(current, reg));
    bool reloaded = false, redone = false, repeated = found.repeated;
    if (!unchanged) {
        // Another window saved meanwhile: its entries must not be lost.
        reloaded = true;
        std::vector<TInvoice> fresh;
        if (readRecords(current, fresh) != ReadResult::Loaded) fresh.clear();
        if (fresh.empty() && FileSizeOf(current) >= int32_t(kRecord)) {
            lock.release();
            ShowStatus(app, pl("Błąd odczytu rejestru: ") + current);
            return SaveOutcome::Failed;
        }
        // The redo changes the entries in ways of its own: the records are
        // kept whole until they are written.
        DescribeLoadedFile(reg.LoadedFile, current, fresh, false);
        reg.Entries = std::move(fresh);
        KeepLoadedFileWhole(reg);
        redone = redo && redo(reg.Entries);
        repeated = markDuplicates(reg.Entries).repeated;
    }
    bool written = false;
    if ((!reloaded || redone) && !reg.Entries.empty()) {
        written = replaceRegisterFile(prefix, kind, reg.Entries);
        // The file holds the entries as checked: a later save looks only at
        // what is added to them, unless a number repeats.
        if (written) DescribeLoadedFile(reg.LoadedFile, current, reg.Entries, !repeated);
    }
    lock.release();

    if (reloaded) {
        ShowBlankLine(app);
        ShowStatus(app, pl("Rejestr zmieniony w innym oknie, wczytany ponownie: ") + current +
                            EntryCountSuffix(app));
        if (repeated) ShowStatus(app, "Wykryto zdublowane pozycje");
        if (!redone) {
            ShowStatus(app, pl("Zmiany z tego okna nie zapisano."));
            return SaveOutcome::Refused;
        }
        if (reg.Entries.empty()) return SaveOutcome::NothingToSave;
    }
    if (!written) {
        ShowStatus(app, failure);
        return SaveOutcome::Failed;
    }
    ShowStatus(app, "Zapis:  " + current + EntryCountSuffix(app));
    return reloaded ? SaveOutcome::SavedAfterReload : SaveOutcome::Saved;
}

} // namespace ksef
