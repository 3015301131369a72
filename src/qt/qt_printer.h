#pragma once
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ports/printer.h"
#include "qt/cups_printing.h"

class QFile;
class QPageLayout;
class QPdfWriter;
class QPagedPaintDevice;

namespace ksef {

class QtCanvas;
class SinkDevice;
class FileSink;

// The system's printers and the one the program prints to, or a PDF of the
// program's own, A4 at 1200 dpi, made by Qt's PDF writer into the job's sink.
// With CUPS (Linux) nothing here waits for the print server: a printer's
// document is made as a PDF on the printer's default sheet and handed to
// CUPS on a thread of its own; the printer list and the sheets are asked for
// once, on a thread, and kept. Elsewhere Qt's printer prints.
class QtPrinter : public Printer {
  public:
    QtPrinter();
    ~QtPrinter() override;
    QtPrinter(const QtPrinter&) = delete;
    QtPrinter& operator=(const QtPrinter&) = delete;

    // The system's printer list is asked for once and kept for the run.
    // With CUPS the question goes on a thread of its own, which runs
    // `answered` (on that thread) when the names are in; then it asks for each
    // printer's default sheet. Nothing waits for that thread, not even the
    // program's end: a CUPS server that never answers holds up nothing.
    // Elsewhere `answered` runs at once and the list is asked for at its
    // first use. A caller that never asks in the background (no window) gets
    // the list asked for at its first use.
    void askInBackground(std::function<void()> answered);
    // False while the question is still unanswered.
    bool printerListAnswered();
    // The answer is no longer awaited: `answered` will not run, and the list
    // stays empty.
    void giveUpPrinterList();
    std::vector<std::string> printerNames() override;
    std::string defaultPrinterName() override;
    void setCurrentPrinter(const std::string& name) override;
    std::string currentPrinterName() override;

    void setOrientation(Orientation orientation) override;
    void setTitle(const std::string& title) override;
    void setOutput(DocumentSink* sink) override;
    bool beginDoc() override;
    bool newPage() override;
    bool endDoc() override;
    void abort() override;
    bool printing() override;
    int pageWidth() override;
    int pageHeight() override;
    Canvas& canvas() override;

    Delivery delivery() override;
    std::string deliveryError() override;
    void giveUpDelivery() override;
    bool keepUndelivered(DocumentSink& sink) override;
    // Runs on another thread when the print system has answered about a
    // printer's document; none: nothing is told.
    void onDeliveryAnswer(std::function<void()> answered);

    // Qt's printer, where Qt prints (not with CUPS); nullptr until one has
    // been chosen.
    QPrinter* printer() { return printer_.get(); }

    // The PDF file's page, in millimetres: A4 with a margin such as a printer
    // keeps, so that the file prints whole on paper too. A printer whose
    // default sheet the print system does not tell prints on the same page.
    static constexpr int kPdfResolution = 1200;
    static constexpr double kPdfMargin = 5.0;

  private:
    struct PrinterList {
        std::vector<std::string> names;
        std::string defaultName;
        std::map<std::string, PrinterPage> pages;
    };
    // The question of the printers, shared with the thread that asks.
    struct Asking {
        std::mutex lock;
        bool namesIn = false;
        bool givenUp = false;
        PrinterList list;
        std::function<void()> answered; // empty once nobody waits
    };
    // Who hears of the print system's answers; shared with the deliveries.
    struct Listener {
        std::mutex lock;
        std::function<void()> answered;
    };

    PrinterList printerList();
    std::optional<PrinterPage> pageOf(const std::string& name);
    QPageLayout pageLayout();
    bool beginPdf(DocumentSink& target, const QPageLayout& layout);
    bool beginSpool();
    void finish();

    static PrinterList askSystem();

    std::shared_ptr<Asking> asking_;
    std::optional<PrinterList> list_; // asked without a thread
    std::unique_ptr<QPrinter> printer_;
    std::string current_;
    Orientation orientation_ = Orientation::Portrait;
    QString title_;
    DocumentSink* sink_ = nullptr;

    // The document in progress. Qt's PDF writer ends a document as a success
    // even when its writes failed: they go through a device that remembers.
    std::unique_ptr<SinkDevice> sinkDevice_;
    std::unique_ptr<QPdfWriter> pdf_;
    QPagedPaintDevice* device_ = nullptr;
    QPainter painter_;
    std::unique_ptr<QtCanvas> canvas_;
    // A printer's document is spooled into a file of its own and handed to
    // CUPS only when it is whole, so that a stop prints nothing.
    std::unique_ptr<FileSink> spool_;
    std::string spoolMedia_;
    std::shared_ptr<CupsDelivery> delivery_; // the last document handed on
    std::shared_ptr<Listener> listener_;
};

} // namespace ksef
