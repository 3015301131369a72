#include "sheet/sheet_painter.h"

#include <gtest/gtest.h>

#include "core/app.h"
#include "sheet/mark_button.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_fixture.h"
#include "text/cp1250.h"

namespace ksef {
namespace {

using Op = test::RecordingCanvas::Op;
using test::SheetApp;

struct PainterTest : ::testing::Test {
    SheetApp t;
    std::vector<Op> texts() const {
        std::vector<Op> out;
        for (const Op& op : t.canvas.ops)
            if (op.kind == Op::Text) out.push_back(op);
        return out;
    }
    const Op* text(const std::string& s) const {
        for (const Op& op : t.canvas.ops)
            if (op.kind == Op::Text && op.text == s) return &op;
        return nullptr;
    }
    bool hasFill(int x1, int y1, int x2, int y2, Colour c) const {
        for (const Op& op : t.canvas.ops)
            if (op.kind == Op::Fill && op.x1 == x1 && op.y1 == y1 && op.x2 == x2 && op.y2 == y2 &&
                op.colour == c)
                return true;
        return false;
    }
    bool hasLine(int x1, int y1, int x2, int y2, Colour c) const {
        for (const Op& op : t.canvas.ops)
            if (op.kind == Op::Line && op.x1 == x1 && op.y1 == y1 && op.x2 == x2 && op.y2 == y2 &&
                op.colour == c && op.width == 1)
                return true;
        return false;
    }
    void paintLines(std::vector<std::string> lines) {
        t.app.sheet.SheetLines = std::move(lines);
        PaintSheet(t.app);
    }
};

TEST(PixelMapping, CellGeometryAtScaleOne) {
    CellBox nrF = TextCellBox(32, 36, 17, 88, 1, 0, 560);
    EXPECT_EQ(nrF.top, 30);
    EXPECT_EQ(nrF.height, 7);
    EXPECT_EQ(nrF.left, 17);
    EXPECT_EQ(nrF.width, 71);
    CellBox lp = TextCellBox(17, 24, 2, 13, 1, 0, 560);
    EXPECT_EQ(lp.top, 14);
    EXPECT_EQ(lp.height, 12);
    EXPECT_EQ(lp.left, 2);
    EXPECT_EQ(lp.width, 11);
}

TEST(PixelMapping, HalvesGoToTheEvenNeighbour) {
    // 280 pixels for 560 units: half a pixel a unit.
    EXPECT_EQ(SheetToPixel(1, 0, 280), 0);
    EXPECT_EQ(SheetToPixel(3, 0, 280), 2);
    EXPECT_EQ(SheetToPixel(5, 0, 280), 2);
    EXPECT_EQ(SheetToPixel(7, 0, 280), 4);
    EXPECT_EQ(SheetToPixel(10, 1, 560), 9);
    EXPECT_EQ(SheetToPixel(370, 0, 1000), 661); // 660.71
    EXPECT_EQ(SheetToPixel(0, 0, 0), 0);
}

TEST(FitFont, GrowsFromTwentyAndShrinksToFit) {
    test::RecordingCanvas canvas; // width = characters x height / 2, height = font height
    struct Case {
        std::string text;
        int width, height;
        std::string font;
        int fitted;
    } cases[] = {
        {"1/G04/2026", 71, 7, "Arial CE", 7},     // the height limits
        {"1/G04/2026", 500, 100, "Arial CE", 39}, // at most 39
        {"1/G04/2026", 130, 100, "Arial CE", 26}, // the width limits, above 20
        {"abcd", 5, 100, "Arial CE", 2},          // 4 x 2 / 2 = 4 fits
        {"abcdefghij", 5, 100, "Small Fonts", 1}, // not even at 2: the raster font, at 1
        {"x", 10, 1, "Small Fonts", 1},
    };
    for (const Case& c : cases) {
        FittedFont fit = FitFont(canvas, "Arial CE", false, c.text, c.width, c.height);
        EXPECT_EQ(fit.name, c.font) << c.text << " " << c.width << "x" << c.height;
        EXPECT_EQ(fit.height, c.fitted) << c.text << " " << c.width << "x" << c.height;
        EXPECT_EQ(canvas.fontHeight, c.fitted);
        EXPECT_EQ(canvas.fontName, c.font);
    }
}

TEST_F(PainterTest, FrameAndRowsAtScaleOne) {
    t.load(1);
    BuildSheet(t.app);
    ASSERT_GE(t.canvas.ops.size(), 1u);
    EXPECT_EQ(t.canvas.ops[0].kind, Op::Fill); // the page first
    EXPECT_TRUE(hasFill(0, 0, 1950, 2800, kPageColour));
    EXPECT_TRUE(hasLine(0, 9, 370, 9, clBlack));            // frame top: 10 - minTop 1
    EXPECT_TRUE(hasLine(0, 550, 370, 550, clBlack));        // frame bottom
    EXPECT_TRUE(hasLine(0, 42, 370, 42, kLightRuleColour)); // rule under row 1 (T + 11 - 1)
    EXPECT_TRUE(hasFill(0, 9, 370, 28, 0xF0D0F0));          // pink heading band

    const Op* nrF = text("FV/1/2026");
    ASSERT_NE(nrF, nullptr);
    EXPECT_EQ(nrF->x1, 17);
    EXPECT_EQ(nrF->height, 7);
    EXPECT_EQ(nrF->y1, 30);
    EXPECT_TRUE(nrF->bold);
    EXPECT_EQ(nrF->background, clWhite);

    const Op* lp = text("L.p.");
    ASSERT_NE(lp, nullptr);
    // Centred in 2..13: width 4 x h / 2 with h fitted to 11 wide, 12 high.
    EXPECT_EQ(lp->height, 5);
    EXPECT_EQ(lp->x1, 2 + (11 - 10) / 2);
    EXPECT_EQ(lp->y1, 14 + (12 - 5) / 2);
    EXPECT_EQ(lp->background, 0xF0D0F0u); // on the pink band

    const Op* nip = text("1234567890");
    ASSERT_NE(nip, nullptr);
    EXPECT_EQ(nip->background, clWhite); // title texts on white above the band
}

TEST_F(PainterTest, PassesDrawFillsThenTextsThenRules) {
    t.load(3);
    BuildSheet(t.app);
    int phase = 0; // 0 fills, 1 texts, 2 rules
    for (const Op& op : t.canvas.ops) {
        int p = op.kind == Op::Fill ? 0 : op.kind == Op::Text ? 1 : op.kind == Op::Line ? 2 : phase;
        EXPECT_GE(p, phase);
        phase = p;
    }
    EXPECT_EQ(phase, 2);
}

TEST_F(PainterTest, TaggedCellsUseTheTagFontAndOthersTheTextFont) {
    t.load(1);
    BuildSheet(t.app);
    for (size_t i = 0, n = 0; i < t.canvas.ops.size(); ++i) {
        const Op& op = t.canvas.ops[i];
        if (op.kind != Op::Text) continue;
        const std::string& font = t.canvas.textFonts[n++];
        if (op.text == "FV/1/2026") {
            EXPECT_EQ(font, "Arial Black CE");
        }
        if (op.text == "Nr faktury") {
            EXPECT_EQ(font, "Arial CE");
        }
    }
}

TEST_F(PainterTest, MarkedBandLiesUnderItsTexts) {
    t.load(2);
    t.app.reg.Entries[0].mark = 1;
    BuildSheet(t.app);
    EXPECT_TRUE(hasFill(0, 29, 370, 42, 0xF0F0F0));
    EXPECT_EQ(t.app.sheet.MarkedBandTop, 29);
    EXPECT_EQ(t.app.sheet.MarkedBandBottom, 42);
    ASSERT_NE(text("FV/1/2026"), nullptr);
    EXPECT_EQ(text("FV/1/2026")->background, 0xF0F0F0u);
    EXPECT_EQ(text("Dostawca 1")->background, 0xF0F0F0u);
    EXPECT_EQ(text("FV/2/2026")->background, clWhite);
}

TEST_F(PainterTest, TwoMarkedRowsRememberTheLowerBand) {
    t.load(5);
    t.app.reg.Entries[1].mark = 1;
    t.app.reg.Entries[3].mark = 1;
    BuildSheet(t.app);
    // Row 4: T = 71, band from 69 to 82, less minTop 1.
    EXPECT_EQ(t.app.sheet.MarkedBandTop, 68);
    EXPECT_EQ(t.app.sheet.MarkedBandBottom, 81);
}

TEST_F(PainterTest, EntryNumberOnTheDocumentBoxGrey) {
    paintLines({"t   2   7   0 185 x", "K  32  41   3  13 D0 C0 D0 Gray", "c  34  39   3  13 1"});
    EXPECT_TRUE(hasFill(3, 31, 13, 40, 0xD0C0D0));
    ASSERT_NE(text("1"), nullptr);
    EXPECT_EQ(text("1")->background, 0xD0C0D0u);
}

TEST_F(PainterTest, EmptyCellsAndTheZeroCell) {
    paintLines({"t   2   7   2 185 x", "q  32  36  17  88 ", "t  32  36  92 248    ",
                "q  40  44  17  88 .Bru9. 5,00", "q  50  54  17  88 .Bru9"});
    // With no cell values the tagged q cell shows its sample; a text without a
    // second dot is shown as it is.
    EXPECT_NE(text("0"), nullptr);
    EXPECT_NE(text("5,00"), nullptr);
    EXPECT_NE(text(".Bru9"), nullptr);
    EXPECT_EQ(texts().size(), 4u);

    t.canvas.ops.clear();
    t.app.sheet.CellValues = {"  Net9 = 1,00"};
    PaintSheet(t.app);
    // A key without a value: blank, and "0" for the q kind.
    EXPECT_EQ(texts().size(), 4u);
    ASSERT_EQ(texts()[2].text, "0");
}

TEST_F(PainterTest, TooWideTextFallsBackToSmallFonts) {
    paintLines({"T   0   9   0  10 " + std::string(60, 'w')});
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(t.canvas.textFonts[0], "Small Fonts");
    EXPECT_EQ(texts()[0].height, 1);
}

TEST_F(PainterTest, AlignmentOfTheTextKinds) {
    // At scale 1 with minTop 0: cells 0..10 across, 40 high; text "ab" at
    // height 10 (width 10 fits 10) would be too wide at 11.
    paintLines({"T   0  24   0  20 ab", "P  30  54   0  20 ab", "C  60  84   0  20 ab",
                "X  90  99   0  20 never"});
    ASSERT_EQ(texts().size(), 3u);
    const int w = texts()[0].height; // two characters of half the height
    EXPECT_EQ(texts()[0].x1, 0);
    EXPECT_EQ(texts()[1].x1, 20 - w);
    EXPECT_EQ(texts()[2].x1, (20 - w) / 2);
    EXPECT_FALSE(texts()[0].bold);
}

TEST_F(PainterTest, FontLineReplacesTheFontsForTheRestOfThePaint) {
    paintLines({"t   2   7   2 185 before", "F Tahoma Courier", "t  12  17   2 185 after",
                "t  22  27   2 185 .NrF1. tagged"});
    ASSERT_EQ(t.canvas.textFonts.size(), 3u);
    EXPECT_EQ(t.canvas.textFonts[1], "Tahoma");
    EXPECT_EQ(t.canvas.textFonts[2], "Courier");
    // The F line of the pass before applies to texts above it.
    EXPECT_EQ(t.canvas.textFonts[0], "Tahoma");
    EXPECT_EQ(t.app.sheet.TextFontName, "Tahoma");
}

// On a large sheet the button sits two thirds across the name column,
// centred over its two heading lines.
TEST_F(PainterTest, ZaznaczButtonSitsOverTheNameHeadings) {
    t.load(1);
    t.app.shell.SheetPixelHeight = 1400;
    BuildSheet(t.app);
    CellBox name = TextCellBox(13, 18, 92, 248, 1, 0, 1400);
    CellBox ksef = TextCellBox(22, 27, 92, 248, 1, 0, 1400);
    const Control& b = t.app.form.BBzaz;
    EXPECT_EQ(b.width, 90);
    EXPECT_EQ(b.height, 24);
    EXPECT_EQ(b.left, ksef.left + (ksef.width - b.width) * 2 / 3);
    EXPECT_EQ(b.top, name.top + (ksef.top + ksef.height - name.top - b.height) / 2);
}

// The sheet is as high as the screen allows; the button is not: on the sheet
// of a laptop at 150 % it covered "Nazwa sprzedawcy" and cut "Nr KSeF".
TEST_F(PainterTest, ZaznaczButtonCoversNoHeadingTextAtAnySize) {
    t.load(1);
    for (int height : {300, 500, 560, 620, 700, 770, 870, 985, 1100, 1400}) {
        t.app.shell.SheetPixelHeight = int16_t(height);
        t.canvas.ops.clear();
        BuildSheet(t.app);
        const Control& b = t.app.form.BBzaz;
        const PixelBox button{b.left, b.top, b.width, b.height};
        EXPECT_GT(b.width, 20) << height;
        EXPECT_GE(b.left, SheetToPixel(90, 0, height)) << height;
        EXPECT_LE(button.right(), SheetToPixel(250, 0, height)) << height;
        for (const char* heading : {"Nazwa sprzedawcy", "Nr KSeF"}) {
            const Op* op = text(heading);
            ASSERT_NE(op, nullptr) << heading;
            const int width = int(op->text.size()) * op->height * t.canvas.widthPercent / 100;
            const bool covered = button.left < op->x1 + width && op->x1 < button.right() &&
                                 button.top < op->y1 + op->height && op->y1 < button.bottom();
            EXPECT_FALSE(covered) << heading << " at " << height << ": button " << b.left << ".."
                                  << button.right() << ", text " << op->x1 << ".."
                                  << op->x1 + width;
        }
    }
}

TEST_F(PainterTest, NothingWhileAnotherOperationIsBusy) {
    t.load(1);
    BuildSheet(t.app);
    t.canvas.ops.clear();
    t.app.shell.BusyTag = "xS";
    PaintSheet(t.app);
    EXPECT_TRUE(t.canvas.ops.empty());
    EXPECT_EQ(t.app.shell.BusyTag, "xS");
}

TEST_F(PainterTest, BusyTagShowsDuringThePaint) {
    struct Watching : test::RecordingCanvas {
        std::string* tag = nullptr;
        std::string seen;
        void fillRect(int x1, int y1, int x2, int y2, Colour c) override {
            seen = *tag;
            RecordingCanvas::fillRect(x1, y1, x2, y2, c);
        }
    };
    SheetApp s;
    Watching canvas;
    App app{Ports{s.window, s.clipboard, s.shell, s.printer, canvas, s.clock}};
    canvas.tag = &app.shell.BusyTag;
    app.shell.SheetPixelHeight = 560;
    PaintSheet(app);
    EXPECT_EQ(canvas.seen, "xG");
    EXPECT_EQ(app.shell.BusyTag, "");
}

TEST_F(PainterTest, RepaintsDrawTheSameAsTheFirstPaint) {
    t.load(40);
    t.app.reg.Entries[3].mark = 1;
    t.app.shell.SheetPixelHeight = 1000;
    BuildSheet(t.app);
    const std::vector<Op> first = t.canvas.ops;
    t.canvas.ops.clear();
    t.app.sheet.fitCache.clear();
    PaintSheet(t.app); // searched afresh
    ASSERT_EQ(t.canvas.ops.size(), first.size());
    t.canvas.ops.clear();
    PaintSheet(t.app); // from the remembered fits
    ASSERT_EQ(t.canvas.ops.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(t.canvas.ops[i].text, first[i].text);
        EXPECT_EQ(t.canvas.ops[i].height, first[i].height);
        EXPECT_EQ(t.canvas.ops[i].x1, first[i].x1);
        EXPECT_EQ(t.canvas.ops[i].y1, first[i].y1);
    }
}

// The image needs to hold only what the view A2 shows and what a paint at
// SheetPixelHeight reaches, never more than A4.
TEST_F(PainterTest, ImageExtentIsTheViewOrTheSheetWhicheverIsLarger) {
    struct Case {
        int viewWidth, viewHeight, sheetPixelHeight, width, height;
    } cases[] = {
        {144, 249, 0, 144, 249},      // before the layout: the view alone
        {662, 1001, 1000, 662, 1001}, // laid out: the sheet fills the view
        {662, 1001, 1100, 728, 1101}, // a sheet larger than its view
        {900, 1200, 500, 900, 1200},  // a view larger than the sheet
        {100, 100, 3000, 1950, 2800}, // never beyond A4
        {0, 0, 0, 1, 1},              // never empty
    };
    for (const Case& c : cases) {
        t.app.form.A2.width = c.viewWidth;
        t.app.form.A2.height = c.viewHeight;
        t.app.shell.SheetPixelHeight = int16_t(c.sheetPixelHeight);
        EXPECT_EQ(SheetImageExtent(t.app), (PixelSize{c.width, c.height}))
            << c.viewWidth << "x" << c.viewHeight << " at " << c.sheetPixelHeight;
    }
}

TEST_F(PainterTest, EmptyLineListPaintsThePageOnly) {
    PaintSheet(t.app);
    ASSERT_EQ(t.canvas.ops.size(), 1u);
    EXPECT_TRUE(hasFill(0, 0, 1950, 2800, kPageColour));
}

} // namespace
} // namespace ksef
