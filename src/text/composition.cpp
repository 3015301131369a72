/*
 * Converts UTF-8 text so that CP1250 holds more of it. composeForCp1250 walks the input with
 * decode, tries each character against the one before it through composed, maps Unicode spaces
 * through spaceFor and writes results with encode. Only the last character written and its start
 * in the output are kept, so a composition replaces that character in place.
 */
#include "text/composition.h"

#include <algorithm>

namespace ksef {

namespace {

// One table row: a base letter, the combining accent after it, and the single code point they
// compose to.
struct Composition {
    char32_t letter, accent, composed;
};

// The canonical compositions of a letter and one accent whose result CP1250
// holds, sorted by letter and accent.
constexpr Composition kCompositions[] = {
    {0x41, 0x0301, 0x00C1}, {0x41, 0x0302, 0x00C2}, {0x41, 0x0306, 0x0102}, {0x41, 0x0308, 0x00C4},
    {0x41, 0x0328, 0x0104}, {0x43, 0x0301, 0x0106}, {0x43, 0x030C, 0x010C}, {0x43, 0x0327, 0x00C7},
    {0x44, 0x030C, 0x010E}, {0x45, 0x0301, 0x00C9}, {0x45, 0x0308, 0x00CB}, {0x45, 0x030C, 0x011A},
    {0x45, 0x0328, 0x0118}, {0x49, 0x0301, 0x00CD}, {0x49, 0x0302, 0x00CE}, {0x4C, 0x0301, 0x0139},
    {0x4C, 0x030C, 0x013D}, {0x4E, 0x0301, 0x0143}, {0x4E, 0x030C, 0x0147}, {0x4F, 0x0301, 0x00D3},
    {0x4F, 0x0302, 0x00D4}, {0x4F, 0x0308, 0x00D6}, {0x4F, 0x030B, 0x0150}, {0x52, 0x0301, 0x0154},
    {0x52, 0x030C, 0x0158}, {0x53, 0x0301, 0x015A}, {0x53, 0x030C, 0x0160}, {0x53, 0x0327, 0x015E},
    {0x54, 0x030C, 0x0164}, {0x54, 0x0327, 0x0162}, {0x55, 0x0301, 0x00DA}, {0x55, 0x0308, 0x00DC},
    {0x55, 0x030A, 0x016E}, {0x55, 0x030B, 0x0170}, {0x59, 0x0301, 0x00DD}, {0x5A, 0x0301, 0x0179},
    {0x5A, 0x0307, 0x017B}, {0x5A, 0x030C, 0x017D}, {0x61, 0x0301, 0x00E1}, {0x61, 0x0302, 0x00E2},
    {0x61, 0x0306, 0x0103}, {0x61, 0x0308, 0x00E4}, {0x61, 0x0328, 0x0105}, {0x63, 0x0301, 0x0107},
    {0x63, 0x030C, 0x010D}, {0x63, 0x0327, 0x00E7}, {0x64, 0x030C, 0x010F}, {0x65, 0x0301, 0x00E9},
    {0x65, 0x0308, 0x00EB}, {0x65, 0x030C, 0x011B}, {0x65, 0x0328, 0x0119}, {0x69, 0x0301, 0x00ED},
    {0x69, 0x0302, 0x00EE}, {0x6C, 0x0301, 0x013A}, {0x6C, 0x030C, 0x013E}, {0x6E, 0x0301, 0x0144},
    {0x6E, 0x030C, 0x0148}, {0x6F, 0x0301, 0x00F3}, {0x6F, 0x0302, 0x00F4}, {0x6F, 0x0308, 0x00F6},
    {0x6F, 0x030B, 0x0151}, {0x72, 0x0301, 0x0155}, {0x72, 0x030C, 0x0159}, {0x73, 0x0301, 0x015B},
    {0x73, 0x030C, 0x0161}, {0x73, 0x0327, 0x015F}, {0x74, 0x030C, 0x0165}, {0x74, 0x0327, 0x0163},
    {0x75, 0x0301, 0x00FA}, {0x75, 0x0308, 0x00FC}, {0x75, 0x030A, 0x016F}, {0x75, 0x030B, 0x0171},
    {0x79, 0x0301, 0x00FD}, {0x7A, 0x0301, 0x017A}, {0x7A, 0x0307, 0x017C}, {0x7A, 0x030C, 0x017E}};

// Binary search over kCompositions, so the comparator must order rows exactly as the table is
// sorted. It returns 0 when the pair has no row, and 0 tells the caller to compose nothing.
char32_t composed(char32_t letter, char32_t accent) {
    // The tone marks U+0340 and U+0341 are the grave and the acute accent.
    if (accent == 0x0340 || accent == 0x0341) accent -= 0x40;
    const auto* end = std::end(kCompositions);
    const auto* at = std::lower_bound(
        std::begin(kCompositions), end, Composition{letter, accent, 0},
        [](const Composition& a, const Composition& b) {
            return a.letter != b.letter ? a.letter < b.letter : a.accent < b.accent;
        });
    return at != end && at->letter == letter && at->accent == accent ? at->composed : 0;
}

// The space CP1250 holds for a Unicode space character; 0 for anything else.
char32_t spaceFor(char32_t c) {
    if (c == 0x2007 || c == 0x202F) return 0xA0;
    if (c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x205F || c == 0x3000) return 0x20;
    return 0;
}

struct Decoded {
    char32_t c = 0;
    size_t length = 0; // 0: no UTF-8 sequence starts here
};

// Reads one UTF-8 sequence starting at `at`, which must lie inside s. Lead bytes 0x80 to 0xBF or
// from 0xF8 up, a sequence cut off by the end of s, or a byte that is no continuation byte each
// give length 0.
Decoded decode(std::string_view s, size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (lead < 0x80) return {lead, 1};
    const size_t length = lead >= 0xF8   ? 0
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 0;
    if (length == 0 || at + length > s.size()) return {};
    // The lead byte keeps 7 - length payload bits. For lead 0xC5 the length is 2 and the mask 0x1F
    // gives 0x05; a following 0x82 adds its low six bits, so (0x05 << 6) | 0x02 = 0x142.
    char32_t c = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(s[at + i]);
        if ((next & 0xC0) != 0x80) return {};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length};
}

// Writes at most three bytes. Every value that composed and spaceFor return lies below U+0800.
void encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

// Any 0xE2 byte matches, so this can be true for text the walk leaves unchanged; that costs only
// the walk.
bool mayComposeForCp1250(std::string_view utf8) {
    // Combining accents begin with 0xCC or 0xCD, the spaces with 0xE1 to 0xE3.
    return utf8.find_first_of("\xCC\xCD\xE1\xE2\xE3") != std::string_view::npos;
}

std::string composeForCp1250(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // 0 means nothing before can take an accent: the start of the text, a stray byte or a replaced
    // space.
    char32_t last = 0; // the character written last, while an accent may follow it
    size_t lastAt = 0; // where it begins in out
    for (size_t i = 0; i < utf8.size();) {
        const Decoded d = decode(utf8, i);
        if (d.length == 0) {
            // A byte that starts no sequence is copied alone and ends any pending composition.
            out += utf8[i++];
            last = 0;
            continue;
        }
        // When last and this accent have a row, out is cut back to lastAt, dropping last's bytes,
        // and the composed letter goes there. Table letters are all ASCII, so a second accent
        // after a composed letter finds no row and is copied.
        if (const char32_t letter = last ? composed(last, d.c) : 0) {
            out.resize(lastAt);
            encode(letter, out);
            last = letter;
        } else if (const char32_t space = spaceFor(d.c)) {
            encode(space, out);
            last = 0;
        } else {
            // Any other character, an unmatched accent included, is copied as it came and becomes
            // the one a next accent is tried against.
            lastAt = out.size();
            out.append(utf8, i, d.length);
            last = d.c;
        }
        i += d.length;
    }
    return out;
}

} // namespace ksef
