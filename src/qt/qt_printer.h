#pragma once
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ports/printer.h"

class QPdfWriter;
class QPagedPaintDevice;

namespace ksef {

class QtCanvas;
class SinkDevice;

// The system's printers (CUPS on Linux) and the one the program prints to, at
// the printer's own resolution; or a PDF of the program's own, A4 at 1200 dpi,
// made by Qt's PDF writer into the job's sink.
class QtPrinter : public Printer {
  public:
    QtPrinter();
    ~QtPrinter() override;
    QtPrinter(const QtPrinter&) = delete;
    QtPrinter& operator=(const QtPrinter&) = delete;

    // During the start-up the system's printer list is asked for once: the
    // names and the default come from that one answer until
    // forgetPrinterList(); afterwards every call asks again.
    // With CUPS the start-up's question goes on a thread of its own, which
    // runs `answered` (on that thread) when the answer is in. Nothing waits
    // for that thread, not even the program's end: a CUPS server that never
    // answers holds up nothing. Elsewhere `answered` runs at once and the list
    // is asked for at its first use.
    void askInBackground(std::function<void()> answered);
    // False while the start-up's question is still unanswered.
    bool printerListAnswered();
    // The start-up's answer is no longer awaited: `answered` will not run,
    // and until forgetPrinterList() the list is empty, never asked for again.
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

    void forgetPrinterList();

    // The current printer; nullptr until one has been chosen.
    QPrinter* printer() { return printer_.get(); }

    // The PDF file's page, in millimetres: A4 with a margin such as a printer
    // keeps, so that the file prints whole on paper too.
    static constexpr int kPdfResolution = 1200;
    static constexpr double kPdfMargin = 5.0;

  private:
    struct PrinterList {
        std::vector<std::string> names;
        std::string defaultName;
    };
    const PrinterList& printerList();

    void finish();
    bool submitSpooled();

    static PrinterList askSystem();

    // With CUPS, the start-up's question, shared with the thread that asks.
    struct Asking {
        std::mutex lock;
        std::optional<PrinterList> answer;
        std::function<void()> answered; // empty once nobody waits
    };
    std::shared_ptr<Asking> asking_;
    std::optional<PrinterList> list_;
    bool keepList_ = true;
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
    // Where a printer's document is spooled until it ends: only a finished
    // document reaches the printer, so that a stop prints nothing.
    QString spool_;
};

} // namespace ksef
