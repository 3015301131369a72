#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/invoice.h"

namespace ksef {

class Canvas;

// A font fit found for a text in a cell on one canvas; the canvas's metrics
// depend only on font, height, weight and text, so the search gives the same
// answer every time.
struct FontFit {
    std::string fontName;
    int height = 0;
    int textWidth = 0, textHeight = 0; // of the text in the fitted font
};
struct FontFitKey {
    std::string font;
    bool bold = false;
    std::string text;
    int width = 0, height = 0;
    bool operator==(const FontFitKey&) const = default;
};
struct FontFitKeyHash {
    size_t operator()(const FontFitKey& k) const {
        size_t h = std::hash<std::string>()(k.text);
        h = h * 31 + std::hash<std::string>()(k.font);
        return h * 131 + size_t(k.width) * 8191 + size_t(k.height) * 2 + size_t(k.bold);
    }
};

// The sheet shown: rebuilt from scratch by every build.
struct SheetState {
    std::vector<TInvoice> SheetEntries; // entry n is SheetEntries[n - 1]
    std::vector<std::string> SheetLines;
    std::vector<std::string> CellValues;
    uint8_t CurrentSheet = 0; // from 1; 0: the builder chooses the last sheet
    int16_t PointedEntry = 0;
    // The KSeF number of the entry PointEntryAt found: a click waits for the
    // next tick, and a rebuild in between may move the entry.
    std::string PointedKsefNo;
    std::string DeleteTarget;
    // Set with DeleteTarget: the question asked was for the whole month.
    bool DeleteWholeMonth = false;
    // The KSeF numbers the question named: nothing else is deleted.
    std::vector<std::string> DeleteNumbers;
    // What a click hits: the register, the sheet number and the KSeF numbers
    // of the rows, for the lines built and for the lines last painted. A click
    // that waited acts only if the sheet built is still the one it was made on.
    std::string BuiltSheet;
    std::string ShownSheet;
    int16_t MarkedBandTop = 0;
    int16_t MarkedBandBottom = 0;

    // Fonts of the paint in progress; an F line replaces them.
    std::string TextFontName;
    std::string TagFontName;
    std::string LineRest;
    // Random light digits of fill colours, seeded once.
    std::mt19937 Random{std::random_device{}()};

    // Font fits remembered between paints, for the canvas they were found on.
    const Canvas* fitCanvas = nullptr;
    std::unordered_map<FontFitKey, FontFit, FontFitKeyHash> fitCache;

    int16_t SheetEntryCount() const { return int16_t(SheetEntries.size()); }
};

} // namespace ksef
