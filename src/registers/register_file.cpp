#include "registers/register_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/app.h"
#include "core/status.h"
#include "registers/durable_file.h"
#include "registers/register_code.h"
#include "text/file_lock.h"
#include "text/cp1250.h"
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

bool isDigit(char c) {
    return c >= '0' && c <= '9';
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
    syncFolderOf(current);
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
    FileLock lock = FileLock::take(RegisterLockName(prefix), FileLock::Mode::Exclusive,
                                   registerLockWait);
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

namespace {

// Spreads a KSeF number over 64 bits, its bytes taken eight at a time in the
// same order on every machine; only the bytes of its value count.
uint64_t numberHash(std::string_view number) {
    unsigned char bytes[40] = {};
    std::memcpy(bytes, number.data(), std::min(number.size(), sizeof bytes));
    uint64_t h = number.size();
    for (size_t i = 0; i < sizeof bytes; i += 8) {
        uint64_t word = 0;
        for (size_t b = 0; b < 8; ++b)
            word |= uint64_t(bytes[i + b]) << (8 * b);
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    return h;
}

} // namespace

bool markDuplicates(std::vector<TInvoice>& entries) {
    const auto noMonth = [](const TInvoice& e) { return e.monthKey.view().substr(0, 1) != "2"; };
    // The numbers' hashes first, in one pass of independent reads over the
    // records; the table below then touches the records only for equal hashes.
    std::vector<uint64_t> hashes(entries.size());
    bool dropping = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        hashes[i] = numberHash(entries[i].ksefNo.view());
        dropping |= noMonth(entries[i]);
    }
    if (dropping) {
        std::erase_if(entries, noMonth);
        hashes.resize(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            hashes[i] = numberHash(entries[i].ksefNo.view());
    }

    // Every entry of an equal pair is marked, and the first equal pair clears
    // all marks before: so with any repeated number exactly the entries of
    // repeated numbers end marked. A flat table of the entries that brought
    // each number finds them without the pairs, and stays small enough for
    // the processor's cache.
    const size_t n = entries.size();
    size_t size = 16;
    while (size < n * 2)
        size *= 2;
    std::vector<uint32_t> table(size, 0); // an entry's index + 1; 0 is free
    std::vector<uint32_t> firstOf(n);     // the entry that brought the number
    std::vector<uint8_t> repeats(n);      // of the entries that brought a number
    bool repeated = false;
    for (size_t i = 0; i < n; ++i) {
        size_t s = size_t(hashes[i] >> 32) & (size - 1);
        for (;; s = (s + 1) & (size - 1)) {
            const uint32_t slot = table[s];
            if (slot == 0) {
                table[s] = uint32_t(i + 1);
                firstOf[i] = uint32_t(i);
                break;
            }
            const size_t first = slot - 1;
            if (hashes[first] == hashes[i] &&
                entries[first].ksefNo.view() == entries[i].ksefNo.view()) {
                firstOf[i] = uint32_t(first);
                repeats[first] = 1;
                repeated = true;
                break;
            }
        }
    }
    if (!repeated) return false;
    for (size_t i = 0; i < n; ++i)
        entries[i].mark = repeats[firstOf[i]];
    return true;
}

void CheckDuplicates(App& app) {
    if (markDuplicates(app.reg.Entries)) ShowStatus(app, "Wykryto zdublowane pozycje");
}

std::string RegisterCodeOf(const App& app, const std::string& number) {
    const std::string k = number.substr(0, 35);
    const std::string& nip = app.config.CompanyNip;
    const char kind = !nip.empty() && k.starts_with(nip) ? 'S' : 'Z';
    if (k.size() < 17) return {};
    const std::string yymm = k.substr(13, 4);
    for (char c : yymm)
        if (!isDigit(c)) return {};
    const int month = (yymm[2] - '0') * 10 + (yymm[3] - '0');
    if (month < 1 || month > 12) return {};
    return yymm + kind;
}

std::string FilingFolderPath(const std::string& t, const std::string& code) {
    const std::string marker = std::string(1, kSep) + "KSeF" + kSep;
    const size_t found = t.find(marker);
    const size_t p = found == std::string::npos ? 0 : found + 1; // 1-based, 0 when absent
    const size_t c = p + 5;
    // Between position c and the last character, both excluded.
    const std::string word = t.size() > c + 1 ? t.substr(c, t.size() - c - 1) : std::string();
    std::string part;
    if (word.empty())
        part.clear();
    else if (word == "MM")
        part = code.substr(2, 2);
    else if (word == "MMR")
        part = code.substr(2, 3);
    else if (word == "YYMM")
        part = code.substr(0, 4);
    else
        part = code;
    return cut(t.substr(0, std::min(c, t.size())) + part + kSep);
}

std::string FilingFolder(App& app, const std::string& number) {
    const std::string code = RegisterCodeOf(app, number);
    if (code.empty()) return {};
    RegisterState& reg = app.reg;
    const std::string& setting = app.form.L3.caption;
    if (!reg.FilingFolderCache.empty() && setting == reg.FilingLayoutSeen &&
        code == app.shell.RegisterCode)
        return reg.FilingFolderCache;

    reg.FilingLayoutSeen = setting;
    app.shell.RegisterCode = code;
    SelectRegisterItem(app);
    reg.FilingFolderCache = FilingFolderPath(setting, code);
    return reg.FilingFolderCache;
}

void FollowNewestEntry(App& app) {
    if (app.reg.Entries.empty()) return;
    const std::string code = RegisterCodeOf(app, app.reg.Entries.back().ksefNo.str());
    if (code.empty()) return;
    app.shell.RegisterCode = code.substr(0, 4) + KindLetter(app);
    SelectRegisterItem(app);
}

bool FileMissing(const std::string& raw) {
    const std::string path = cut(raw);
    std::error_code ec;
    const fs::path p = toFsPath(path);
    if (!fs::is_regular_file(p, ec)) return true;
#ifdef _WIN32
    DWORD attributes = GetFileAttributesW(p.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
    return p.filename().string().starts_with('.');
#endif
}

int32_t FileSizeOf(const std::string& raw) {
    std::error_code ec;
    const fs::path p = toFsPath(cut(raw));
    if (!fs::is_regular_file(p, ec)) return -1;
    const uintmax_t size = fs::file_size(p, ec);
    if (ec) return -1;
    return size > uintmax_t(INT32_MAX) ? INT32_MAX : int32_t(size);
}

namespace {

// The path without the extension of its last part.
std::string withoutExtension(const std::string& path) {
    for (size_t i = path.size(); i-- > 0;) {
        if (path[i] == kSep || path[i] == ':') break;
        if (path[i] == '.') return path.substr(0, i);
    }
    return path;
}

} // namespace

std::string BackupName(const std::string& path) {
    return withoutExtension(path) + ".BAK";
}

bool BackupFile(const std::string& raw) {
    const std::string path = cut(raw);
    const std::string base = withoutExtension(path);
    std::string backup = base + ".BAK";

    if (FileSizeOf(path) < FileSizeOf(backup)) {
        // The old backup is larger than what replaces it: keep it under a
        // numbered name. With none free, or when it cannot be moved, the path
        // stays where it is rather than lose that backup.
        std::string numbered;
        for (int n = 0; n <= 99 && numbered.empty(); ++n) {
            std::string candidate = base + ".B" + char('0' + n / 10) + char('0' + n % 10);
            if (FileMissing(candidate) && !exists(candidate)) numbered = candidate;
        }
        if (numbered.empty()) return false;
        std::error_code ec;
        fs::rename(toFsPath(backup), toFsPath(numbered), ec);
        if (ec) return false;
    }

    // An old backup that cannot be erased is passed over: the next letters
    // (".BAL", ".BAM", ...) are tried, five names in all.
    for (int attempt = 0;; ++attempt) {
        std::error_code ec;
        fs::remove(toFsPath(backup), ec);
        if (!ec) break;
        if (attempt == 4) return false;
        backup.back() = char(backup.back() + 1);
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::error_code ec;
        fs::rename(toFsPath(path), toFsPath(backup), ec);
        if (!ec) return true;
        // Nothing to move is no failure. On Windows the library reports a
        // missing file as a general error, so ask the file system instead.
        std::error_code ignored;
        if (fs::symlink_status(toFsPath(path), ignored).type() == fs::file_type::not_found)
            return true;
    }
    return false;
}

} // namespace ksef
