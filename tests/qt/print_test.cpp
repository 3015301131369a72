// Printing with the real Qt adapter and real faces: the program's own PDF file,
// and the fast font search against the step search on the demo sheet.
#include <QByteArray>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <filesystem>
#include <gtest/gtest.h>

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

TEST(PrintFontSearch, FastFindsWhatTheStepSearchFindsOnTheDemoSheet) {
    test::SheetApp t;
    t.app.reg.Entries = test::demoSheetRecords(fs::path(KSEF_SAMPLES_DIR) / "../../demo/OLD.pas");
    ASSERT_EQ(t.app.reg.Entries.size(), 40u);
    t.app.shell.RegisterCode = t.app.reg.Entries.front().monthKey.str() + "Z";
    t.app.config.CompanyName = "Firma Demo Sp. z o.o.";
    BuildSheet(t.app);
    ASSERT_EQ(t.app.sheet.SheetEntryCount(), 40);
    t.app.form.BBzat.visible = true;

    test::TempDir dir;
    for (int dpi : {300, 1200}) {
        QPdfWriter device(QString::fromStdString((dir.path() / "unused.pdf").string()));
        device.setResolution(dpi);
        device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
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

} // namespace
} // namespace ksef
