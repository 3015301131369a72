// Building and painting a full sheet of 40 rows on the real Qt canvas, at the
// sheet height of a common screen, into an image of the screen's pixel ratio
// (the argument): 1, or 2 on a screen scaled to 200 %.
#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include "qt/fonts.h"
#include "qt/qt_canvas.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_fixture.h"
#include "sheet/sheet_painter.h"
#include "text/cp1250.h"

namespace {

QImage sheetImage(int ratio) {
    QImage image(1950 * ratio, 2800 * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    return image;
}

struct QtSheet {
    explicit QtSheet(int ratio);
    QImage image;
    ksef::QtCanvas canvas{image};
    ksef::test::SheetApp fakes;
    ksef::App app{ksef::Ports{fakes.window, fakes.clipboard, fakes.shell, fakes.printer, canvas,
                              fakes.clock}};
};

QtSheet::QtSheet(int ratio) : image(sheetImage(ratio)) {
    app.shell.TickCount = 5;
    app.shell.RegisterCode = "2601Z";
    app.shell.SheetPixelHeight = 1000;
    app.form.A2.height = 1001;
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
