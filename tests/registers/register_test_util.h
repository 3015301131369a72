#pragma once
// Building invoice records and register files for tests.
#include <cstring>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/invoice.h"
#include "registers/loaded_file.h"

namespace ksef::test {

// The loaded entries replaced as a change of this window's own: the register
// file is kept whole as it was read first, as the program does before any
// change that the file's description in the entries cannot follow.
inline void changeEntries(App& app, std::vector<TInvoice> entries) {
    KeepLoadedFileWhole(app.reg);
    app.reg.Entries = std::move(entries);
}

// An entry added at the end of the loaded register, as the import adds one.
inline void addEntry(App& app, const TInvoice& entry) {
    const size_t before = app.reg.Entries.size();
    app.reg.Entries.push_back(entry);
    NoteEntriesAdded(app.reg, before, {before});
}

// A record as the import builds it: zero-filled, then the fields.
inline TInvoice makeInvoice(const std::string& dayKey, const std::string& ksefNo,
                            const std::string& partyName = "Firma") {
    TInvoice e{}; // every byte zero
    e.dayKey.set(dayKey);
    e.monthKey.set(dayKey.substr(0, 4));
    e.ksefNo.set(ksefNo);
    e.partyName.set(partyName);
    e.partyId.set("5261040828");
    e.net.set("100,00");
    e.vat.set("23,00");
    e.gross.set("123,00");
    return e;
}

inline std::string recordBytes(const std::vector<TInvoice>& entries) {
    return std::string(reinterpret_cast<const char*>(entries.data()),
                       entries.size() * sizeof(TInvoice));
}

inline std::vector<TInvoice> recordsOf(const std::string& bytes) {
    std::vector<TInvoice> entries(bytes.size() / sizeof(TInvoice));
    std::memcpy(entries.data(), bytes.data(), entries.size() * sizeof(TInvoice));
    return entries;
}

// A KSeF number of the seller and day with a given serial; the check pair is
// whatever the caller needs (the register does not test it).
inline std::string ksefNumber(const std::string& nip, const std::string& yyyymmdd, int serial) {
    char hex[13];
    std::snprintf(hex, sizeof hex, "%012X", serial);
    return nip + "-" + yyyymmdd + "-" + hex + "-00";
}

} // namespace ksef::test
