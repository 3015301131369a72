// A full sheet of the demo company drawn with the real Qt canvas into the
// image a person can look at after the test run: sheet-demo.png in the build
// folder.
#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "fakes/temp_dir.h"
#include "qt/qt_canvas.h"
#include "qt/qt_text.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_fixture.h"
#include "sheet/sheet_painter.h"
#include "text/short_text.h"

namespace ksef {
namespace {

std::vector<std::string> split(const std::string& line, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = line.find(by, start)) != std::string::npos; start = at + 1)
        parts.push_back(line.substr(start, at - start));
    parts.push_back(line.substr(start));
    return parts;
}

bool looksLikeKsefNumber(const std::string& s) {
    return s.size() == 35 && s[10] == '-';
}

// The rows of the demo's copied invoice table (CP1250, tab-separated).
std::vector<TInvoice> demoRecords() {
    std::ifstream in(std::filesystem::path(KSEF_SAMPLES_DIR) / "../../demo/OLD.pas",
                     std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<TInvoice> records;
    for (std::string line : split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> cells = split(line, '\t');
        for (size_t k = 2; k + 8 < cells.size(); ++k) {
            if (!looksLikeKsefNumber(cells[k])) continue;
            TInvoice r{};
            const std::string& date = cells[k + 3]; // recorded in KSeF, DD.MM.YYYY
            r.monthKey.set(date.substr(8, 2) + date.substr(3, 2));
            r.dayKey.set(date.substr(8, 2) + date.substr(3, 2) + date.substr(0, 2));
            r.partyId.set(cells[k - 2]);
            r.partyName.set(cells[k - 1]);
            r.ksefNo.set(cells[k]);
            r.invoiceNo.set(cells[k + 1]);
            r.issueDate.set(cells[k + 2]);
            r.ksefDate.set(date);
            r.net.set(cells[k + 5]);
            r.gross.set(cells[k + 6]);
            r.vat.set(cells[k + 7]);
            r.sendMode.set(cells[k + 8]);
            r.vatClass = 'A';
            records.push_back(r);
            break;
        }
    }
    return records;
}

TEST(SheetRender, DemoSheetToPng) {
    std::vector<TInvoice> records;
    const std::vector<TInvoice> demo = demoRecords();
    ASSERT_FALSE(demo.empty());
    for (const TInvoice& r : demo)
        if (r.monthKey.view() == demo.front().monthKey.view()) records.push_back(r);
    ASSERT_GE(records.size(), 20u);
    // Topped up to a full sheet with copies under new numbers.
    for (size_t n = 0; records.size() < 40; ++n) {
        TInvoice copy = records[n];
        copy.invoiceNo.set(copy.invoiceNo.str() + "/K");
        std::string number = copy.ksefNo.str();
        number[20] = 'E';
        copy.ksefNo.set(number);
        records.push_back(copy);
    }
    records[3].mark = 1;
    records[4].mark = 1;
    records[17].country = 10; // a German supplier

    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "26" / "KSeF");
    dir.write("26/KSeF/" + records[6].ksefNo.str() + ".PDF", "%PDF");

    QImage image(1950, 2800, QImage::Format_RGB32);
    image.fill(Qt::black);
    QtCanvas canvas(image);
    test::SheetApp fakes;
    App app{Ports{fakes.window, fakes.clipboard, fakes.shell, fakes.printer, canvas, fakes.clock}};
    app.shell.TickCount = 5;
    app.shell.RegisterCode = records.front().monthKey.str() + "Z";
    app.shell.SheetPixelHeight = 1000;
    app.form.A2.height = 1001;
    app.config.CompanyNip = "3330007771";
    app.config.CompanyName = "Firma Demo Sp. z o.o.";
    app.config.DataPrefix = dir.str() + "26/KSeF";
    app.form.L3.caption = dir.str() + "26/KSeF/";
    app.reg.Entries = records;

    BuildSheet(app);
    canvas.end();
    ASSERT_EQ(app.sheet.SheetEntryCount(), 40);

    const std::string png = std::string(KSEF_BUILD_DIR) + "/sheet-demo.png";
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    EXPECT_GT(std::filesystem::file_size(png), 10000u);

    // The page, the pink heading band, the marked bands and the document box.
    const double scale = 1000.0 / 560.0;
    auto at = [&](double x, double y) {
        return image.pixelColor(int(x * scale), int((y - 1) * scale));
    };
    EXPECT_EQ(image.pixelColor(1900, 2700), toQColor(kPageColour));
    EXPECT_EQ(at(200, 11), toQColor(0xF0D0F0));
    EXPECT_EQ(at(14.2, 32 + 13 * 3 + 1), toQColor(0xF0F0F0));
    EXPECT_EQ(at(14.2, 32 + 13 * 4 + 1), toQColor(0xF0F0F0));
    EXPECT_EQ(at(14.2, 32 + 13 * 5 + 1), toQColor(kPageColour)); // an unmarked row
    EXPECT_EQ(at(3.5, 32 + 13 * 6 + 0.5), toQColor(0xD0C0D0));

    // Ink in every row's invoice-number cell.
    for (int k = 0; k < 40; ++k) {
        const int top = int((32 + 13 * k - 2) * scale), bottom = int((32 + 13 * k + 4) * scale);
        bool ink = false;
        for (int y = top; y <= bottom && !ink; ++y)
            for (int x = int(17 * scale); x <= int(88 * scale) && !ink; ++x)
                ink = qGray(image.pixel(x, y)) < 100;
        EXPECT_TRUE(ink) << "row " << k;
    }
}

} // namespace
} // namespace ksef
