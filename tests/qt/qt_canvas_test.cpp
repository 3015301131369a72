/*
 * Checks the Qt canvas, the sheet image and the font mapping by reading real QImage pixels after
 * drawing. Canvas tests draw into an RGB32 image, end the canvas's painter, then compare pixels
 * with literal RGB values or with toQColor of the Colour drawn. Text tests tie the measured width
 * and height to the painted background box, and to what QPainter::drawText gives with the same
 * cellFont. SheetImage tests read the ratio and extent through lambdas over local variables, so
 * changing those variables between finished() calls acts as a resized or moved view.
 */
#include "qt/qt_canvas.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QtMath>
#include <gtest/gtest.h>

#include "qt/fonts.h"
#include "qt/qt_text.h"
#include "qt/sheet_image.h"
#include "text/cp1250.h"

namespace ksef {
namespace {

constexpr Colour kPaper = clWhite;
constexpr Colour kInk = 0x00AA55; // $BBGGRR: red 0x55, green 0xAA, blue 0x00

class QtCanvasTest : public ::testing::Test {
  protected:
    QtCanvasTest() : image(60, 40, QImage::Format_RGB32) { image.fill(Qt::white); }

    // Reads a pixel after ending the canvas's painter.
    QColor at(int x, int y) {
        // Ending the painter makes everything drawn so far land in the image. at() is called many
        // times in a row, so ending with nothing drawn since the last end has to be harmless.
        canvas.end();
        return image.pixelColor(x, y);
    }
    // An exact colour match: any blending or antialiasing at an edge would count as not inked, so
    // fills and one-pixel lines must hit whole pixels.
    bool inked(int x, int y) { return at(x, y) == toQColor(kInk); }

    // The image must stay declared before the canvas: members are built in declaration order, and
    // the canvas is built on the image.
    QImage image;
    QtCanvas canvas{image};
};

TEST_F(QtCanvasTest, ColoursAreWindowsValues) {
    // A fill whose corners are the same point covers exactly that one pixel, because both corners
    // are included.
    canvas.fillRect(0, 0, 0, 0, clRed);
    canvas.fillRect(1, 0, 1, 0, BaseColour);
    EXPECT_EQ(at(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(at(1, 0), QColor(0xE7, 0xED, 0xF0));
}

TEST_F(QtCanvasTest, FillIncludesBothCornersInEitherOrder) {
    canvas.fillRect(2, 3, 5, 7, kInk);
    // The corners come reversed, so the fill covers x 10..20 and y 12..17; the cases probe each
    // edge and the pixel just beyond it.
    canvas.fillRect(20, 17, 10, 12, kInk);
    struct Case {
        int x, y;
        bool expected;
    } cases[] = {{2, 3, true},   {5, 7, true},   {1, 3, false},   {6, 7, false},  {5, 8, false},
                 {10, 12, true}, {20, 17, true}, {21, 17, false}, {9, 12, false}, {10, 11, false}};
    for (const Case& c : cases)
        EXPECT_EQ(inked(c.x, c.y), c.expected) << c.x << "," << c.y;
}

// Each line covers its start and every pixel up to its end, but not the end itself. For example,
// 0,5 to 10,5 inks x 0..9, and 30,5 to 20,5 inks x 30 down to 21.
TEST_F(QtCanvasTest, LineLeavesOutItsEndPoint) {
    canvas.line(0, 5, 10, 5, kInk, 1);   // to the right
    canvas.line(30, 5, 20, 5, kInk, 1);  // to the left
    canvas.line(40, 0, 40, 10, kInk, 1); // down
    canvas.line(50, 10, 50, 0, kInk, 1); // up
    // A line whose start is its end has only its end point, which is left out, so nothing is
    // drawn.
    canvas.line(7, 30, 7, 30, kInk, 1);  // a point: nothing
    for (int x = 0; x < 10; ++x)
        EXPECT_TRUE(inked(x, 5)) << x;
    EXPECT_FALSE(inked(10, 5));
    for (int x = 21; x <= 30; ++x)
        EXPECT_TRUE(inked(x, 5)) << x;
    EXPECT_FALSE(inked(20, 5));
    EXPECT_TRUE(inked(40, 0));
    EXPECT_TRUE(inked(40, 9));
    EXPECT_FALSE(inked(40, 10));
    EXPECT_TRUE(inked(50, 10));
    EXPECT_TRUE(inked(50, 1));
    EXPECT_FALSE(inked(50, 0));
    EXPECT_FALSE(inked(7, 30));
    // A pen width of 1 gives a line one pixel thick: the pixels just above, below or past it stay
    // white.
    EXPECT_FALSE(inked(40, 11));
    EXPECT_FALSE(inked(0, 4));
    EXPECT_FALSE(inked(0, 6));
}

TEST_F(QtCanvasTest, SlantedLineStartsAtItsStartAndStopsShortOfItsEnd) {
    // The diagonal steps one pixel in x and one in y, so its last drawn pixel is (9,29), one step
    // before the end.
    canvas.line(0, 20, 10, 30, kInk, 1);
    EXPECT_TRUE(inked(0, 20));
    EXPECT_TRUE(inked(9, 29));
    EXPECT_FALSE(inked(10, 30));
}

TEST(QtCanvasText, TextOutFillsItsBackgroundAndInksOnlyInside) {
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QtCanvas canvas(image);
    canvas.setFont("Arial CE", 20, true);
    const std::string text = pl("Żółć 12,50");
    const int width = canvas.textWidth(text);
    const int height = canvas.textHeight(text);
    canvas.textOut(10, 10, text, clBlack, clSilver);
    canvas.end();

    // The background box runs from (x,y) to (x+width-1, y+height-1), exactly the measured size;
    // the next three checks are the pixels just outside it.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(image.pixelColor(10 + width - 1, 10 + height - 1), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(image.pixelColor(10 + width, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(9, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(10, 10 + height), QColor(Qt::white));
    // A lightness below 64 counts as glyph ink. More than 50 such pixels inside the box show that
    // the text itself was drawn, not only its background.
    int dark = 0;
    for (int y = 10; y < 10 + height; ++y)
        for (int x = 10; x < 10 + width; ++x)
            if (image.pixelColor(x, y).lightness() < 64) ++dark;
    EXPECT_GT(dark, 50);
}

TEST(QtCanvasText, FontHeightIsTheCharacterCell) {
    QImage image(10, 10, QImage::Format_RGB32);
    QtCanvas canvas(image);
    for (const char* name : {"Arial CE", "Arial Black CE", "Small Fonts", "Tahoma"}) {
        // The height measured for "Ag" is never above the asked cell and at most 2 pixels below
        // it; for example, a cell of 13 allows 11 to 13.
        for (int cell : {6, 9, 13, 20, 27, 39}) {
            canvas.setFont(name, cell, false);
            const int height = canvas.textHeight("Ag");
            EXPECT_LE(height, cell) << name << " " << cell;
            EXPECT_GE(height, cell - 2) << name << " " << cell;
        }
    }
}

TEST(QtCanvasText, WidthGrowsWithBoldAndCountsPolishLettersOnce) {
    QImage image(10, 10, QImage::Format_RGB32);
    QtCanvas canvas(image);
    canvas.setFont("Arial CE", 20, false);
    const int regular = canvas.textWidth("Nazwa sprzedawcy");
    const int polish = canvas.textWidth(pl("ą"));
    canvas.setFont("Arial CE", 20, true);
    const int bold = canvas.textWidth("Nazwa sprzedawcy");
    EXPECT_GT(regular, 50);
    EXPECT_GT(bold, regular);
    // At 20 px, one letter measures between 3 and 20 pixels, so the encoded Polish letter is
    // measured as a single character.
    EXPECT_GT(polish, 3);
    EXPECT_LT(polish, 20);
    EXPECT_EQ(canvas.textWidth(""), 0);
}

// A font as the rules ask the canvas for it.
struct FontAsked {
    const char* name;
    int height;
    bool bold;
};

// Widths are remembered per font: a text measured in one font never gives its
// width in another, and a remembered width is the one measured afresh.
TEST(QtCanvasText, RememberedWidthsBelongToTheirFont) {
    const std::string text = "Nazwa sprzedawcy";
    const FontAsked fonts[] = {{"Arial CE", 20, false},
                               {"Arial CE", 20, true},
                               {"Arial CE", 13, false},
                               {"Arial Black CE", 20, false},
                               {"Small Fonts", 9, false}};
    // Each fresh width comes from a new canvas, so no remembered width can touch it. The shared
    // canvas below then cycles through all five fonts twice, and the second round is answered from
    // what it remembers.
    std::vector<int> fresh;
    for (const FontAsked& f : fonts) {
        QImage image(10, 10, QImage::Format_RGB32);
        QtCanvas canvas(image);
        canvas.setFont(f.name, f.height, f.bold);
        fresh.push_back(canvas.textWidth(text));
    }
    QImage image(400, 40, QImage::Format_RGB32);
    QtCanvas canvas(image);
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(fonts); ++i) {
            canvas.setFont(fonts[i].name, fonts[i].height, fonts[i].bold);
            EXPECT_EQ(canvas.textWidth(text), fresh[i]) << fonts[i].name << " " << round;
            // The background of a text drawn is its width as measured.
            image.fill(Qt::white);
            canvas.textOut(0, 0, text, clBlack, clSilver);
            canvas.end();
            EXPECT_EQ(image.pixelColor(fresh[i] - 1, 0), QColor(0xC0, 0xC0, 0xC0)) << i;
            EXPECT_EQ(image.pixelColor(fresh[i], 0), QColor(Qt::white)) << i;
        }
    }
}

// A text is laid out once and drawn from that layout again and again: exactly
// the pixels drawText gives, at the screen ratios the sheet is drawn at.
TEST(QtCanvasText, DrawsTheSamePixelsAsDrawText) {
    const std::string text = pl("Żółć gęślą 12,50 FV/12/2026 ĄŚ Wydruk");
    const FontAsked fonts[] = {{"Arial CE", 20, false},
                               {"Arial CE", 9, true},
                               {"Arial Black CE", 13, false},
                               {"Small Fonts", 7, false}};
    for (qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
        for (const FontAsked& f : fonts) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(f.height) + " at " +
                         std::to_string(ratio));
            const auto blank = [ratio] {
                QImage image(qCeil(400 * ratio), qCeil(40 * ratio), QImage::Format_RGB32);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                return image;
            };
            // Both images use the same ratio, so the canvas and the plain painter work in the same
            // logical pixels; qCeil covers ratios whose device size is not whole.
            QImage drawn = blank(), expected = blank();
            QtCanvas canvas(drawn);
            canvas.setFont(f.name, f.height, f.bold);
            // The first draw lays the text out; its result is wiped, and only the second draw,
            // made from that layout, is compared.
            canvas.textOut(3, 5, text, clBlack, clSilver); // laid out
            canvas.end();
            drawn.fill(Qt::white);
            canvas.textOut(3, 5, text, clBlack, clSilver); // from the layout
            canvas.end();

            QPainter painter(&expected);
            const QFont font = cellFont(f.name, f.height, f.bold, &expected);
            const QFontMetrics metrics(font, &expected);
            const QString shown = toQString(text);
            // The expected box is the text's advance by the font's height at (3,5), and the
            // baseline sits at 5 plus the ascent.
            painter.fillRect(QRect(3, 5, metrics.horizontalAdvance(shown), metrics.height()),
                             QColor(0xC0, 0xC0, 0xC0));
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(3, 5 + metrics.ascent()), shown);
            painter.end();
            // QImage equality compares every pixel, so a single pixel off fails the whole case.
            EXPECT_TRUE(drawn == expected);
        }
    }
}

// The sheet image holds what the view shows, at the screen's ratio: a view
// grown or moved to another ratio keeps what was drawn, the rest white.
TEST(SheetImageTest, HoldsWhatTheViewShowsAndKeepsItsDrawing) {
    qreal ratio = 1;
    QSize extent(100, 150);
    // The lambdas capture by reference; each finished() reads the ratio and extent current at that
    // moment.
    SheetImage sheet([&] { return ratio; }, [&] { return extent; });
    sheet.canvas().fillRect(0, 0, 9, 9, kInk);
    {
        const QImage& image = sheet.finished();
        EXPECT_EQ(image.size(), QSize(100, 150));
        EXPECT_EQ(image.pixelColor(9, 9), toQColor(kInk));
        EXPECT_EQ(image.pixelColor(99, 149), QColor(Qt::white));
    }
    extent = QSize(120, 200);
    ratio = 2;
    {
        const QImage& image = sheet.finished();
        // 120 by 200 logical pixels at ratio 2 give a 240 by 400 device image.
        EXPECT_EQ(image.size(), QSize(240, 400));
        EXPECT_EQ(image.devicePixelRatio(), 2);
        // The 10 by 10 block drawn at ratio 1 still reaches device pixel (10,10), past its old
        // device extent of 0..9, so the earlier drawing was carried into the new ratio.
        EXPECT_EQ(image.pixelColor(10, 10), toQColor(kInk));
        EXPECT_EQ(image.pixelColor(239, 399), QColor(Qt::white));
    }
    // Drawn in logical pixels, into the device pixels of the ratio.
    sheet.canvas().fillRect(119, 199, 119, 199, kInk);
    {
        const QImage& image = sheet.finished();
        // Logical pixel (119,199) at ratio 2 covers device pixels 238..239 and 398..399, so
        // (237,397) stays white.
        EXPECT_EQ(image.pixelColor(238, 398), toQColor(kInk));
        EXPECT_EQ(image.pixelColor(237, 397), QColor(Qt::white));
    }
    // A smaller view: a smaller image.
    extent = QSize(50, 60);
    EXPECT_EQ(sheet.finished().size(), QSize(100, 120));
}

// At one ratio the view grows and shrinks as the window is laid out: the
// drawing stays at its pixels, what the view gained is white; a copy of the
// image taken before stays as it was.
TEST(SheetImageTest, ResizedAtOneRatioTheDrawingStaysWhereItIs) {
    for (qreal ratio : {1.0, 1.5}) {
        SCOPED_TRACE(ratio);
        QSize extent(40, 30);
        SheetImage sheet([&] { return ratio; }, [&] { return extent; });
        sheet.canvas().fillRect(0, 0, 39, 29, clSilver);
        sheet.canvas().fillRect(2, 3, 5, 6, kInk);
        sheet.canvas().fillRect(36, 26, 39, 29, kInk);
        // before is a deep copy. held shares its pixels with the sheet's image under Qt's implicit
        // sharing, so later drawing by the sheet must leave held unchanged.
        const QImage before = sheet.finished().copy();
        const QImage held = sheet.finished();
        QImage previous = before;
        // Maps logical to device pixels by truncation; at ratio 1.5, (3,4) becomes (4,6), inside
        // the ink block drawn at 2..5, 3..6.
        const auto at = [&](const QImage& image, int x, int y) {
            return image.pixelColor(int(x * ratio), int(y * ratio));
        };
        // Grow, grow again, shrink past the corner block at 36..39, then grow back. After the
        // shrink, the regained corner must come back white, not as the cut-off drawing.
        for (QSize next : {QSize(70, 50), QSize(71, 90), QSize(30, 20), QSize(45, 31)}) {
            extent = next;
            const QImage& image = sheet.finished();
            ASSERT_EQ(image.size(),
                      QSize(qCeil(next.width() * ratio), qCeil(next.height() * ratio)));
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // Each device pixel inside the previous image keeps that image's colour; each
                    // pixel beyond it is white.
                    const QColor expected = x < previous.width() && y < previous.height()
                                                ? previous.pixelColor(x, y)
                                                : QColor(Qt::white);
                    if (image.pixelColor(x, y) != expected) {
                        ADD_FAILURE()
                            << next.width() << "x" << next.height() << " at " << x << "," << y;
                        // Ends both loops at the first mismatch, so each size reports one failure.
                        y = image.height();
                        break;
                    }
                }
            }
            EXPECT_EQ(at(image, 3, 4), toQColor(kInk));
            previous = image.copy();
        }
        EXPECT_TRUE(held == before) << "the copy keeps the drawing it was taken of";
    }
}

TEST(Fonts, ProgramNamesMapToInstalledFaces) {
    for (const char* name : {"Tahoma", "Arial CE", "Arial Black CE", "Small Fonts"}) {
        // QFontInfo reports the face actually matched, so the test fails when the mapped family is
        // not installed.
        const QFont font = cellFont(name, 16, false);
        EXPECT_EQ(QFontInfo(font).family(), mappedFamily(QString::fromLatin1(name))) << name;
    }
    EXPECT_EQ(formFont().pixelSize(), 13);
    EXPECT_TRUE(formFont().bold());
}

TEST(Fonts, ArialIsMetricCompatibleWhereLiberationIsInstalled) {
    if (!QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        GTEST_SKIP() << "Liberation Sans is not installed";
    // Liberation Sans has Arial's metrics, so widths measured with it match what the sheet was
    // laid out for.
    EXPECT_EQ(mappedFamily(QStringLiteral("Arial CE")), QStringLiteral("Liberation Sans"));
}

// The form was laid out for Tahoma Bold 13 px, where the labels "Arkusz" and
// "Rejestr (YYMMR)" are 45 and 113 pixels wide; the stand-in must not be much wider.
TEST(Fonts, FormFontKeepsTheWidthsTheFormWasDesignedFor) {
    const QFontMetrics metrics(formFont());
    // The tolerances, 3 and 6 pixels, are how much wider or narrower the form font may measure
    // than the widths the form was laid out for.
    EXPECT_NEAR(metrics.horizontalAdvance(QStringLiteral("Arkusz")), 45, 3);
    EXPECT_NEAR(metrics.horizontalAdvance(QStringLiteral("Rejestr (YYMMR)")), 113, 6);
}

} // namespace
} // namespace ksef
