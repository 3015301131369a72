#pragma once
// Where the button "Zaznacz" (BBzaz) stands: over the heading of the name
// column, between its two heading texts, so that it covers neither at any
// size of the sheet.

namespace ksef {

// A rectangle in the sheet image's pixels.
struct PixelBox {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool operator==(const PixelBox&) const = default;
};

// The size the form gives the button, the most it takes.
constexpr int kMarkButtonWidth = 90;
constexpr int kMarkButtonHeight = 24;
// Pixels kept clear between the button and a heading text.
constexpr int kMarkButtonClearance = 4;

// The button two thirds across the name column and centred over its two
// heading lines, where that covers neither heading text ("Nazwa sprzedawcy",
// left above; "Nr KSeF", right below). Else, on a smaller sheet, centred in
// the room between the two texts' ends and as wide as that room allows. It
// stays within the two heading lines' cells.
PixelBox MarkButtonBox(const PixelBox& nameCell, const PixelBox& nameText, const PixelBox& ksefCell,
                       const PixelBox& ksefText);

} // namespace ksef
