#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/invoice.h"

namespace ksef {

// The loaded register: exactly one at a time.
struct RegisterState {
    std::vector<TInvoice> Entries; // entry n is Entries[n - 1]
    int32_t EntryCount() const { return int32_t(Entries.size()); }
    std::string FilingFolderCache;
    std::string FilingLayoutSeen;
    // The register file of the loaded kind exists but could not be read whole
    // (unreadable, too large): nothing may be saved over it.
    bool Unreadable = false;
};

} // namespace ksef
