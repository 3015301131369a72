// A full sheet of the demo company drawn with the real Qt canvas into the
// image a person can look at after the test run: sheet-demo.png in the build
// folder.
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>

#include "fakes/temp_dir.h"
#include "qt/demo_sheet.h"
#include "qt/qt_canvas.h"
#include "qt/qt_text.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_fixture.h"
#include "sheet/sheet_painter.h"
#include "text/paths.h"
#include "text/short_text.h"

namespace ksef {
namespace {

TEST(SheetRender, DemoSheetToPng) {
    std::vector<TInvoice> records =
        test::demoSheetRecords(std::filesystem::path(KSEF_SAMPLES_DIR) / "../../demo/OLD.pas");
    ASSERT_EQ(records.size(), 40u);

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
    app.config.DataPrefix = dir.str() + "26" + kSep + "KSeF";
    app.form.L3.caption = app.config.DataPrefix + kSep;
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
