#include "print/print_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app.h"
#include "print/page_geometry.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_fixture.h"
#include "text/cp1250.h"

namespace ksef {
namespace {

using Op = test::RecordingCanvas::Op;
using test::SheetApp;

constexpr double kB = 1.0 / 10.1598;

TEST(PageGeometry, LadderOffsetsAndPen) {
    struct Case {
        int width, height, maxX;
        int stage, m;
        double s;
        int top, left, pw;
    } cases[] = {
        {2480, 3508, 370, 2, 6, 5.905628063544558, 96, 286, 2},
        {595, 842, 370, 1, 3, 1.4764070158861395, 3, 40, 1},
        {4960, 7016, 370, 3, 6, 11.811256127089116, 196, 581, 2},
        // The built-in PDF file's page: A4 less 5 mm margins at 1200 dpi.
        {9451, 13567, 370, 4, 4, 240 * kB, 164, 702, 3},
        // Nothing measured: the content's right edge is 0, so left is W.
        {2480, 3508, 0, 2, 6, 60 * kB, 96, 2471, 2},
    };
    for (const Case& c : cases) {
        const auto g = PlaceSheetOnPage(c.width, c.height, c.maxX);
        ASSERT_TRUE(g) << c.height;
        EXPECT_EQ(g->W, c.width - 9);
        EXPECT_EQ(g->H, c.height - 9);
        EXPECT_EQ(g->stage, c.stage) << c.height;
        EXPECT_EQ(g->m, c.m) << c.height;
        EXPECT_DOUBLE_EQ(g->s, c.s) << c.height;
        EXPECT_EQ(g->top, c.top) << c.height;
        EXPECT_EQ(g->left, c.left) << c.height;
        EXPECT_EQ(g->pw, c.pw) << c.height;
    }
}

// The tallest pages the last stage serves, beyond 16-bit coordinates: the
// figures stay the ladder's. On A3 the computed top is negative (-5): 0, and
// the sheet still ends above the paper's bottom.
TEST(PageGeometry, EndsOfTheLadder) {
    struct Case {
        const char* paper;
        int width, height;
        int m;
        int top, left, pw;
    } cases[] = {
        {"A4 at 2880 dpi", 23811, 33676, 5, 297, 1951, 7},
        {"Legal at 2400 dpi", 20400, 33600, 5, 259, -1460, 7},
        {"A3 at 2400 dpi", 28063, 39685, 6, 0, 1833, 8},
    };
    for (const Case& c : cases) {
        const auto g = PlaceSheetOnPage(c.width, c.height, 370);
        ASSERT_TRUE(g) << c.paper;
        EXPECT_EQ(g->stage, 5) << c.paper;
        EXPECT_EQ(g->m, c.m) << c.paper;
        EXPECT_DOUBLE_EQ(g->s, 5 * 24 * c.m * kB) << c.paper;
        EXPECT_EQ(g->top, c.top) << c.paper;
        EXPECT_EQ(g->left, c.left) << c.paper;
        EXPECT_EQ(g->pw, c.pw) << c.paper;
        EXPECT_EQ(g->pageScale, 1.0) << c.paper;
        EXPECT_LE(RoundHalfEven(558 * g->s) + g->top, g->H) << c.paper;
    }
}

// A page between two rungs (720 dpi), or in the part of a band too short for
// the sheet (360 dpi, where the centred top would be negative and the last
// rows would fall off the paper), is drawn at the top of the largest band
// below it and scaled up to the device.
TEST(PageGeometry, PagesNoRungServesAreDrawnAtALowerResolution) {
    struct Case {
        const char* page;
        int width, height;
        int stage, m;
    } cases[] = {
        {"A4 less 5 mm at 720 dpi", 5670, 8140, 3, 6},
        {"A4 less 5 mm at 360 dpi", 2835, 4070, 2, 6},
        {"A4 at 360 dpi", 2976, 4209, 2, 6},
        {"1403 high", 2480, 1403, 1, 4},
        {"8419 high", 2480, 8419, 3, 6},
    };
    for (const Case& c : cases) {
        const auto g = PlaceSheetOnPage(c.width, c.height, 370);
        ASSERT_TRUE(g) << c.page;
        EXPECT_EQ(g->stage, c.stage) << c.page;
        EXPECT_EQ(g->m, c.m) << c.page;
        const int k = c.stage == 1 ? 1 : c.stage == 2 ? 2 : c.stage == 3 ? 4 : 12;
        const double step = k * kB;
        EXPECT_DOUBLE_EQ(g->s, 5 * c.m * step) << c.page;
        EXPECT_LT(2476 * c.m * step, g->H) << c.page;
        EXPECT_LT(g->H, 2984 * c.m * step) << c.page;
        EXPECT_GE(g->H + 1, 2984 * c.m * step) << c.page << ": the top of the band";
        EXPECT_GT(g->pageScale, 1.0) << c.page;
        EXPECT_NEAR((g->H + 9) * g->pageScale, c.height, 1e-6) << c.page;
        EXPECT_LE((g->W + 9) * g->pageScale, c.width) << c.page;
        EXPECT_GT((g->W + 10) * g->pageScale, c.width) << c.page;
        EXPECT_GT(g->top, 0) << c.page;
        EXPECT_LE(RoundHalfEven(558 * g->s) + g->top, g->H) << c.page << ": the whole sheet";
        EXPECT_EQ(g->left, RoundHalfEven(g->W - 370 * g->s)) << c.page;
        EXPECT_EQ(g->pw, RoundHalfEven(g->s / 10) + 1) << c.page;
    }
    // 720 dpi in full: the figures of 120 b on a page 4915 x 7057.
    const auto g = PlaceSheetOnPage(5670, 8140, 370);
    EXPECT_EQ(g->H, 7048);
    EXPECT_EQ(g->W, 4906);
    EXPECT_EQ(g->top, 217);
    EXPECT_EQ(g->left, 536);
    EXPECT_EQ(g->pw, 2);
}

TEST(PageGeometry, PagesBelowTheLowestRungFitNoScale) {
    for (int height : {250, 200, 9, 0})
        EXPECT_FALSE(PlaceSheetOnPage(2480, height, 370)) << height;
}

TEST(PageGeometry, RoundingTakesHalvesToTheEvenNeighbour) {
    struct Case {
        double v;
        int rounded;
    } cases[] = {{0.5, 0},    {1.5, 2},  {2.5, 2},   {2.4999, 2},
                 {2.5001, 3}, {-0.5, 0}, {-1.5, -2}, {-2.6, -3}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfEven(c.v), c.rounded) << c.v;
}

// A page of A4 at 300 dpi, 2480 x 3508 pixels: s = 60 b, top 96, left 286, pw 2.
struct PagePrint : ::testing::Test {
    SheetApp t;
    test::RecordingCanvas& page = t.printer.page;

    PageAnswer print(std::vector<std::string> lines, FontSearch search = FontSearch::Fast) {
        t.app.sheet.SheetLines = std::move(lines);
        return RenderSheetPage(t.app, search);
    }
    std::vector<Op> of(Op::Kind kind) const {
        std::vector<Op> out;
        for (const Op& op : page.ops)
            if (op.kind == kind) out.push_back(op);
        return out;
    }
    const Op* text(const std::string& s) const {
        for (const Op& op : page.ops)
            if (op.kind == Op::Text && op.text == s) return &op;
        return nullptr;
    }
};

const std::string kFrameTop = "G  10  10   0 370 /pozioma/";
const std::string kFrameLeft = "G  10 551   0   0 /pionowa/";
const std::string kPinkBand = "K  10  29   0 370 F0 D0 F0 Pink";
const std::string kBlackRule = "L  20  20  15 370 /pozioma/";
const std::string kInvoiceHeading = "t  13  18  17  88 Nr faktury";

TEST_F(PagePrint, FillBandRuleAndHeadingOfTheA4Page) {
    EXPECT_EQ(print({kFrameTop, kFrameLeft, kPinkBand, kBlackRule, kInvoiceHeading}),
              PageAnswer::Finished);

    const std::vector<Op> rects = of(Op::Rect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].x1, 286);
    EXPECT_EQ(rects[0].y1, 155);
    EXPECT_EQ(rects[0].x2, 2471);
    EXPECT_EQ(rects[0].y2, 267);
    EXPECT_EQ(rects[0].colour, 0xF0D0F0u);
    EXPECT_EQ(rects[0].width, 2) << "outlined with the page's pen";

    const std::vector<Op> lines = of(Op::Line);
    ASSERT_EQ(lines.size(), 15u);
    for (int i = 0; i < 7; ++i) {
        const Op& top = lines[size_t(i)];
        EXPECT_EQ(top.y1, 157 + 2 * i);
        EXPECT_EQ(top.y2, 157 + 2 * i);
        EXPECT_EQ(top.x1, 286);
        EXPECT_EQ(top.x2, 2471);
        EXPECT_EQ(top.colour, kGreyRuleColour);
        EXPECT_EQ(top.width, 2);
        const Op& left = lines[size_t(7 + i)];
        EXPECT_EQ(left.x1, 288 + 2 * i);
        EXPECT_EQ(left.x2, 288 + 2 * i);
        EXPECT_EQ(left.y1, 155);
        EXPECT_EQ(left.y2, 3350);
        EXPECT_EQ(left.colour, kGreyRuleColour);
    }
    const Op& rule = lines[14];
    EXPECT_EQ(rule.x1, 375);
    EXPECT_EQ(rule.y1, 214);
    EXPECT_EQ(rule.x2, 2471);
    EXPECT_EQ(rule.y2, 214);
    EXPECT_EQ(rule.colour, clBlack) << "rules of kind L are black on paper";
    EXPECT_EQ(rule.width, 2);

    // Y1 77, Hb 48, Yb 68, X1 100, Wb 420: the largest height strictly inside
    // the box is 47 (the fake's text is as high as its font).
    const Op* heading = text("Nr faktury");
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->bold);
    EXPECT_EQ(heading->height, 47);
    EXPECT_EQ(heading->x1, 386) << "left-aligned";
    EXPECT_EQ(heading->y1, 164 + (48 - 47) / 2);
    EXPECT_EQ(heading->background, 0xF0D0F0u) << "(386, 164) lies inside the pink band";
    EXPECT_EQ(page.textFonts[0], "Arial CE");
}

// A4 at 360 dpi: the ladder's rung would put the sheet's top above the paper
// and its bottom below; drawn at a lower resolution and scaled, the frame's
// top and bottom rules both lie on the paper.
TEST_F(PagePrint, FrameStaysOnThePaperAt360Dpi) {
    t.printer.width = 2976;
    t.printer.height = 4209;
    const std::string frameBottom = "G 551 551   0 370 /pozioma/";
    EXPECT_EQ(print({kFrameTop, kFrameLeft, frameBottom}), PageAnswer::Finished);
    EXPECT_GT(page.scale, 1.0);
    const std::vector<Op> lines = of(Op::Line);
    ASSERT_EQ(lines.size(), 21u);
    for (const Op& line : lines) {
        for (int y : {line.y1, line.y2}) {
            EXPECT_GE(y, 0);
            EXPECT_LE(y * page.scale, 4209);
        }
        for (int x : {line.x1, line.x2}) {
            EXPECT_GE(x, 0);
            EXPECT_LE(x * page.scale, 2976);
        }
    }
    EXPECT_GT(lines[0].y1, 0) << "the top rule's first stroke";
    EXPECT_LT(lines[20].y1 * page.scale, 4209 - 9) << "the bottom rule's last stroke";

    // A page a rung serves is drawn at the device's own resolution.
    t.printer.width = 2480;
    t.printer.height = 3508;
    print({kFrameTop});
    EXPECT_EQ(page.scale, 1.0);
}

TEST_F(PagePrint, FillsThenTextsThenRules) {
    print({kBlackRule, kInvoiceHeading, kPinkBand});
    ASSERT_EQ(page.ops.size(), 3u);
    EXPECT_EQ(page.ops[0].kind, Op::Rect);
    EXPECT_EQ(page.ops[1].kind, Op::Text);
    EXPECT_EQ(page.ops[2].kind, Op::Line);
}

TEST_F(PagePrint, TextCells) {
    t.app.sheet.CellValues = {"  NrF1 = FV/1/2026", "  Bru1 = "};
    struct Case {
        std::string line;
        std::string shown; // empty: nothing drawn
        std::string font = "Arial CE";
    } cases[] = {
        {"T  10  12  20 100 two units high", ""},
        {"T  10  20  20  22 two units wide", ""},
        {"T  10  13  20 100 three by three", "three by three"},
        {"q  32  36 330 368 ", "0"},
        {"q  32  36 330 368 .Bru1. 11,50", "0", "Arial Black CE"},
        {"q  32  36 330 368 .Bru9. 11,50", "0", "Arial Black CE"},
        {"t  32  36  17  88 ", ""},
        {"t  32  36  17  88 .Bru1. 11,50", ""},
        {"P  32  36  17  88 .NrF1. 1/G04/2026", "FV/1/2026", "Arial Black CE"},
        {"P  32  36  17  88 .bez kropki", ".bez kropki", "Arial Black CE"},
        {"C  32  36  17  88    spacje", "spacje"},
        {"F  Courier Courier", ""}, // font lines change nothing on paper
        {"X  32  36  17  88 unknown kind", ""},
    };
    for (const Case& c : cases) {
        page.ops.clear();
        page.textFonts.clear();
        // A frame line sets maxX to 370, as on every built sheet.
        EXPECT_EQ(print({kFrameTop, "F  Courier Courier", c.line}), PageAnswer::Finished);
        const std::vector<Op> texts = of(Op::Text);
        if (c.shown.empty()) {
            EXPECT_TRUE(texts.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << c.line;
        EXPECT_EQ(texts[0].text, c.shown) << c.line;
        EXPECT_EQ(page.textFonts[0], c.font) << c.line;
    }
}

TEST_F(PagePrint, SampleTextsWithoutCellValues) {
    print({kFrameTop, "P  32  36  17  88 .NrF1.   1/G04/2026"});
    ASSERT_EQ(of(Op::Text).size(), 1u);
    EXPECT_EQ(of(Op::Text)[0].text, "1/G04/2026");
}

TEST_F(PagePrint, AlignmentInTheBox) {
    // Box of "x 17 88": X1 100, Wb 420; the fake's text is half as wide as high.
    print(
        {kFrameTop, "T  13  18  17  88 abcd", "C  13  18  17  88 abcd", "P  13  18  17  88 abcd"});
    const std::vector<Op> texts = of(Op::Text);
    ASSERT_EQ(texts.size(), 3u);
    const int tw = 4 * texts[0].height / 2;
    EXPECT_EQ(texts[0].x1, 286 + 100);
    EXPECT_EQ(texts[1].x1, 286 + 100 + (420 - tw) / 2);
    EXPECT_EQ(texts[2].x1, 286 + 100 + 420 - tw);
}

TEST_F(PagePrint, BackgroundNeedsThePointStrictlyInsideAFill) {
    const std::string band = pl("K  30  43   0 370 F0 F0 F0 Cień");
    const std::string box = "K  30  43   0  40 D0 C0 D0";
    print({kFrameTop, band, box, "T  32  36   0  40 abc", "P  32  36   0 200 abc",
           "P  32  36   0  40 abc"});
    const std::vector<Op> texts = of(Op::Text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].x1, 286) << "on the left edge of both fills";
    EXPECT_EQ(texts[0].background, clWhite);
    EXPECT_EQ(texts[1].background, 0xF0F0F0u) << "inside the band only";
    EXPECT_EQ(texts[2].background, 0xD0C0D0u) << "inside both: the later fill wins";
}

TEST_F(PagePrint, BeyondTwoHundredFillsAllAreDrawnTheFirst200Remembered) {
    std::vector<std::string> lines{kFrameTop};
    // Fills 1 to 205 from x 0 to x i, each in the colour $000i: a text at x
    // lies strictly inside the fills that reach beyond it.
    for (int i = 1; i <= 205; ++i) {
        std::string colour = NumberText(i);
        colour.insert(0, 6 - colour.size(), '0');
        lines.push_back("K  30  43   0 " + padLeft(NumberText(i), 3) + " " + colour);
    }
    lines.push_back("T  32  36 150 160 in fill 200");
    lines.push_back("T  32  36 203 213 in fill 205");
    print(lines);
    EXPECT_EQ(of(Op::Rect).size(), 205u);
    const Op* remembered = text("in fill 200");
    const Op* beyond = text("in fill 205");
    ASSERT_NE(remembered, nullptr);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(remembered->background, 0x000200u) << "the last fill remembered";
    EXPECT_EQ(beyond->background, clWhite) << "inside fills 204 and 205 only";
}

TEST_F(PagePrint, NoPositiveHeightFitsTheTextIsSkipped) {
    t.printer.width = 595; // s = 1.476: the box "0 3" is 4 pixels wide
    t.printer.height = 842;
    page.widthPercent = 500;
    print({kFrameTop, "T  10  13   0   3 WWWW", "T  10  20   0 100 fits"});
    const std::vector<Op> texts = of(Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "fits");
}

TEST_F(PagePrint, SheetWithNoLinesIsFinishedBlank) {
    EXPECT_EQ(print({}), PageAnswer::Finished);
    EXPECT_TRUE(page.ops.empty());
}

TEST_F(PagePrint, NoScaleDrawsNothing) {
    for (int height : {250, 200}) {
        t.printer.height = height;
        EXPECT_EQ(print({kFrameTop, kPinkBand, kInvoiceHeading}), PageAnswer::NoScale) << height;
        EXPECT_TRUE(page.ops.empty()) << height;
    }
}

TEST_F(PagePrint, HiddenStopButtonStopsThePage) {
    const std::vector<std::string> lines{kPinkBand, kInvoiceHeading, kFrameTop, kBlackRule};
    t.app.form.BBzat.visible = false;
    EXPECT_EQ(print(lines), PageAnswer::Stopped);
    EXPECT_TRUE(page.ops.empty());

    // Hidden by a drawing call: the next line's test stops the page.
    t.app.form.BBzat.visible = true;
    page.onDraw = [&] {
        if (page.ops.size() == 2) t.app.form.BBzat.visible = false;
    };
    EXPECT_EQ(print(lines), PageAnswer::Stopped);
    EXPECT_EQ(page.ops.size(), 2u) << "the fill and the heading, no rule";
}

TEST_F(PagePrint, StopAfterTheLastLineOfAPass) {
    // Hidden while the last line of the last pass is drawn: the test after
    // the pass answers.
    t.app.form.BBzat.visible = true;
    page.onDraw = [&] {
        if (page.ops.size() == 8) t.app.form.BBzat.visible = false;
    };
    EXPECT_EQ(print({kPinkBand, kBlackRule, kFrameTop}), PageAnswer::Stopped);
    EXPECT_EQ(page.ops.size(), 9u);
}

// The fast font search finds what the step search finds, on whole built sheets
// at the page sizes of 150, 300, 600 and 1200 dpi and on single boxes.
TEST(FontSearch, FastFindsWhatTheStepSearchFinds) {
    for (int dpi : {150, 300, 600, 1200}) {
        SheetApp t;
        t.load(40);
        t.app.reg.Entries[0].partyName.set(pl("Hurtownia Materiałów Budowlanych i Ogrodniczych"));
        t.app.reg.Entries[1].mark = 1;
        BuildSheet(t.app);
        const int width = 8268 * dpi / 1000, height = 11693 * dpi / 1000;
        test::RecordingCanvas step, fast;
        ASSERT_EQ(RenderSheetPage(t.app, step, width, height, FontSearch::Step),
                  PageAnswer::Finished)
            << dpi;
        ASSERT_EQ(RenderSheetPage(t.app, fast, width, height, FontSearch::Fast),
                  PageAnswer::Finished);
        ASSERT_EQ(fast.ops.size(), step.ops.size()) << dpi;
        for (size_t i = 0; i < step.ops.size(); ++i) {
            const Op &a = step.ops[i], &b = fast.ops[i];
            EXPECT_TRUE(a.kind == b.kind && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 &&
                        a.y2 == b.y2 && a.text == b.text && a.height == b.height &&
                        a.background == b.background)
                << dpi << " dpi, call " << i << " " << a.text;
        }
        EXPECT_LT(fast.measures * 3, step.measures) << dpi;
    }
}

// Metrics that grow by steps and not in proportion to the height, as hinted
// faces do.
struct SteppedCanvas : test::RecordingCanvas {
    int textWidth(const std::string& text) override {
        ++measures;
        return int(text.size()) * (fontHeight * 3 / 5 + fontHeight / 7 * 2);
    }
    int textHeight(const std::string&) override { return fontHeight + fontHeight / 9; }
};

TEST(FontSearch, SingleBoxesFromTinyToHuge) {
    const std::string texts[] = {"x", "Nr faktury", std::string(60, 'W')};
    for (int percent : {20, 55, 130}) {
        for (int boxHeight : {-3, 0, 1, 2, 9, 40, 51, 52, 57, 61, 200, 1500}) {
            for (int boxWidth : {0, 1, 7, 30, 100, 420, 2000, 30000}) {
                for (const std::string& text : texts) {
                    test::RecordingCanvas a, b;
                    a.widthPercent = b.widthPercent = percent;
                    const PrintFontFit step = FitPrintFont(a, "Arial CE", false, text, boxWidth,
                                                           boxHeight, FontSearch::Step);
                    const PrintFontFit fast = FitPrintFont(b, "Arial CE", false, text, boxWidth,
                                                           boxHeight, FontSearch::Fast);
                    EXPECT_EQ(fast.height, step.height)
                        << percent << "% " << boxWidth << "x" << boxHeight << " " << text;
                    EXPECT_EQ(fast.textWidth, step.textWidth);
                    EXPECT_EQ(b.fontHeight, a.fontHeight) << "the canvas is left at the height";
                    SteppedCanvas c, d;
                    EXPECT_EQ(FitPrintFont(d, "Arial CE", true, text, boxWidth, boxHeight,
                                           FontSearch::Fast)
                                  .height,
                              FitPrintFont(c, "Arial CE", true, text, boxWidth, boxHeight,
                                           FontSearch::Step)
                                  .height)
                        << boxWidth << "x" << boxHeight << " " << text;
                }
            }
        }
    }
}

} // namespace
} // namespace ksef
