#pragma once
// The duplicate check of a register: every entry of a repeated KSeF number is
// marked for the user to delete; nothing is removed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/invoice.h"

namespace ksef {

struct App;

// What the check takes of each entry: the hash of its KSeF number and whether
// it lacks a register month. The load takes it while the records just read
// are in the processor's cache.
struct NumberDigest {
    std::vector<uint64_t> hashes;
    bool withoutMonth = false;
    void add(const TInvoice& entry);
};

struct DuplicateCheck {
    bool repeated = false; // a number repeats: its entries marked, every other mark cleared
    bool dropped = false;  // entries without a register month were dropped
};
// Marks every entry of a repeated KSeF number (and clears every other mark)
// after dropping entries without a register month. `beforeDropping` runs
// before the first entry is dropped. `digest`, when it holds every entry, is
// not taken again.
DuplicateCheck markDuplicates(std::vector<TInvoice>& entries,
                              const std::function<void()>& beforeDropping = {},
                              NumberDigest digest = {});
// The same outcome for entries of which all but the added ones (positions,
// ascending) have been checked and hold no repeated number and no entry
// without a month: only the added ones' numbers are looked for.
DuplicateCheck markDuplicatesOfAdded(std::vector<TInvoice>& entries,
                                     const std::vector<size_t>& added,
                                     const std::function<void()>& beforeDropping = {});
// The duplicate check of the loaded register, reported: of the entries added
// alone where the rest was checked since it was read or written.
DuplicateCheck CheckDuplicates(App& app, NumberDigest digest = {});

} // namespace ksef
