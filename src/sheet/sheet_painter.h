#pragma once
#include <cstdint>
#include <string>

namespace ksef {

struct App;
class Canvas;

// Draws the sheet lines on the image A4; nothing while another operation is busy.
void PaintSheet(App& app);
// Paints the whole image in the page colour.
void ClearSheetImage(App& app);

constexpr uint32_t kPageColour = 0xF0FAFF;

// The image A4 in the sheet's own pixels; the view A2 shows its top left part.
constexpr int kSheetImageWidth = 1950;
constexpr int kSheetImageHeight = 2800;

// How much of the image A4 a paint reaches or the view shows: the view A2
// clips the image to its own size, and a sheet fills SheetPixelHeight rows
// and the columns of its 370 units. A store for the image needs no more.
struct PixelSize {
    int width = 0, height = 0;
    bool operator==(const PixelSize&) const = default;
};
PixelSize SheetImageExtent(const App& app);
constexpr uint32_t kLightRuleColour = 0xFFAA55;

// Pixel geometry of a text cell: a third of its height above its top and
// 5/3 of its height in all.
struct CellBox {
    int top = 0, height = 0, left = 0, width = 0;
};
// Sheet units to pixels at SheetPixelHeight / 560 pixels a unit, measured
// from the sheet's origin; halves go to the even neighbour.
int SheetToPixel(int units, int origin, int sheetPixelHeight);
CellBox TextCellBox(int top, int bottom, int left, int right, int minTop, int minLeft,
                    int sheetPixelHeight);

struct FittedFont {
    std::string name;
    int height = 0;
};
// The largest font height (at most 39) at which the text fits into width x
// height, tried from 20 upwards and then down; "Small Fonts" when the font
// itself does not fit at 2. Leaves the canvas set to the result.
FittedFont FitFont(Canvas& canvas, const std::string& fontName, bool bold, const std::string& text,
                   int width, int height);

} // namespace ksef
