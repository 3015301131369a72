#pragma once
// Where a sheet lies on a printer page: the scale from a fixed ladder chosen by
// the page height, the sheet centred in height and its content pushed against
// the right edge.
#include <optional>

namespace ksef {

// v rounded to the nearest whole number, halves to the even neighbour.
int RoundHalfEven(double v);

struct PageGeometry {
    int W = 0, H = 0;     // the drawing area less 9 pixels each way
    int stage = 0, m = 0; // the rung of the ladder taken
    double s = 0;         // drawing pixels per sheet unit
    int top = 0, left = 0;
    int pw = 1; // pen width in drawing pixels
    // Device pixels per drawing pixel. 1 where a rung serves the page itself;
    // more where the page is drawn at a lower resolution that a rung serves
    // and scaled up to the page, W and H then being that resolution's.
    double pageScale = 1.0;
};

// The geometry of a page whose printable area is pageWidth x pageHeight device
// pixels for a sheet whose content reaches maxX; none when the page is too
// small for the lowest rung.
std::optional<PageGeometry> PlaceSheetOnPage(int pageWidth, int pageHeight, int maxX);

} // namespace ksef
