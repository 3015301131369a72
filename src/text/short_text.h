#pragma once
// Short texts, whole numbers and amounts as the program writes and reads them.
#include <cstdint>
#include <string>
#include <string_view>

namespace ksef {

// Short texts are cut to their first 250 characters almost everywhere.
constexpr size_t kShortTextLimit = 250;
std::string cut(std::string_view text, size_t limit = kShortTextLimit);

// Decimal digits, a leading '-' for negatives, no grouping or padding.
std::string NumberText(int64_t value);

// Decimal digits padded with zeros in front to the given width (a leading '-'
// counts), as "%0*d" writes them: zeroPadded(7, 2) is "07".
std::string zeroPadded(int64_t value, size_t width);

// The whole decimal number of the text (leading blanks and a sign allowed);
// 0 when any character is not part of the number.
int64_t TextToNumber(std::string_view text);

// The first comma becomes the decimal point; leading blanks allowed; anything
// else that is not part of the number gives 0.
double ParseAmount(std::string_view text);

// Two decimals, decimal comma, no grouping; halves to the even neighbour.
std::string FormatAmount(double value);

// Right-aligned in a field of the given width, padded with spaces in front.
std::string padLeft(std::string_view text, size_t width);

} // namespace ksef
