#pragma once
// The invoice record: the same 200 bytes in memory and in the register files.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ksef {

// A length-prefixed text field of fixed width: one length byte, then the
// characters. A damaged length byte never reads past the field.
template <size_t Width> struct PStr {
    uint8_t length = 0;
    char chars[Width] = {};

    std::string str() const { return std::string(chars, length > Width ? Width : length); }
    void set(std::string_view value) {
        size_t n = value.size() > Width ? Width : value.size();
        if (n > 0) std::memcpy(chars, value.data(), n); // an empty view may have no data
        std::memset(chars + n, 0, Width - n);           // nothing of an older value stays behind
        length = uint8_t(n);
    }
    // Whole-field comparison as the register compares: byte-wise, a shorter
    // text that is a prefix of a longer one first.
    std::string_view view() const { return {chars, length > Width ? Width : length}; }
};

struct TInvoice {
    PStr<4> monthKey; // YYMM
    PStr<6> dayKey;   // YYMMDD, the register's sort key
    PStr<10> partyId; // without the EU prefix; "DETAL" for a retail buyer
    PStr<50> partyName;
    PStr<35> ksefNo; // the identity of an entry
    PStr<20> invoiceNo;
    PStr<10> issueDate; // DD.MM.YYYY
    PStr<10> ksefDate;  // DD.MM.YYYY
    PStr<10> net;
    PStr<10> gross;
    PStr<10> vat;
    PStr<10> sendMode;
    char vatClass = 0;   // 'A', 'B', 'C', '?', 'D', 'X'; 0 until the hint list is written
    uint8_t country = 0; // 1 to 28 in EuPrefixes; 0 without a prefix
    uint8_t mark = 0;    // 1 when marked
};

static_assert(sizeof(TInvoice) == 200);
static_assert(offsetof(TInvoice, monthKey) == 0);
static_assert(offsetof(TInvoice, dayKey) == 5);
static_assert(offsetof(TInvoice, partyId) == 12);
static_assert(offsetof(TInvoice, partyName) == 23);
static_assert(offsetof(TInvoice, ksefNo) == 74);
static_assert(offsetof(TInvoice, invoiceNo) == 110);
static_assert(offsetof(TInvoice, issueDate) == 131);
static_assert(offsetof(TInvoice, ksefDate) == 142);
static_assert(offsetof(TInvoice, net) == 153);
static_assert(offsetof(TInvoice, gross) == 164);
static_assert(offsetof(TInvoice, vat) == 175);
static_assert(offsetof(TInvoice, sendMode) == 186);
static_assert(offsetof(TInvoice, vatClass) == 197);
static_assert(offsetof(TInvoice, country) == 198);
static_assert(offsetof(TInvoice, mark) == 199);

constexpr int kMaxEntries = 15000;

// EU VAT country prefixes, positions 1 to 28; position 0 is empty.
constexpr std::array<std::string_view, 29> EuPrefixes = {
    "",   "AT", "BE", "BG", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "EL", "HR", "HU", "IE",
    "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "XI"};

// The prefix of a country position; empty for 0 and for a damaged value above 28.
inline std::string_view euPrefixOf(uint8_t country) {
    return country < EuPrefixes.size() ? EuPrefixes[country] : std::string_view();
}

} // namespace ksef
