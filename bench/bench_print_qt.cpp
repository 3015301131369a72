// Printing on Qt's PDF paint engine: one full sheet of 40 rows drawn on an A4
// page at 1200 dpi with the fast and with the step font search, and a
// print-all of 32 sheets (1250 entries) into the built-in PDF file.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>

#include "app/print_jobs.h"
#include "fakes/temp_dir.h"
#include "print/print_renderer.h"
#include "qt/demo_sheet.h"
#include "qt/fonts.h"
#include "qt/qt_canvas.h"
#include "qt/qt_printer.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_fixture.h"
#include "text/cp1250.h"

namespace {

// The demo's full sheet, built, with the stop button shown as in a job.
struct DemoSheet {
    ksef::test::SheetApp t;
    DemoSheet() {
        t.app.reg.Entries = ksef::test::demoSheetRecords(std::filesystem::path(KSEF_SOURCE_DIR) /
                                                         "demo" / "OLD.pas");
        t.app.shell.RegisterCode = t.app.reg.Entries.empty()
                                       ? std::string("2612Z")
                                       : t.app.reg.Entries.front().monthKey.str() + "Z";
        t.app.config.CompanyName = "Firma Demo Sp. z o.o.";
        ksef::BuildSheet(t.app);
        t.app.form.BBzat.visible = true;
    }
};

// An A4 page at 1200 dpi of the built-in PDF file, written to memory; a fresh
// document every 20 pages keeps the memory small.
struct PdfPages {
    QBuffer buffer;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<ksef::QtCanvas> canvas;
    int pages = 0;

    PdfPages() { open(); }
    ~PdfPages() { close(); }
    void open() {
        buffer.setData(QByteArray());
        buffer.open(QIODevice::WriteOnly);
        writer = std::make_unique<QPdfWriter>(&buffer);
        writer->setResolution(ksef::QtPrinter::kPdfResolution);
        const double margin = ksef::QtPrinter::kPdfMargin;
        writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(margin, margin, margin, margin),
                                          QPageLayout::Millimeter));
        painter = std::make_unique<QPainter>(writer.get());
        canvas = std::make_unique<ksef::QtCanvas>(*painter);
        pages = 0;
    }
    void close() {
        canvas.reset();
        painter.reset();
        writer.reset();
        buffer.close();
    }
    void next() {
        if (++pages < 20) {
            writer->newPage();
            return;
        }
        close();
        open();
    }
};

void renderPage(benchmark::State& state, ksef::FontSearch search) {
    DemoSheet sheet;
    PdfPages pdf;
    const int width = pdf.writer->width(), height = pdf.writer->height();
    // The faces' sizes at this resolution are found once per run of the program.
    ksef::RenderSheetPage(sheet.t.app, *pdf.canvas, width, height, ksef::FontSearch::Fast);
    pdf.next();
    for (auto _ : state) {
        const ksef::PageAnswer answer =
            ksef::RenderSheetPage(sheet.t.app, *pdf.canvas, width, height, search);
        benchmark::DoNotOptimize(answer);
        state.PauseTiming();
        pdf.next();
        state.ResumeTiming();
    }
    state.counters["rows"] = sheet.t.app.sheet.SheetEntryCount();
}

void BM_RenderSheetPage1200dpiFastSearch(benchmark::State& state) {
    renderPage(state, ksef::FontSearch::Fast);
}
BENCHMARK(BM_RenderSheetPage1200dpiFastSearch)->Unit(benchmark::kMillisecond);

void BM_RenderSheetPage1200dpiStepSearch(benchmark::State& state) {
    renderPage(state, ksef::FontSearch::Step);
}
BENCHMARK(BM_RenderSheetPage1200dpiStepSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

// drwKlik on 32 sheets into the built-in PDF file: the sheets are rebuilt and
// painted on screen one after another as in the program, each printed at
// 1200 dpi, and the file written and renamed.
void BM_PrintAllOf32SheetsToPdfFile(benchmark::State& state) {
    ksef::test::TempDir dir;
    QImage image(1950, 2800, QImage::Format_RGB32);
    ksef::QtCanvas screen(image);
    ksef::QtPrinter printer;
    ksef::test::SheetApp fakes;
    ksef::App app{
        ksef::Ports{fakes.window, fakes.clipboard, fakes.shell, printer, screen, fakes.clock}};
    app.shell.TickCount = 5;
    app.shell.IdleLimit = 540;
    app.form.BBimp.enabled = false;
    app.shell.RegisterCode = "2601Z";
    app.shell.SheetPixelHeight = 1000;
    app.form.A2.height = 1001;
    app.config.CompanyNip = "3330007771";
    app.config.CompanyName = "Firma Demo Sp. z o.o.";
    app.config.DataPrefix = dir.str() + "KSeF";
    app.form.L3.caption = dir.str();
    for (int n = 1; n <= 1250; ++n) {
        ksef::TInvoice r = ksef::test::makeRecord(n);
        r.partyName.set(ksef::pl("Hurtownia Materiałów Budowlanych Sp. z o.o. nr ") +
                        std::to_string(n));
        app.reg.Entries.push_back(r);
    }
    ksef::BuildSheet(app);
    app.print.PdfFileChosen = true;
    for (auto _ : state) {
        ksef::drwKlik(app);
        state.PauseTiming();
        app.form.LBhis.items.clear();
        state.ResumeTiming();
    }
    state.counters["sheets"] = double(app.form.CBark.items.size());
    state.counters["MB"] = double(std::filesystem::file_size(dir.path() / "KSeF-2601Z.PDF")) / 1e6;
}
BENCHMARK(BM_PrintAllOf32SheetsToPdfFile)->Unit(benchmark::kMillisecond)->Iterations(3);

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
