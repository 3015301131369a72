#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/invoice.h"
#include "text/file_lock.h"

namespace ksef {

// What a register file was when it was read or written: a save compares it
// with the file as it is now, byte for byte, to find a save made by another
// window in between. Bytes, not a hash of them: comparing them costs less than
// hashing, and a rewrite within one tick of the file system's clock keeps
// size and time.
//
// The bytes are not copied: the loaded entries hold them. Record j of the file
// is the j-th entry whose origin is not 0, with the class and mark bytes its
// origin keeps (marking and classifying change those in the entries); an
// origin of 0 is an entry added since. Where the entries change otherwise
// (entries dropped, a register read again beside another window's save), the
// records are kept whole instead.
struct FileIdentity {
    bool present = false;
    uint64_t size = 0;
    int64_t modified = 0; // the file system's own clock
    // For each entry: 0 when added since, else kFromFile | class | mark << 8.
    std::vector<uint32_t> origin;
    static constexpr uint32_t kFromFile = 1u << 16;
    // The entries as described: any other change of them leaves the file
    // unknown, and a save then takes it for another window's.
    const TInvoice* describedData = nullptr;
    size_t describedCount = 0;
    bool whole = false;            // the records are kept in `records`
    std::vector<TInvoice> records; // the whole records, when kept so
    // The duplicate check found no repeated number and no entry to drop among
    // the file's records: a save need look only at the entries added.
    bool checked = false;
};

// The loaded register: exactly one at a time.
struct RegisterState {
    std::vector<TInvoice> Entries; // entry n is Entries[n - 1]
    int32_t EntryCount() const { return int32_t(Entries.size()); }
    std::string FilingFolderCache;
    std::string FilingLayoutSeen;
    // The register file of the loaded kind exists but could not be read whole
    // (unreadable, too large): nothing may be saved over it.
    bool Unreadable = false;
    // The kind letter of the file Entries were read from (0 before any load):
    // entries are only ever saved into the file of their own kind.
    char LoadedKind = 0;
    FileIdentity LoadedFile;
    // Held for the whole run: tells later windows on the same company that
    // this one is open.
    FileLock WindowPresence;
};

} // namespace ksef
