#include "registers/duplicates.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/app.h"
#include "core/status.h"
#include "registers/loaded_file.h"

namespace ksef {

namespace {

// Masks keeping the first n bytes of a word in memory order, n from 0 to 8.
constexpr std::array<uint64_t, 9> kFirstBytes = [] {
    std::array<uint64_t, 9> masks{};
    for (size_t n = 1; n <= 8; ++n) {
        const uint64_t low = n == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
        masks[n] = std::endian::native == std::endian::little ? low : ~(~uint64_t(0) >> (8 * n));
    }
    return masks;
}();

// Spreads a KSeF number over 64 bits: its length and characters, read eight
// bytes at a time from the record, the bytes behind its length (zero, or
// anything in a damaged record) masked off. The five words are mixed
// independently, so that the processor works on them at once. Only equal
// numbers must hash equal, and only within one run.
uint64_t numberHash(const TInvoice& entry) {
    constexpr size_t kChars = offsetof(TInvoice, ksefNo) + 1;
    static_assert(kChars + 40 <= sizeof(TInvoice)); // the last word reads into the next field
    uint64_t w[5];
    std::memcpy(w, reinterpret_cast<const unsigned char*>(&entry) + kChars, sizeof w);
    const size_t length = std::min<size_t>(entry.ksefNo.length, 35);
    if (length == 35) { // a whole KSeF number: the last word holds 3 of its bytes
        w[4] &= kFirstBytes[3];
    } else {
        for (size_t k = 0; k < 5; ++k)
            w[k] &= kFirstBytes[std::clamp<ptrdiff_t>(ptrdiff_t(length) - ptrdiff_t(8 * k), 0, 8)];
    }
    uint64_t h = length * 0xC4CEB9FE1A85EC53ull + w[0] * 0x9E3779B97F4A7C15ull +
                 w[1] * 0xC2B2AE3D27D4EB4Full + w[2] * 0x165667B19E3779F9ull +
                 w[3] * 0xD6E8FEB86659FD93ull + w[4] * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

bool noMonth(const TInvoice& e) {
    return e.monthKey.view().substr(0, 1) != "2";
}

} // namespace

void NumberDigest::add(const TInvoice& entry) {
    hashes.push_back(numberHash(entry));
    withoutMonth |= noMonth(entry);
}

DuplicateCheck markDuplicates(std::vector<TInvoice>& entries,
                              const std::function<void()>& beforeDropping, NumberDigest digest) {
    // The numbers' hashes first, in one pass of independent reads over the
    // records; the table below then touches the records only for equal hashes.
    if (digest.hashes.size() != entries.size()) {
        digest = {};
        digest.hashes.reserve(entries.size());
        for (const TInvoice& e : entries)
            digest.add(e);
    }
    std::vector<uint64_t>& hashes = digest.hashes;
    const bool dropping = digest.withoutMonth;
    if (dropping) {
        if (beforeDropping) beforeDropping();
        std::erase_if(entries, noMonth);
        hashes.resize(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            hashes[i] = numberHash(entries[i]);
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
    if (!repeated) return {false, dropping};
    for (size_t i = 0; i < n; ++i)
        entries[i].mark = repeats[firstOf[i]];
    return {true, dropping};
}

DuplicateCheck markDuplicatesOfAdded(std::vector<TInvoice>& entries,
                                     const std::vector<size_t>& added,
                                     const std::function<void()>& beforeDropping) {
    if (added.empty()) return {};
    // Whatever the quick look below cannot settle, the whole check does.
    const auto whole = [&] { return markDuplicates(entries, beforeDropping); };
    std::vector<uint64_t> keys;
    keys.reserve(added.size());
    uint64_t seen[64] = {}; // a bit for each of 4096 key groups
    for (size_t at : added) {
        if (noMonth(entries[at])) return whole();
        const uint64_t key = numberHash(entries[at]);
        keys.push_back(key);
        seen[key >> 58] |= uint64_t(1) << ((key >> 52) & 63);
    }
    const auto sameAsAdded = [&](size_t i, uint64_t key, size_t from) {
        for (size_t a = from; a < added.size(); ++a)
            if (keys[a] == key && added[a] != i &&
                entries[added[a]].ksefNo.view() == entries[i].ksefNo.view())
                return true;
        return false;
    };
    for (size_t a = 0; a < added.size(); ++a)
        if (sameAsAdded(added[a], keys[a], a + 1)) return whole();
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint64_t key = numberHash(entries[i]);
        if ((seen[key >> 58] >> ((key >> 52) & 63) & 1) && sameAsAdded(i, key, 0)) return whole();
    }
    return {}; // no number repeats: the marks stay as they are
}

DuplicateCheck CheckDuplicates(App& app, NumberDigest digest) {
    RegisterState& reg = app.reg;
    const auto keepWhole = [&reg] { KeepLoadedFileWhole(reg); };
    const DuplicateCheck found =
        reg.LoadedFile.checked && DescribesEntries(reg)
            ? markDuplicatesOfAdded(reg.Entries, AddedEntries(reg), keepWhole)
            : markDuplicates(reg.Entries, keepWhole, std::move(digest));
    if (found.repeated) ShowStatus(app, "Wykryto zdublowane pozycje");
    return found;
}

} // namespace ksef
