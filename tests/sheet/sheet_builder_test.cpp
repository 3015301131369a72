/*
 * Checks the text lines BuildSheet writes to SheetLines, along with the CBark sheet list, the
 * chosen sheet and CellValues. Each record on the shown sheet adds thirteen lines and eleven cell
 * values to a fixed frame of title, heading, column-rule and footer lines. Further cases cover the
 * month filter, the 1250-record limit, marking bands, the list around the message pump, a build
 * from inside that pump, and the paint that ends a busy state.
 */
#include "sheet/sheet_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/app.h"
#include "sheet/sheet_fixture.h"
#include "text/cp1250.h"

namespace ksef {
namespace {

using test::makeRecord;
using test::SheetApp;

// With no rows, the column rules run only from the frame top at 10 to the heading bottom at 30.
const std::vector<std::string> kColumnRulesEmpty = {
    "L  10  30  15  15 /pionowa/", "L  10  30  90  90 /pionowa/", "L  10  30 250 250 /pionowa/",
    "L  10  30 295 295 /pionowa/", "L  10  30 330 330 /pionowa/"};

TEST(BuildSheet, EmptyMonthHasTitleFrameRulesAndFooterOnly) {
    SheetApp t;
    t.load(3, "2512");
    BuildSheet(t.app);
    const auto& lines = t.lines();
    ASSERT_EQ(lines.size(), 3u + 18u + 5u + 1u);
    EXPECT_EQ(lines[0], "t   2   7   2 185 1234567890");
    EXPECT_EQ(lines[1], "p   2   7 185 368 2601Z     17.12.2026");
    EXPECT_EQ(lines[2], "c   2   7 100 270 Firma Testowa");
    EXPECT_EQ(lines[3], "G  10  10   0 370 /pozioma/");
    EXPECT_EQ(lines[7], "K  10  29   0 370 F0 D0 F0 Pink");
    EXPECT_EQ(lines[17], pl("P  13  17 332 367 Tryb wysyłki"));
    EXPECT_EQ(lines[20], "G  29  29   0 370 /pozioma/");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 21, lines.begin() + 26), kColumnRulesEmpty);
    // The footer is compared by its start only, since rfind at position 0 is a starts-with test.
    EXPECT_EQ(lines[26].rfind("c 554 558   0 370 Wydruk z programu ORV (KSeF.exe),", 0), 0u);
    EXPECT_TRUE(t.app.form.CBark.items.empty());
    EXPECT_EQ(t.app.form.CBark.itemIndex, -1);
    EXPECT_EQ(t.app.sheet.CurrentSheet, 0);
    EXPECT_TRUE(t.app.sheet.CellValues.empty());
}

TEST(BuildSheet, TitleCutsTheRegisterCodeAndFooterStaysShort) {
    SheetApp t;
    t.app.shell.RegisterCode = "2601ZZZ";
    t.app.config.CompanyName = std::string(300, 'N');
    BuildSheet(t.app);
    // The register code is cut to its first five characters, and the 300-character company name to
    // a 250-character line.
    EXPECT_EQ(t.lines()[1], "p   2   7 185 368 2601Z     17.12.2026");
    EXPECT_EQ(t.lines()[2].size(), 250u);
    for (const std::string& line : t.lines())
        EXPECT_LE(line.size(), 250u);
    EXPECT_NE(t.lines().back().find("tel."), std::string::npos); // the contact details fit
}

TEST(BuildSheet, FortyOneRecordsShowTheLastSheet) {
    SheetApp t;
    t.load(41);
    BuildSheet(t.app);
    EXPECT_EQ(t.app.sheet.CurrentSheet, 2);
    // Forty-one records make two sheets; the list holds padded sheet numbers, and the build picks
    // the last sheet at index 1.
    EXPECT_EQ(t.app.form.CBark.items, (std::vector<std::string>{"  1 ", "  2 "}));
    EXPECT_EQ(t.app.form.CBark.itemIndex, 1);
    ASSERT_EQ(t.lines().size(), 3u + 18u + 13u + 5u + 1u);
    // The record's thirteen lines follow the 21 title and heading lines. Entry 41 is the first row
    // of sheet 2, with its cells at 32..42 and its rule at 43. Tagged cells carry a sample after
    // the tag, while the record's own data goes to CellValues.
    const std::vector<std::string> row(t.lines().begin() + 21, t.lines().begin() + 34);
    const std::vector<std::string> expected = {
        "c  34  39   3  13 41",
        "t  32  36  17  88 .NrF41. 1/G04/2026",
        "P  38  42  17  88 .NIP41. 3330007771",
        "t  32  36  92 248 .Naz41. KWOR sp.z o. o.",
        "P  38  42  92 248 .NrK41. 3330007771-20260221-0F1E2D3C4B5A-21",
        "C  32  35 252 293 .DaW41. 21.02.2026",
        "c  37  42 252 293 .DaZ41. 21.02.2026",
        "P  32  35 297 327 .Net41. 9,35",
        "p  37  42 297 328 .VAT41. 2,15",
        "P  32  35 332 367 .TWF41. Online",
        "t  32  38 332 368 .LiV41. A",
        "p  37  42 332 368 .Bru41. 11,50",
        "L  43  43   0 370 /pozioma/",
    };
    EXPECT_EQ(row, expected);
    // With one row, the column rules reach down to that row's rule at 43 instead of stopping at
    // 30.
    EXPECT_EQ(t.lines()[34], "L  10  43  15  15 /pionowa/");

    const TInvoice r = makeRecord(41);
    // Each record gives eleven values in this order, keyed by tag and entry number.
    const std::vector<std::string> values = {"  NIP41 = " + r.partyId.str(),
                                             "  Naz41 = Dostawca 41",
                                             "  NrK41 = " + r.ksefNo.str(),
                                             "  NrF41 = FV/41/2026",
                                             "  DaW41 = 15.01.2026",
                                             "  DaZ41 = 15.01.2026",
                                             "  Net41 = 100,00",
                                             "  Bru41 = 123,00",
                                             "  VAT41 = 23,00",
                                             "  TWF41 = Online",
                                             "  LiV41 = A"};
    EXPECT_EQ(t.app.sheet.CellValues, values);
}

TEST(BuildSheet, EightyRecordsOnSheetTwoReachTheFrameBottom) {
    SheetApp t;
    t.load(80);
    t.app.sheet.CurrentSheet = 2;
    BuildSheet(t.app);
    // Entry 80 is the fortieth row of sheet 2: its cells start at 32 + 13 × 39 = 539, and its rule
    // lands on the frame bottom at 550.
    EXPECT_TRUE(t.hasLine("c 541 546   3  13 80"));
    EXPECT_TRUE(t.hasLine("t 539 543  17  88 .NrF80. 1/G04/2026"));
    EXPECT_TRUE(t.hasLine("L 550 550   0 370 /pozioma/"));
    EXPECT_TRUE(t.hasLine("L  10 550 330 330 /pionowa/"));
    EXPECT_FALSE(t.hasLine("c  34  39   3  13 40"));
    EXPECT_EQ(t.lines().size(), 3u + 18u + 40u * 13u + 5u + 1u);
    EXPECT_EQ(t.app.sheet.CellValues.size(), 440u);
}

TEST(BuildSheet, ChosenSheetBeyondTheLastShowsNoRows) {
    SheetApp t;
    t.load(10);
    t.app.sheet.CurrentSheet = 3;
    BuildSheet(t.app);
    // A chosen sheet past the last keeps its number but selects nothing in the list. It draws no
    // rows, so the line count equals the empty month's 27.
    EXPECT_EQ(t.app.form.CBark.itemIndex, -1);
    EXPECT_EQ(t.lines().size(), 27u);
    EXPECT_EQ(t.app.sheet.CurrentSheet, 3);
}

TEST(BuildSheet, MarkedBandOnlyForMarkedRecords) {
    SheetApp t;
    t.load(3);
    t.app.reg.Entries[0].mark = 1;
    t.app.reg.Entries[2].mark = 2; // only 1 is a mark
    BuildSheet(t.app);
    // Only the mark-1 record gets a band, spanning its row from 30 to 43 right after the title and
    // heading lines; the record with mark 2 gets none.
    EXPECT_EQ(t.lines()[21], pl("K  30  43   0 370 F0 F0 F0 Cień"));
    int bands = 0;
    for (const std::string& line : t.lines())
        bands += line.find(pl("Cień")) != std::string::npos;
    EXPECT_EQ(bands, 1);
}

TEST(BuildSheet, NipValueWithAndWithoutPrefix) {
    struct Case {
        uint8_t country;
        std::string partyId, value;
    } cases[] = {{10, "123456789", "DE123456789"},
                 {0, "123456789", "123456789"},
                 {28, "1234567890", "XI1234567890"},
                 {200, "123", "123"}}; // a damaged country byte gives no prefix
    // The country byte picks the two-letter prefix put before partyId; 0 and byte 200 give the
    // bare number.
    for (const Case& c : cases) {
        TInvoice r = makeRecord(1);
        r.country = c.country;
        r.partyId.set(c.partyId);
        EXPECT_EQ(TagValue(r, "NIP"), c.value);
    }
    TInvoice r = makeRecord(1);
    r.vatClass = 0;
    EXPECT_EQ(TagValue(r, "LiV"), "");
}

TEST(BuildSheet, FiltersTheWholeMonthKey) {
    SheetApp t;
    t.load(2, "2601");
    t.load(2, "2602");
    t.app.reg.Entries.push_back(makeRecord(9, "2601"));
    // A code beginning 2601 keeps only month 2601's records, in register order. So record 9 comes
    // third, and the 2602 records are dropped.
    t.app.shell.RegisterCode = "2601S";
    BuildSheet(t.app);
    ASSERT_EQ(t.app.sheet.SheetEntries.size(), 3u);
    EXPECT_EQ(t.app.sheet.SheetEntries[2].invoiceNo.str(), "FV/9/2026");

    // A three-character code matches no month: the month key is compared whole, not as a prefix.
    t.app.shell.RegisterCode = "260";
    t.app.sheet.CurrentSheet = 0;
    BuildSheet(t.app);
    EXPECT_TRUE(t.app.sheet.SheetEntries.empty());
}

TEST(BuildSheet, MonthAboveTheLimitShowsItsFirstRecordsAndSaysSo) {
    SheetApp t;
    t.load(1300);
    BuildSheet(t.app);
    // Of 1300 records, the first 1250 are kept. That gives 32 sheets of forty, the last starting
    // at entry 31 × 40 + 1 = 1241, and the history notes the cut.
    EXPECT_EQ(t.app.sheet.SheetEntries.size(), 1250u);
    EXPECT_EQ(t.app.sheet.CurrentSheet, 32);
    EXPECT_EQ(t.app.form.CBark.items.size(), 32u);
    EXPECT_TRUE(t.historyHas(pl("Miesiąc 2601 ma pozycji 1300, pokazano pierwsze 1250")));
    EXPECT_TRUE(t.hasLine("c  34  39   3  13 1241"));
}

TEST(BuildSheet, ListIsDisabledWhileBuildingAndGetsTheFocus) {
    SheetApp t;
    t.load(5);
    std::vector<bool> enabledAtPump;
    t.window.onPump = [&] { enabledAtPump.push_back(t.app.form.CBark.enabled); };
    BuildSheet(t.app);
    // The list is disabled at the first pump and enabled again by the second, then takes the
    // focus.
    EXPECT_EQ(enabledAtPump, (std::vector<bool>{false, true}));
    EXPECT_EQ(t.app.form.focus, "CBark");

    // During the start-up ticks the list is left alone.
    SheetApp early;
    // At tick count 3, the build pumps no messages at all.
    early.app.shell.TickCount = 3;
    early.window.onPump = [&] { FAIL() << "no messages during the start-up ticks"; };
    BuildSheet(early.app);
}

TEST(BuildSheet, BuildInsideTheMessagePumpLeavesOneSheet) {
    SheetApp t;
    t.load(5);
    bool inner = false;
    // A second build started from within the pump still leaves one sheet's lines and values: 5 ×
    // 13 row lines and 5 × 11 values, not twice as many.
    t.window.onPump = [&] {
        if (inner) return;
        inner = true;
        BuildSheet(t.app);
    };
    BuildSheet(t.app);
    EXPECT_EQ(t.lines().size(), 3u + 18u + 5u * 13u + 5u + 1u);
    EXPECT_EQ(t.app.sheet.CellValues.size(), 55u);
}

// The import's last step builds with its tag still set: the sheet it built
// reaches the image in the same build, not with a later paint message.
TEST(BuildSheet, PaintsAndEndsTheBusyState) {
    SheetApp t;
    t.load(2);
    t.app.shell.BusyTag = "xS";
    std::vector<std::string> painted;
    t.canvas.onDraw = [&] {
        const auto& op = t.canvas.ops.back();
        if (op.kind == test::RecordingCanvas::Op::Text) painted.push_back(op.text);
    };
    BuildSheet(t.app);
    // The paint runs within the build: the busy tag is cleared, and a record's text reached the
    // canvas.
    EXPECT_EQ(t.app.shell.BusyTag, "");
    EXPECT_NE(std::find(painted.begin(), painted.end(), "FV/2/2026"), painted.end());

    // Not painted twice when nothing held the painter.
    const size_t ops = t.canvas.ops.size();
    t.canvas.ops.clear();
    BuildSheet(t.app);
    // A second build with no busy tag draws exactly as many operations as the first, so each build
    // paints once.
    EXPECT_EQ(t.canvas.ops.size(), ops);
}

} // namespace
} // namespace ksef
