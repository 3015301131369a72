#include "text/short_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

namespace ksef {

std::string cut(std::string_view text, size_t limit) {
    return std::string(text.substr(0, limit));
}

// Numbers are read and written with <charconv>, which knows no locale: under
// a Polish desktop locale strtod and printf would expect and write a comma.

std::string NumberText(int64_t value) {
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string zeroPadded(int64_t value, size_t width) {
    const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    char buffer[24];
    const std::string digits(buffer, std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr);
    const size_t used = digits.size() + (value < 0 ? 1 : 0);
    return (value < 0 ? "-" : "") + std::string(width > used ? width - used : 0, '0') + digits;
}

int64_t TextToNumber(std::string_view raw) {
    std::string_view text = raw.substr(0, kShortTextLimit);
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return 0;
    uint64_t magnitude = 0;
    const uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return 0;
        magnitude = magnitude * 10 + uint64_t(c - '0');
        if (magnitude > limit) return 0;
    }
    if (negative)
        return magnitude == limit ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
    return int64_t(magnitude);
}

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A plain amount (blanks, a sign, digits with at most one comma or point) of
// at most 15 digits: its digits as a whole number and their power of ten are
// both exact doubles, so their quotient is the double nearest to the amount,
// the one the general reading gives. Nothing for any other text.
std::optional<double> plainAmount(std::string_view raw) {
    size_t i = 0;
    while (i < raw.size() && raw[i] == ' ')
        ++i;
    bool negative = false;
    if (i < raw.size() && (raw[i] == '+' || raw[i] == '-')) negative = raw[i++] == '-';
    uint64_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c >= '0' && c <= '9') {
            if (++count > 15) return std::nullopt;
            digits = digits * 10 + uint64_t(c - '0');
            decimals += point;
        } else if ((c == ',' || c == '.') && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0) return 0.0;
    const double value = double(digits) / kPowersOfTen[decimals];
    return negative ? -value : value;
}

} // namespace

double ParseAmount(std::string_view raw) {
    if (const std::optional<double> plain = plainAmount(raw)) return *plain;
    std::string text(raw);
    if (size_t comma = text.find(','); comma != std::string::npos) text[comma] = '.';
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // Only sign, digits, one point and an exponent belong to the number.
    size_t j = i;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t digits = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9')
        ++j, ++digits;
    if (j < text.size() && text[j] == '.') {
        ++j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            ++j, ++digits;
    }
    if (digits == 0) return 0;
    if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
        size_t k = j + 1;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
        size_t expDigits = 0;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9')
            ++k, ++expDigits;
        if (expDigits == 0) return 0;
        j = k;
    }
    if (j != text.size()) return 0;
    if (text[i] == '+') ++i; // from_chars takes no plus sign
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + j, value);
    // Out of range reads as 0, and so does an underflow below the smallest
    // normal double.
    if (error != std::errc() || end != text.data() + j) return 0;
    if (value != 0 && std::fabs(value) < std::numeric_limits<double>::min()) return 0;
    return value;
}

std::string FormatAmount(double value) {
    // Rounds the exact binary value to nearest, ties to even, as printf does.
    // The largest double has 309 digits before the point.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    std::string text(buffer, result.ptr);
    if (text == "-0.00") text = "0.00";
    if (size_t point = text.find('.'); point != std::string::npos) text[point] = ',';
    return text;
}

std::string padLeft(std::string_view text, size_t width) {
    if (text.size() >= width) return std::string(text);
    return std::string(width - text.size(), ' ') + std::string(text);
}

} // namespace ksef
