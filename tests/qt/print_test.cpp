// Printing with the real Qt adapter and real faces: the program's own PDF file,
// and the fast font search against the step search on the demo sheet.
#include <QByteArray>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#include "core/app.h"
#include "fakes/temp_dir.h"
#include "print/print_renderer.h"
#include "qt/demo_sheet.h"
#include "qt/qt_canvas.h"
#include "qt/qt_printer.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_fixture.h"

namespace ksef {
namespace {

namespace fs = std::filesystem;

QByteArray contents(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Page objects of a PDF as Qt writes them.
int pageCount(const QByteArray& pdf) {
    return int(pdf.count("/Type /Page\n")) + int(pdf.count("/Type /Page>>")) +
           int(pdf.count("/Type /Page "));
}

TEST(QtPrinterPdf, WritesA4At1200DpiPageByPage) {
    test::TempDir dir;
    const fs::path file = dir.path() / "KSeF-2601Z.PDF.tmp";
    QtPrinter printer;
    printer.setTitle("KSeF-2601Z.PDF");
    printer.setOrientation(Orientation::Portrait);
    printer.setOutputFile(file.string());
    ASSERT_TRUE(printer.beginDoc());
    EXPECT_TRUE(printer.printing());
    // A4 less 5 mm all round at 1200 dots an inch; Qt lays pages out in
    // whole points.
    EXPECT_EQ(printer.pageWidth(), 9451);
    EXPECT_EQ(printer.pageHeight(), 13567);
    printer.canvas().setFont("Arial CE", 200, false);
    EXPECT_GT(printer.canvas().textHeight("Strona 1"), 150) << "fonts at the page's resolution";
    printer.canvas().textOut(100, 100, "Strona 1", clBlack, clWhite);
    ASSERT_TRUE(printer.newPage());
    printer.canvas().textOut(100, 100, "Strona 2", clBlack, clWhite);
    ASSERT_TRUE(printer.endDoc());
    EXPECT_FALSE(printer.printing());

    const QByteArray pdf = contents(file);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(pageCount(pdf), 2);

    // The next document goes elsewhere; the adapter keeps no file open.
    const fs::path second = dir.path() / "second.tmp";
    printer.setOutputFile(second.string());
    ASSERT_TRUE(printer.beginDoc());
    printer.abort();
    EXPECT_FALSE(printer.printing());
    EXPECT_TRUE(fs::remove(second)) << "the file of an aborted document can go";
}

TEST(QtPrinterPdf, FileThatCannotBeCreatedRefusesTheDocument) {
    test::TempDir dir;
    QtPrinter printer;
    printer.setOutputFile((dir.path() / "missing" / "x.PDF.tmp").string());
    EXPECT_FALSE(printer.beginDoc());
    EXPECT_FALSE(printer.printing());
    EXPECT_FALSE(printer.endDoc());
}

TEST(QtPrinterPdf, NoPrinterAndNoFileRefusesTheDocument) {
    QtPrinter printer;
    printer.setOutputFile("");
    EXPECT_FALSE(printer.beginDoc());
    EXPECT_FALSE(printer.printing());
}

// The step search's answers, measured with the real faces.
struct MeasuredRecording : test::RecordingCanvas {
    explicit MeasuredRecording(QtCanvas& qt) : real(qt) {}
    void setFont(const std::string& name, int pixelHeight, bool bold) override {
        RecordingCanvas::setFont(name, pixelHeight, bold);
        real.setFont(name, pixelHeight, bold);
    }
    int textWidth(const std::string& text) override {
        ++measures;
        return real.textWidth(text);
    }
    int textHeight(const std::string& text) override { return real.textHeight(text); }
    QtCanvas& real;
};

// The demo company's full sheet, built.
void buildDemoSheet(test::SheetApp& t) {
    t.app.reg.Entries = test::demoSheetRecords(fs::path(KSEF_SAMPLES_DIR) / "../../demo/OLD.pas");
    ASSERT_EQ(t.app.reg.Entries.size(), 40u);
    t.app.shell.RegisterCode = t.app.reg.Entries.front().monthKey.str() + "Z";
    t.app.config.CompanyName = "Firma Demo Sp. z o.o.";
    BuildSheet(t.app);
    ASSERT_EQ(t.app.sheet.SheetEntryCount(), 40);
    t.app.form.BBzat.visible = true;
}

// A4 less 5 mm all round, as the program's own PDF file lays it out.
void layOutA4(QPdfWriter& device, int dpi) {
    device.setResolution(dpi);
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(PrintFontSearch, FastFindsWhatTheStepSearchFindsOnTheDemoSheet) {
    test::SheetApp t;
    buildDemoSheet(t);

    test::TempDir dir;
    // The step search at 1200 dpi takes minutes under the sanitizers; there
    // the page of 300 dpi compares the two.
    std::vector<int> resolutions{300};
    if (!kSanitized) resolutions.push_back(1200);
    for (int dpi : resolutions) {
        QPdfWriter device(QString::fromStdString((dir.path() / "unused.pdf").string()));
        layOutA4(device, dpi);
        QtCanvas real(device);
        MeasuredRecording step(real), fast(real);
        ASSERT_EQ(RenderSheetPage(t.app, step, device.width(), device.height(), FontSearch::Step),
                  PageAnswer::Finished);
        ASSERT_EQ(RenderSheetPage(t.app, fast, device.width(), device.height(), FontSearch::Fast),
                  PageAnswer::Finished);
        ASSERT_EQ(fast.ops.size(), step.ops.size()) << dpi;
        int texts = 0;
        for (size_t i = 0; i < step.ops.size(); ++i) {
            const auto &a = step.ops[i], &b = fast.ops[i];
            texts += a.kind == test::RecordingCanvas::Op::Text;
            EXPECT_TRUE(a.kind == b.kind && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 &&
                        a.y2 == b.y2 && a.text == b.text && a.height == b.height &&
                        a.background == b.background && a.width == b.width)
                << dpi << " dpi, call " << i << " " << a.text << ": height " << a.height
                << " against " << b.height;
        }
        EXPECT_GT(texts, 400) << dpi;
        EXPECT_LT(fast.measures * 3, step.measures) << dpi;
    }
}

// Draws on the real canvas and remembers where each text went.
struct TextsOnPage : Canvas {
    explicit TextsOnPage(QtCanvas& qt) : real(qt) {}
    void setFont(const std::string& name, int pixelHeight, bool bold) override {
        real.setFont(name, pixelHeight, bold);
    }
    int textWidth(const std::string& text) override { return real.textWidth(text); }
    int textHeight(const std::string& text) override { return real.textHeight(text); }
    void fillRect(int x1, int y1, int x2, int y2, Colour colour) override {
        real.fillRect(x1, y1, x2, y2, colour);
    }
    void rectangle(int x1, int y1, int x2, int y2, Colour colour, int penWidth) override {
        real.rectangle(x1, y1, x2, y2, colour, penWidth);
    }
    void line(int x1, int y1, int x2, int y2, Colour colour, int width) override {
        real.line(x1, y1, x2, y2, colour, width);
    }
    void textOut(int x, int y, const std::string& text, Colour textColour,
                 Colour background) override {
        texts.push_back({text, x * scale, y * scale, (x + real.textWidth(text)) * scale,
                         (y + real.textHeight(text)) * scale});
        real.textOut(x, y, text, textColour, background);
    }
    void setScale(double factor) override {
        scale = factor;
        real.setScale(factor);
    }
    struct Placed {
        std::string text;
        double left, top, right, bottom; // device pixels
    };
    QtCanvas& real;
    double scale = 1.0;
    std::vector<Placed> texts;
};

std::string pdfText(const fs::path& pdf) {
    std::string text;
    FILE* out = popen(("pdftotext '" + pdf.string() + "' - 2>/dev/null").c_str(), "r");
    if (!out) return text;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, got);
    pclose(out);
    return text;
}

// Printers of every common resolution print the whole sheet: between the
// ladder's rungs (720 dpi) and where a rung's sheet would not fit the paper
// (360 dpi) too.
TEST(PrintResolutions, EveryPageCarriesAllItsRowsTexts) {
    test::SheetApp t;
    buildDemoSheet(t);
    const bool pdftotext = std::system("command -v pdftotext >/dev/null 2>&1") == 0;
    test::TempDir dir;
    std::vector<std::string> expected;
    for (int dpi : {300, 360, 600, 720, 1200, 2400}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const fs::path file = dir.path() / ("page-" + std::to_string(dpi) + ".pdf");
        std::vector<std::string> texts;
        {
            QPdfWriter device(QString::fromStdString(file.string()));
            layOutA4(device, dpi);
            QPainter painter(&device);
            QtCanvas real(painter);
            TextsOnPage page(real);
            EXPECT_EQ(RenderSheetPage(t.app, page, device.width(), device.height()),
                      PageAnswer::Finished);
            for (const auto& placed : page.texts) {
                EXPECT_GE(placed.left, 0) << placed.text;
                EXPECT_GE(placed.top, 0) << placed.text;
                EXPECT_LE(placed.right, device.width()) << placed.text;
                EXPECT_LE(placed.bottom, device.height()) << placed.text;
                texts.push_back(placed.text);
            }
        }
        if (expected.empty()) expected = texts; // the ladder's own page of 300 dpi
        EXPECT_GT(texts.size(), 400u);
        EXPECT_EQ(texts, expected);
        if (!pdftotext) continue;
        const std::string printed = pdfText(file);
        for (const TInvoice& r : t.app.reg.Entries) {
            EXPECT_NE(printed.find(r.ksefNo.str()), std::string::npos) << r.ksefNo.str();
            EXPECT_NE(printed.find(r.invoiceNo.str()), std::string::npos) << r.invoiceNo.str();
        }
    }
}

} // namespace
} // namespace ksef
