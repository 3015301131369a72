/*
 * Keeps a FileIdentity saying which bytes the register file held when the entries were read or
 * written, so that a save can tell whether another window rewrote it. DescribeLoadedFile takes the
 * file's size and time and one origin per entry: the class and mark bytes it had when read, or 0
 * for an entry added since. NoteEntriesAdded shifts those origins as rows are inserted.
 * KeepLoadedFileWhole trades them for a full copy of the records once the entries change in other
 * ways. FileHoldsLoadedRecords then checks the file against whichever of the two is kept.
 */
#include "registers/loaded_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "text/paths.h"

namespace ksef {

namespace fs = std::filesystem;

namespace {

// These are the offsets of the two bytes that may change in memory after reading; the comparison
// below takes vatClass to lie before mark.
constexpr size_t kRecord = sizeof(TInvoice);
constexpr size_t kClassAt = offsetof(TInvoice, vatClass);
constexpr size_t kMarkAt = offsetof(TInvoice, mark);

// An entry as it stands in the file: its class and mark bytes as they were.
void asInFile(TInvoice& e, uint32_t origin) {
    // The low byte of the origin is the class and the next byte is the mark, as FileOrigin packed
    // them; any higher bits are dropped.
    e.vatClass = char(origin & 0xFF);
    e.mark = uint8_t(origin >> 8);
}

// Compares the file's whole records, read in pieces, with the records that
// `expected(index, bytes)` checks one at a time.
template <class Check> bool compareRecords(const std::string& name, size_t count, Check expected) {
    if (count == 0) return true; // nothing whole was read, nothing whole to compare
    std::ifstream in(toFsPath(name), std::ios::binary);
    if (!in) return false;
    constexpr size_t kPiece = 320; // records read at a time
    // The buffer holds at most 320 records, fewer for a short file; 700 records are read as 320,
    // 320 and 60.
    std::vector<char> piece(std::min(count, kPiece) * kRecord);
    for (size_t at = 0; at < count;) {
        const size_t n = std::min(kPiece, count - at);
        // A file shorter than count whole records fails here, so a truncated file never matches.
        if (!in.read(piece.data(), std::streamsize(n * kRecord))) return false;
        for (size_t r = 0; r < n; ++r)
            if (!expected(at + r, piece.data() + r * kRecord)) return false;
        at += n;
    }
    return true;
}

} // namespace

uint32_t FileOrigin(const TInvoice& e) {
    // The class goes in the low byte and the mark in the next, with kFromFile or'ed in; the
    // functions below take an origin of 0 as an added entry.
    return FileIdentity::kFromFile | uint8_t(e.vatClass) | uint32_t(e.mark) << 8;
}

void DescribeLoadedFile(FileIdentity& id, const std::string& name,
                        const std::vector<TInvoice>& entries, bool checked,
                        std::vector<uint32_t> origin) {
    std::error_code ec;
    const fs::path path = toFsPath(name);
    // A missing file, or a failed time query, leaves size and time at 0; sameStamp later compares
    // these with the file as it then stands.
    id.present = fs::is_regular_file(path, ec);
    id.size = id.present ? fs::file_size(path, ec) : 0;
    const auto time = fs::last_write_time(path, ec);
    id.modified = id.present && !ec ? time.time_since_epoch().count() : 0;
    // An origin list of another length is ignored and rebuilt from the entries as they stand now,
    // taking their current class and mark as the file's.
    if (origin.size() == entries.size()) {
        id.origin = std::move(origin);
    } else {
        id.origin.resize(entries.size());
        std::transform(entries.begin(), entries.end(), id.origin.begin(), FileOrigin);
    }
    // The buffer address and count pin the description to this exact vector; DescribesEntries
    // fails after any reallocation or size change not passed through NoteEntriesAdded.
    id.describedData = entries.data();
    id.describedCount = entries.size();
    id.whole = false;
    // Swapping with an empty vector frees the copy's memory, which clear would keep.
    std::vector<TInvoice>().swap(id.records);
    id.checked = checked;
}

void ForgetLoadedFile(FileIdentity& id) {
    id.present = false;
    id.size = 0;
    id.modified = 0;
    id.origin.clear();
    id.describedData = nullptr;
    id.describedCount = 0;
    id.whole = false;
    std::vector<TInvoice>().swap(id.records);
    id.checked = false;
}

bool DescribesEntries(const RegisterState& reg) {
    const FileIdentity& id = reg.LoadedFile;
    return !id.whole && id.describedData == reg.Entries.data() &&
           id.describedCount == reg.Entries.size() && id.origin.size() == reg.Entries.size();
}

void KeepLoadedFileWhole(RegisterState& reg) {
    FileIdentity& id = reg.LoadedFile;
    // Any change voids the duplicate check's result, whichever branch follows.
    id.checked = false;
    if (id.whole) return;
    if (!DescribesEntries(reg)) {
        // Changed beyond the description already: the records are unknown,
        // and a save takes the file for another window's.
        id.origin.clear();
        id.describedData = nullptr;
        id.describedCount = 0;
        return;
    }
    // Only entries with a nonzero origin came from the file; each is copied and given back the
    // class and mark it had there, so records lists the file's records in order.
    id.records.clear();
    for (size_t i = 0; i < reg.Entries.size(); ++i) {
        if (id.origin[i] == 0) continue;
        id.records.push_back(reg.Entries[i]);
        asInFile(id.records.back(), id.origin[i]);
    }
    id.whole = true;
    id.origin.clear();
    id.describedData = nullptr;
    id.describedCount = 0;
}

std::vector<size_t> AddedEntries(const RegisterState& reg) {
    std::vector<size_t> added;
    const std::vector<uint32_t>& origin = reg.LoadedFile.origin;
    for (size_t i = 0; i < origin.size(); ++i)
        if (origin[i] == 0) added.push_back(i);
    return added;
}

void NoteEntriesAdded(RegisterState& reg, size_t countBefore, const std::vector<size_t>& addedAt) {
    FileIdentity& id = reg.LoadedFile;
    // The description must cover exactly the entries before the insertion, and the counts must add
    // up; otherwise the file's records can no longer be told apart.
    if (id.whole || id.describedCount != countBefore || id.origin.size() != countBefore ||
        countBefore + addedAt.size() != reg.Entries.size()) {
        KeepLoadedFileWhole(reg); // leaves it unknown: it did not describe these entries
        return;
    }
    // From the back, as the entries moved.
    id.origin.resize(reg.Entries.size());
    size_t end = countBefore;
    // For example, 3 entries with origins A B C and addedAt {1, 3}: the last addition moves C to 4
    // and zeroes 3, the first moves B to 2 and zeroes 1, giving A 0 B 0 C.
    for (size_t a = addedAt.size(); a-- > 0;) {
        // addedAt counts positions after insertion, so subtracting the a additions before it gives
        // the old index this one precedes.
        const size_t at = addedAt[a] - a; // the entry it went before
        std::move_backward(id.origin.begin() + std::ptrdiff_t(at),
                           id.origin.begin() + std::ptrdiff_t(end),
                           id.origin.begin() + std::ptrdiff_t(end + a + 1));
        id.origin[addedAt[a]] = 0;
        end = at;
    }
    // Adding may have reallocated the entries, so the pinned buffer is taken anew.
    id.describedData = reg.Entries.data();
    id.describedCount = reg.Entries.size();
}

bool FileHoldsLoadedRecords(const std::string& name, const RegisterState& reg) {
    const FileIdentity& id = reg.LoadedFile;
    // The count comes from the size remembered at description, not from the file now; SaveRegister
    // calls this only after sameStamp found that size unchanged.
    const size_t count = size_t(id.size / kRecord);
    if (id.whole) {
        if (id.records.size() != count) return false;
        const char* records = reinterpret_cast<const char*>(id.records.data());
        return compareRecords(name, count, [records](size_t r, const char* bytes) {
            return std::memcmp(bytes, records + r * kRecord, kRecord) == 0;
        });
    }
    if (!DescribesEntries(reg)) return false;
    // The entries from the file, in order, each with the class and mark it had.
    size_t next = 0;
    const std::vector<uint32_t>& origin = id.origin;
    const size_t fromFile =
        size_t(std::count_if(origin.begin(), origin.end(), [](uint32_t o) { return o != 0; }));
    // The file must hold exactly the entries that came from it: origins A 0 B 0 C need a file of 3
    // records.
    if (fromFile != count) return false;
    return compareRecords(name, count, [&](size_t, const char* bytes) {
        // Added entries are skipped; next cannot run past the end, since count equals the number
        // of nonzero origins.
        while (origin[next] == 0)
            ++next;
        const uint32_t o = origin[next];
        const char* entry = reinterpret_cast<const char*>(&reg.Entries[next]);
        ++next;
        // Bytes up to the mark are compared with the entry, except the class byte; both the class
        // byte and the mark byte must equal the origin, so changing them in memory does not count
        // as changing the file.
        return std::memcmp(bytes, entry, kClassAt) == 0 && bytes[kClassAt] == char(o & 0xFF) &&
               std::memcmp(bytes + kClassAt + 1, entry + kClassAt + 1, kMarkAt - kClassAt - 1) ==
                   0 &&
               uint8_t(bytes[kMarkAt]) == uint8_t(o >> 8);
    });
}

} // namespace ksef
