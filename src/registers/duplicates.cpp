#include "registers/duplicates.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/app.h"
#include "core/status.h"

namespace ksef {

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

} // namespace ksef
