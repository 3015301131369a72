#pragma once
// Building invoice records and register files for tests.
#include <cstring>
#include <string>
#include <vector>

#include "core/invoice.h"

namespace ksef::test {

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
