#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/invoice.h"
#include "text/file_lock.h"

namespace ksef {

// What a register file was when it was read: a save compares it with the file
// as it is now, to find a save made by another window in between. The bytes
// are kept, not a hash of them: comparing them costs less than hashing, and a
// rewrite within one tick of the file system's clock keeps size and time.
struct FileIdentity {
    bool present = false;
    uint64_t size = 0;
    int64_t modified = 0;          // the file system's own clock
    std::vector<TInvoice> records; // the whole records read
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
