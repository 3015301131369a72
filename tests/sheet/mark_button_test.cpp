/*
 * Tests where MarkButtonBox places a 90 by 24 pixel button between the name heading's text and the
 * Nr KSeF heading text on the line below. The first test expects the two-thirds position when that
 * clears both texts. The case table checks each exact box, then checks that any box with width
 * stays within the clearance of both texts and inside the two cells' vertical span.
 */
#include "sheet/mark_button.h"

#include <gtest/gtest.h>

namespace ksef {
namespace {

// The name column's two heading cells, 20 pixels apart, on a sheet of scale
// 1.8 (a screen at 100 %) and 1.1 (at 150 %).
struct Heading {
    PixelBox nameCell, nameText, ksefCell, ksefText;
};

TEST(MarkButtonBox, KeepsItsPlaceWhereItCoversNoHeadingText) {
    // Column 281 wide: the button two thirds across, centred over the lines.
    const Heading h{{166, 17, 281, 15}, {166, 17, 120, 15}, {166, 33, 281, 15}, {395, 33, 52, 15}};
    // Worked: 166 + 191 * 2 / 3 = 293 across; the lines span 17 to 48, so top is 17 + 7 / 2 = 20.
    EXPECT_EQ(MarkButtonBox(h.nameCell, h.nameText, h.ksefCell, h.ksefText),
              (PixelBox{166 + (281 - 90) * 2 / 3, 17 + (48 - 17 - 24) / 2, 90, 24}));
}

TEST(MarkButtonBox, MovesAndShrinksBetweenTheTextsEnds) {
    struct Case {
        const char* what;
        Heading h;
        // In the first case the name text ends at 306 and Nr KSeF starts at 420, leaving 106
        // pixels after clearance on both sides, so the button sits at 310 + 8.
        PixelBox button;
    } cases[] = {
        {"two thirds across would cover the name: centred in the room",
         {{166, 17, 281, 15}, {166, 17, 140, 15}, {166, 33, 281, 15}, {420, 33, 27, 15}},
         {310 + (106 - 90) / 2, 20, 90, 24}},
        {"would cover Nr KSeF",
         {{100, 17, 281, 15}, {100, 17, 40, 15}, {100, 33, 281, 15}, {250, 33, 131, 15}},
         {144 + (102 - 90) / 2, 20, 90, 24}},
        {"less room than the button: as wide as the room",
         {{101, 11, 172, 9}, {101, 12, 74, 8}, {101, 21, 172, 9}, {240, 22, 33, 8}},
         {179, 11, 57, 19}},
        {"lines lower than the button: as high as both",
         {{50, 5, 100, 5}, {50, 5, 30, 5}, {50, 10, 100, 5}, {130, 10, 20, 5}},
         {84, 5, 42, 10}},
        {"no room at all",
         {{50, 5, 100, 5}, {50, 5, 70, 5}, {50, 10, 100, 5}, {110, 10, 40, 5}},
         {124, 5, 0, 10}},
    };
    for (const Case& c : cases) {
        const PixelBox b = MarkButtonBox(c.h.nameCell, c.h.nameText, c.h.ksefCell, c.h.ksefText);
        EXPECT_EQ(b, c.button) << c.what << ": " << b.left << "," << b.top << " " << b.width << "x"
                               << b.height;
        // A zero-width box, like the no-room one at 124 while Nr KSeF starts at 110, cannot meet
        // the horizontal bounds, so its checks are skipped.
        if (b.width == 0) continue;
        EXPECT_GE(b.left, c.h.nameText.right() + kMarkButtonClearance) << c.what;
        EXPECT_LE(b.right(), c.h.ksefText.left - kMarkButtonClearance) << c.what;
        EXPECT_GE(b.top, c.h.nameCell.top) << c.what;
        EXPECT_LE(b.bottom(), c.h.ksefCell.bottom()) << c.what;
    }
}

} // namespace
} // namespace ksef
