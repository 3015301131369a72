// Building and painting a full sheet of 40 rows on the real Qt canvas, at the
// sheet height of a common screen, into the window's sheet image at the
// screen's pixel ratio (the argument): 1, or 2 on a screen scaled to 200 %.
#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include "qt/fonts.h"
#include "qt/qt_canvas.h"
#include "qt/sheet_image.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_fixture.h"
#include "sheet/sheet_painter.h"
#include "text/cp1250.h"

namespace {

struct QtSheet {
    explicit QtSheet(int ratio);
    ksef::SheetImage image;
    ksef::test::SheetApp fakes;
    ksef::App app{ksef::Ports{fakes.window, fakes.clipboard, fakes.shell, fakes.printer,
                              image.canvas(), fakes.clock}};
};

// The view of the window laid out for this sheet height.
QtSheet::QtSheet(int ratio)
    : image([ratio] { return qreal(ratio); },
            [this] {
                const ksef::PixelSize extent = ksef::SheetImageExtent(app);
                return QSize(extent.width, extent.height);
            }) {
    app.shell.TickCount = 5;
    app.shell.RegisterCode = "2601Z";
    app.shell.SheetPixelHeight = 1000;
    app.form.A2.height = 1001;
    app.form.A2.width = 1001 * 370 / 560 + 1;
    app.config.CompanyNip = "3330007771";
    app.config.CompanyName = "Firma Demo Sp. z o.o.";
    app.config.DataPrefix = "/nonexistent/26/KSeF";
    app.form.L3.caption = "/nonexistent/26/KSeF/";
    for (int n = 1; n <= 40; ++n) {
        ksef::TInvoice r = ksef::test::makeRecord(n * 37);
        r.partyName.set(ksef::pl("Hurtownia Materiałów Budowlanych Sp. z o.o. nr ") +
                        std::to_string(n));
        r.mark = n % 9 == 0;
        app.reg.Entries.push_back(r);
    }
}

void BM_BuildAndPaintFullSheet(benchmark::State& state) {
    QtSheet sheet(int(state.range(0)));
    ksef::BuildSheet(sheet.app); // the first paint finds the fonts
    for (auto _ : state) {
        ksef::BuildSheet(sheet.app);
        sheet.image.flush(); // handed to the view, as the window does
        benchmark::DoNotOptimize(sheet.app.sheet.SheetLines.size());
    }
}
BENCHMARK(BM_BuildAndPaintFullSheet)
    ->ArgName("ratio")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

// Every fit searched afresh, as on the very first paint.
void BM_BuildAndPaintFullSheetColdFits(benchmark::State& state) {
    QtSheet sheet(int(state.range(0)));
    for (auto _ : state) {
        sheet.app.sheet.fitCache.clear();
        ksef::BuildSheet(sheet.app);
        sheet.image.flush(); // handed to the view, as the window does
        benchmark::DoNotOptimize(sheet.app.sheet.SheetLines.size());
    }
}
BENCHMARK(BM_BuildAndPaintFullSheetColdFits)
    ->ArgName("ratio")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ksef::installFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
