#include "text/short_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ksef {

std::string cut(std::string_view text, size_t limit) {
    return std::string(text.substr(0, limit));
}

std::string NumberText(int64_t value) {
    return std::to_string(value);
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

double ParseAmount(std::string_view raw) {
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
    errno = 0;
    double value = std::strtod(text.c_str() + i, nullptr);
    if (errno == ERANGE) return 0;
    return value;
}

std::string FormatAmount(double value) {
    // printf rounds the exact binary value to nearest, ties to even.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text(buffer);
    if (text == "-0.00") text = "0.00";
    if (size_t point = text.find('.'); point != std::string::npos) text[point] = ',';
    return text;
}

std::string padLeft(std::string_view text, size_t width) {
    if (text.size() >= width) return std::string(text);
    return std::string(width - text.size(), ' ') + std::string(text);
}

} // namespace ksef
