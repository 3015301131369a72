#pragma once
// The font height of a text on paper: the largest height, climbing from 51,
// at which the text fits strictly inside its box.
#include <string>

namespace ksef {

class Canvas;

enum class FontSearch {
    Step, // one height at a time from 51 up, then down: the reference
    Fast, // the same answer from a handful of measurements
};

struct PrintFontFit {
    int height = 0; // 0: no positive height fits
    int textWidth = 0, textHeight = 0;
};

// Climbs from 51 until the text is higher than boxHeight or wider than
// boxWidth, then steps down until it is both lower and narrower (strictly).
// The fast search finds the same height as long as a larger font never makes
// the text smaller. Leaves the canvas set to the height found.
PrintFontFit FitPrintFont(Canvas& canvas, const std::string& fontName, bool bold,
                          const std::string& text, int boxWidth, int boxHeight, FontSearch search);

// Heights are 16-bit: the climb stops here.
constexpr int kMaxPrintFontHeight = 32767;

} // namespace ksef
