/*
 * Checks the reading of sheet lines, which hold a kind, top, bottom, left, right and a text,
 * through NextWord, ReadKind, ReadNumber and ReadSheetLine. It also checks LineColour's colours,
 * the CellValues store and its lookup, ResolveCellText for tagged cells, and SheetItem's list
 * texts. CellValueIndex must give what LookupCellValue gives for any key.
 */
#include "sheet/sheet_lines.h"

#include <gtest/gtest.h>

#include "fakes/fake_ports.h"
#include "text/cp1250.h"

namespace ksef {
namespace {

TEST(NextWord, TakesTheWordAndTheSpacesAfterIt) {
    std::string rest = "c  17  24";
    // NextWord removes the word and all spaces after it, so the next call starts on a word.
    EXPECT_EQ(NextWord(rest), "c");
    EXPECT_EQ(rest, "17  24");
    EXPECT_EQ(NextWord(rest), "17");
    EXPECT_EQ(NextWord(rest), "24");
    EXPECT_EQ(rest, "");
    EXPECT_EQ(NextWord(rest), "");
}

TEST(NextWord, LeadingSpaceGivesAnEmptyWord) {
    std::string rest = "  x y";
    // A leading space ends the word at once, yet the spaces are still dropped. So ReadKind reads x
    // next, and an empty rest gives a space.
    EXPECT_EQ(NextWord(rest), "");
    EXPECT_EQ(rest, "x y");
    EXPECT_EQ(ReadKind(rest), 'x');
    std::string empty;
    EXPECT_EQ(ReadKind(empty), ' ');
}

TEST(ReadNumber, NotAWholeNumberGivesZero) {
    std::string rest = "abc 12 -7 3x";
    // A word that is not a whole number gives 0 but is still consumed.
    EXPECT_EQ(ReadNumber(rest), 0);
    EXPECT_EQ(ReadNumber(rest), 12);
    EXPECT_EQ(ReadNumber(rest), -7);
    EXPECT_EQ(ReadNumber(rest), 0);
}

TEST(ReadSheetLine, OrdersTheBoxAndKeepsTheText) {
    // Top and bottom, and left and right, come back ordered whichever way round they are written,
    // and the text keeps its inner spaces.
    SheetLine line = ReadSheetLine("K 29 10 370 0 x  y");
    EXPECT_EQ(line.kind, 'K');
    EXPECT_EQ(line.top, 10);
    EXPECT_EQ(line.bottom, 29);
    EXPECT_EQ(line.left, 0);
    EXPECT_EQ(line.right, 370);
    EXPECT_EQ(line.text, "x  y");

    SheetLine fixed = ReadSheetLine("t   2   7   2 185 1234567890");
    EXPECT_EQ(fixed.kind, 't');
    EXPECT_EQ(fixed.top, 2);
    EXPECT_EQ(fixed.bottom, 7);
    EXPECT_EQ(fixed.left, 2);
    EXPECT_EQ(fixed.right, 185);
    EXPECT_EQ(fixed.text, "1234567890");

    SheetLine fonts = ReadSheetLine("F Arial Tahoma 12 13");
    EXPECT_EQ(fonts.textFont, "Arial");
    EXPECT_EQ(fonts.tagFont, "Tahoma");
}

// True when the lowest count hex digits of c are all C to F.
bool lightDigits(Colour c, int count) {
    for (int i = 0; i < count; ++i, c >>= 4)
        if ((c & 0xF) < 0xC) return false;
    return true;
}

TEST(LineColour, SixDigitsOrRandomLightOnes) {
    std::mt19937 random(1);
    // Six hex digits read as RRGGBB. With fewer, the given digits lead and the rest are random
    // light ones, so AB fixes the top byte.
    EXPECT_EQ(LineColour("F0 D0 F0 Pink", random), 0xF0D0F0u);
    EXPECT_EQ(LineColour("D0 C0 D0 Gray", random), 0xD0C0D0u);
    EXPECT_EQ(LineColour(pl("F0 F0 F0 Cień"), random), 0xF0F0F0u);
    for (int i = 0; i < 50; ++i) {
        Colour pink = LineColour("Pink", random);
        EXPECT_LE(pink, 0xFFFFFFu);
        EXPECT_TRUE(lightDigits(pink, 6)) << std::hex << pink;
        Colour ab = LineColour("AB", random);
        EXPECT_EQ(ab >> 16, 0xABu);
        EXPECT_TRUE(lightDigits(ab, 4)) << std::hex << ab;
        EXPECT_TRUE(lightDigits(LineColour("fa", random), 6)); // lower case is not a digit
    }
    // Digits are found anywhere; the seventh and later do not count.
    EXPECT_EQ(LineColour("x1y2-3 4:5 6789", random), 0x123456u);
}

TEST(CellValues, LookupMatchesTheWholeKeyAndTheLastEntryWins) {
    test::TestApp t;
    AddCellValue(t.app, "NrF", "12", "twelve");
    AddCellValue(t.app, "NrF", "1", "one");
    AddCellValue(t.app, "NrF", "1", "one again");
    // A value is stored as two spaces, tag and key, " = " and the value. The lookup matches the
    // whole key, so NrF1 does not hit NrF12, and the last entry for a key wins.
    EXPECT_EQ(t.app.sheet.CellValues[0], "  NrF12 = twelve");
    EXPECT_EQ(LookupCellValue(t.app, "NrF1"), "one again");
    EXPECT_EQ(LookupCellValue(t.app, "NrF12"), "twelve");
    EXPECT_EQ(LookupCellValue(t.app, "NrF2"), "");

    AddCellValue(t.app, "Naz", "3", std::string(300, 'n'));
    // The stored line is cut to 250 characters, and a lookup returns at most 99.
    EXPECT_EQ(t.app.sheet.CellValues.back().size(), 250u);
    EXPECT_EQ(LookupCellValue(t.app, "Naz3"), std::string(99, 'n'));
}

TEST(CellValues, TaggedCellsShowTheirValueOrTheirSample) {
    test::TestApp t;
    // Before any value exists, a tagged cell shows its sample; a text without a leading dot or a
    // second dot is shown as it is.
    EXPECT_EQ(ResolveCellText(t.app, ".NrF7. 1/G04/2026"), "1/G04/2026");
    EXPECT_EQ(ResolveCellText(t.app, ".bez kropki"), ".bez kropki");
    EXPECT_EQ(ResolveCellText(t.app, "Nr faktury"), "Nr faktury");
    AddCellValue(t.app, "NrF", "7", "FV/7");
    EXPECT_EQ(ResolveCellText(t.app, ".NrF7. 1/G04/2026"), "FV/7");
    // Once values exist, a missing key gives an empty cell instead of the sample.
    EXPECT_EQ(ResolveCellText(t.app, ".NrF8. 1/G04/2026"), "");
}

TEST(SheetItem, TextOrderIsNumberOrder) {
    EXPECT_EQ(SheetItem(1), "  1 ");
    EXPECT_EQ(SheetItem(9), "  9 ");
    EXPECT_EQ(SheetItem(10), " 10 ");
    // The right-aligned, three-wide number makes text order follow number order.
    EXPECT_LT(SheetItem(9), SheetItem(10));
}

} // namespace
} // namespace ksef

namespace ksef {
namespace {

TEST(CellValueIndex, GivesWhatTheSearchGives) {
    test::TestApp t;
    t.app.sheet.CellValues = {
        "  NrF1 = a",        "  NrF12 = b",   "  NrF1 = c = d",
        "   = empty",        "  a  = spaced", "  x = = y",
        "NrF1 = unindented", "  k =no space", "  Naz3 = " + std::string(120, 'n')};
    const CellValueIndex index(t.app);
    // The keys probe empty, spaced and partial keys against odd lines: repeated or spaced '=', an
    // unindented line, no space after '=', and a long value.
    for (const char* key : {"NrF1", "NrF12", "NrF2", "", "a", "a ", "x", "x =", "k", "Naz3", "NrF"})
        EXPECT_EQ(index.lookup(key), LookupCellValue(t.app, key)) << "[" << key << "]";
}

} // namespace
} // namespace ksef
