// Printing with the real Qt adapter and real faces: the program's own PDF file,
// and the fast font search against the step search on the demo sheet.
#include <QByteArray>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "app/print_file.h"
#include "app/print_jobs.h"
#include "core/app.h"
#include "fakes/small_disk.h"
#include "fakes/temp_dir.h"
#include "print/print_renderer.h"
#include "qt/demo_sheet.h"
#include "qt/qt_canvas.h"
#include "qt/qt_printer.h"
#include "qt/silent_cups_server.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_fixture.h"
#include "text/cp1250.h"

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

// Keeps what the PDF writer makes; refuses every write beyond `room` bytes.
struct MemorySink : DocumentSink {
    bool write(const char* data, size_t size) override {
        if (bytes.size() + size > room) return false;
        bytes.append(data, size);
        return true;
    }
    std::string bytes;
    size_t room = size_t(-1);
};

TEST(QtPrinterPdf, WritesA4At1200DpiPageByPage) {
    MemorySink sink;
    QtPrinter printer;
    printer.setTitle("KSeF-2601Z.PDF");
    printer.setOrientation(Orientation::Portrait);
    printer.setOutput(&sink);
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

    const QByteArray pdf = QByteArray::fromStdString(sink.bytes);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(EndsAsPdf(sink.bytes));
    EXPECT_EQ(pageCount(pdf), 2);

    // The next document goes elsewhere; the adapter keeps nothing of it.
    MemorySink second;
    printer.setOutput(&second);
    ASSERT_TRUE(printer.beginDoc());
    printer.abort();
    EXPECT_FALSE(printer.printing());
    EXPECT_EQ(sink.bytes, pdf.toStdString());
}

// Qt's writer ends a document as a success after failed writes; the adapter
// does not.
TEST(QtPrinterPdf, RefusedWritesFailTheDocument) {
    for (size_t room : {size_t(0), size_t(100), size_t(3000)}) {
        MemorySink sink;
        sink.room = room;
        QtPrinter printer;
        printer.setOutput(&sink);
        if (!printer.beginDoc()) continue; // refused at once: as good
        printer.canvas().setFont("Arial CE", 200, false);
        printer.canvas().textOut(100, 100, "Strona 1", clBlack, clWhite);
        EXPECT_FALSE(printer.endDoc()) << room;
        EXPECT_FALSE(printer.printing()) << room;
    }
}

TEST(QtPrinterPdf, NoPrinterAndNoFileRefusesTheDocument) {
    QtPrinter printer;
    printer.setOutput(nullptr);
    EXPECT_FALSE(printer.beginDoc());
    EXPECT_FALSE(printer.printing());
}

// A document handed to a print server that takes the connection and never
// answers waits on its own thread, nothing else does; given up, it ends
// refused at the server's next silent moment (its document not all sent: the
// server, going on, prints nothing of it). Without a server it is refused by
// itself. Its file stays while the printer holds it, to be kept, then goes.
TEST(CupsDeliveryTest, ASilentServerIsGivenUpOnAndAnAbsentOneRefuses) {
#ifdef _WIN32
    GTEST_SKIP() << "the printers are CUPS's on Linux only";
#else
    test::TempDir dir;
    const QByteArray server = qgetenv("CUPS_SERVER");
    const bool serverSet = qEnvironmentVariableIsSet("CUPS_SERVER");
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent server" : "no server");
        std::optional<test::SilentCupsServer> cups;
        if (silent) {
            cups.emplace(dir.str() + "cups.sock");
            ASSERT_TRUE(cups->ok());
        } else {
            qputenv("CUPS_SERVER", QByteArray::fromStdString(dir.str() + "absent.sock"));
        }
        const fs::path file = dir.path() / (silent ? "a.spool" : "b.spool");
        std::ofstream(file, std::ios::binary) << "%PDF-1.4\n%%EOF\n";
        std::atomic<int> answers{0};
        auto delivery = CupsDelivery::start("Laser", file.string(), "KSeF-2601Z-1.PDF", "",
                                            [&answers] { ++answers; });
        const auto waitFor = [](const std::function<bool()>& done) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done() && std::chrono::steady_clock::now() < deadline)
                QThread::msleep(10);
            return done();
        };
        if (silent) {
            ASSERT_TRUE(waitFor([&cups] { return cups->asked(); })) << "the server was not asked";
            EXPECT_EQ(delivery->state(), CupsDelivery::State::Pending);
            EXPECT_EQ(answers, 0);
            delivery->giveUp();
        }
        ASSERT_TRUE(waitFor([&] { return delivery->state() != CupsDelivery::State::Pending; }));
        EXPECT_EQ(delivery->state(), CupsDelivery::State::Refused);
        EXPECT_TRUE(waitFor([&answers] { return answers == 1; }));
        if (!silent) {
            EXPECT_FALSE(delivery->error().empty());
        }
        EXPECT_TRUE(fs::exists(file)) << "kept while the printer holds it";
        delivery.reset(); // the sending thread lets go of it last, at its end
        EXPECT_TRUE(waitFor([&file] { return !fs::exists(file); }));
    }
    if (serverSet)
        qputenv("CUPS_SERVER", server);
    else
        qunsetenv("CUPS_SERVER");
#endif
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

// "Drukuj" to the program's own PDF file with the real adapter on a real,
// nearly full disk: the file Qt's writer could not finish is never reported
// saved, never takes the document's name, and the older file keeps it.
TEST(PdfFileOnSmallDisk, BrokenPdfIsNeverReportedSaved) {
    test::FakeWindow window;
    test::FakeClipboard clipboard;
    test::FakeShell shell;
    test::RecordingCanvas screen;
    test::FakeClock clock;
    QtPrinter printer;
    App app{Ports{window, clipboard, shell, printer, screen, clock}};
    app.shell.TickCount = 5;
    app.shell.IdleLimit = 540;
    app.reg.Entries = test::demoSheetRecords(fs::path(KSEF_SAMPLES_DIR) / "../../demo/OLD.pas");
    ASSERT_EQ(app.reg.Entries.size(), 40u);
    app.shell.RegisterCode = app.reg.Entries.front().monthKey.str() + "Z";
    app.config.CompanyName = "Firma Demo Sp. z o.o.";
    app.print.PdfFileChosen = true;

    test::TempDir dir;
    test::SmallDisk disk(dir.path() / "small", "size=400k");
    if (!disk.ok()) GTEST_SKIP() << "mounting a small file system is not allowed here";
    const std::string folder = disk.path().string() + "/";
    app.config.DataPrefix = folder + "KSeF";
    BuildSheet(app);
    const std::string name = "KSeF-" + app.shell.RegisterCode + "-1.PDF";
    const fs::path file = disk.path() / name;
    const QByteArray older = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";
    {
        QFile out(QString::fromStdString(file.string()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(older);
    }
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(disk.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    auto logged = [&](const std::string& line) {
        for (const std::string& item : app.form.LBhis.items)
            if (item == " " + line) return true;
        return false;
    };

    disk.fill();
    const fs::path filler = disk.path() / "filler";
    const uintmax_t full = fs::file_size(filler);
    for (int freeKb : {8, 16, 24}) {
        SCOPED_TRACE(std::to_string(freeKb) + " KB free");
        fs::resize_file(filler, full - uintmax_t(freeKb) * 1024);
        app.form.LBhis.items.clear();
        druKlik(app);
        EXPECT_TRUE(logged(pl("Nie można zapisać pliku  ") + folder + name));
        EXPECT_TRUE(logged(pl("Błąd zapisu: brak miejsca na dysku")));
        EXPECT_FALSE(logged("Gotowy  " + name));
        EXPECT_FALSE(logged("Zapisano  " + folder + name));
        EXPECT_EQ(listing(), (std::vector<std::string>{name, "filler"}));
        EXPECT_EQ(contents(file), older);
        EXPECT_FALSE(printer.printing());
    }

    // With room, the same print is saved whole and the older file kept.
    fs::remove(filler);
    app.form.LBhis.items.clear();
    druKlik(app);
    EXPECT_TRUE(logged("Zapisano  " + folder + name));
    const QByteArray pdf = contents(file);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(EndsAsPdf(pdf.toStdString()));
    EXPECT_GT(pdf.size(), 24 * 1024) << "larger than the room the failures had";
    EXPECT_EQ(contents(disk.path() / ("KSeF-" + app.shell.RegisterCode + "-1.BAK")), older);
}

} // namespace
} // namespace ksef
