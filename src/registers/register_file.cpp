#include "registers/register_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "core/app.h"
#include "core/status.h"
#include "registers/backups.h"
#include "registers/duplicates.h"
#include "registers/durable_file.h"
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

// Reads the whole records of a register file; a trailing piece is ignored.
ReadResult readRecords(const std::string& name, std::vector<TInvoice>& entries) {
    entries.clear();
    std::error_code ec;
    const fs::path path = toFsPath(name);
    if (!fs::exists(path, ec)) return ReadResult::Absent;
    if (!fs::is_regular_file(path, ec)) return ReadResult::Unreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReadResult::Unreadable;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return ReadResult::Unreadable;
    const uint64_t count = uint64_t(size) / kRecord;
    if (count > uint64_t(kMaxEntries)) return ReadResult::TooLarge;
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

// Size and time of a register file, without its records.
FileIdentity stampOf(const std::string& name) {
    FileIdentity id;
    std::error_code ec;
    const fs::path path = toFsPath(name);
    if (!fs::is_regular_file(path, ec)) return id;
    id.present = true;
    id.size = fs::file_size(path, ec);
    id.modified = modified(name).time_since_epoch().count();
    return id;
}

bool sameStamp(const FileIdentity& a, const FileIdentity& b) {
    return a.present == b.present && a.size == b.size && a.modified == b.modified;
}

// Whether the file's whole records are exactly the records given, read in
// pieces, so that an unchanged register costs no second copy of it.
bool fileHolds(const std::string& name, const std::vector<TInvoice>& records) {
    const size_t total = records.size() * kRecord;
    if (total == 0) return true; // nothing whole was read, nothing whole to compare
    std::ifstream in(toFsPath(name), std::ios::binary);
    if (!in) return false;
    const char* expected = reinterpret_cast<const char*>(records.data());
    std::vector<char> piece(std::min<size_t>(total, size_t(1) << 18));
    for (size_t at = 0; at < total;) {
        const size_t n = std::min(piece.size(), total - at);
        if (!in.read(piece.data(), std::streamsize(n)) ||
            std::memcmp(piece.data(), expected + at, n) != 0)
            return false;
        at += n;
    }
    return true;
}

// Remembers the file as it is now with the records read from it or written
// into it; the copy keeps its room from one load to the next.
void remember(FileIdentity& id, const std::string& name, const std::vector<TInvoice>& records) {
    const FileIdentity stamp = stampOf(name);
    id.present = stamp.present;
    id.size = stamp.size;
    id.modified = stamp.modified;
    if (id.present)
        id.records.assign(records.begin(), records.end());
    else
        id.records.clear();
}

void forget(FileIdentity& id) {
    id.present = false;
    id.size = 0;
    id.modified = 0;
    id.records.clear();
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
    reg.Entries.clear();
    reg.Unreadable = false;
    reg.LoadedKind = kind;
    forget(reg.LoadedFile);

    std::string source = name;
    if (!exists(name)) {
        source = recoverySource(app, kind);
        if (source.empty()) return; // never saved: an empty register, silently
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
    remember(reg.LoadedFile, name, reg.Entries);
    CheckDuplicates(app);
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
    CheckDuplicates(app);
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
    const FileIdentity stamp = stampOf(current);
    const bool unchanged = sameStamp(stamp, reg.LoadedFile) &&
                           (!stamp.present || fileHolds(current, reg.LoadedFile.records));
    bool reloaded = false, redone = false, repeated = false;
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
        remember(reg.LoadedFile, current, fresh);
        redone = redo && redo(fresh);
        reg.Entries = std::move(fresh);
        repeated = markDuplicates(reg.Entries);
    }
    bool written = false;
    if ((!reloaded || redone) && !reg.Entries.empty()) {
        written = replaceRegisterFile(prefix, kind, reg.Entries);
        if (written) remember(reg.LoadedFile, current, reg.Entries);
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
