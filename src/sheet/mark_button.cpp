/*
 * Finds the Zaznacz button's box from the two heading cells and their drawn texts: first at a set
 * spot in the lower heading's cell, and only when that spot overlaps a text, inside the gap
 * between the texts' ends. Example: a 30-pixel heading clamps the height to 24 and moves the top
 * down 3.
 */
#include "sheet/mark_button.h"

#include <algorithm>

namespace ksef {

PixelBox MarkButtonBox(const PixelBox& nameCell, const PixelBox& nameText, const PixelBox& ksefCell,
                       const PixelBox& ksefText) {
    PixelBox button;
    const int headingHeight = ksefCell.bottom() - nameCell.top;
    button.height = std::clamp(headingHeight, 0, kMarkButtonHeight);
    button.top = nameCell.top + (headingHeight - button.height) / 2;

    button.width = kMarkButtonWidth;
    button.left = ksefCell.left + ((ksefCell.width - button.width) * 2) / 3;
    const int from = nameText.right() + kMarkButtonClearance;
    const int to = ksefText.left - kMarkButtonClearance;
    if (button.left >= from && button.right() <= to) return button;
    // A gap narrower than zero gives no room, so the button then has width 0 and stands at `from`.
    const int room = std::max(to - from, 0);
    button.width = std::min(room, kMarkButtonWidth);
    button.left = from + (room - button.width) / 2;
    return button;
}

} // namespace ksef
