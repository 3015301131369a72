/*
 * Prints documents either as PDF streamed into a caller's DocumentSink or to a system printer.
 * With KSEF_CUPS the printer list is asked on a detached thread, and a printed document is written
 * as PDF to a temporary spool file that is then handed to a CupsDelivery, whose answer reaches the
 * shared listener; without it a QPrinter is the device. beginDoc chooses the device, begins
 * painter_ and wraps it in a QtCanvas; newPage follows, then endDoc or abort, and finish tears
 * down everything beginDoc built. State shared with background work sits behind the Asking and
 * Listener mutexes.
 */
#include "qt/qt_printer.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <thread>
#include <utility>

#include "qt/qt_canvas.h"
#include "qt/qt_text.h"
#include "text/cp1250.h"

namespace ksef {

// The PDF writer's output, handed to the sink as it comes; a refused write
// makes the device fail for good.
class SinkDevice : public QIODevice {
  public:
    explicit SinkDevice(DocumentSink& sink) : sink_(sink) {}
    bool failed() const { return failed_; }

  protected:
    // The device is opened write-only, so reads are refused.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        // Once a write is refused, every later one fails too without reaching the sink, and endDoc
        // reads failed() to report the document as not done.
        if (failed_ || !sink_.write(data, size_t(size))) {
            failed_ = true;
            return -1;
        }
        return size;
    }

  private:
    DocumentSink& sink_;
    bool failed_ = false;
};

// The spool file of a printer's document, in the temporary folder. The name
// does not end in .pdf: nothing takes it for a document of the user's.
class FileSink : public DocumentSink {
  public:
    bool create() {
        // QTemporaryFile only picks a unique name; auto-removal is off and it is closed so that
        // file_ can reopen it and this object alone decides when it is removed.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/ksef-print-XXXXXX.spool"));
        file.setAutoRemove(false);
        if (!file.open()) return false;
        name_ = file.fileName();
        file.close();
        file_.setFileName(name_);
        return file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    bool write(const char* data, size_t size) override {
        // A short write counts as refused, which SinkDevice turns into a lasting failure.
        return file_.write(data, qint64(size)) == qint64(size);
    }
    // The whole file on the disk, closed; false when a write failed.
    bool close() {
        // Both the flush result and any error left on the file decide success, so a failure from
        // an earlier write is reported here too.
        const bool flushed = file_.flush();
        file_.close();
        return flushed && file_.error() == QFileDevice::NoError;
    }
    // The name as the system spells it.
    std::string path() const { return QFile::encodeName(name_).toStdString(); }
    // Removes the file, unless it has been handed on.
    ~FileSink() override {
        file_.close();
        // After handOn the name is empty and the file stays on disk.
        if (!name_.isEmpty()) QFile::remove(name_);
    }
    void handOn() { name_.clear(); }

  private:
    QString name_;
    QFile file_;
};

// The listener is shared so that a delivery's callback, which holds its own pointer, can still
// lock it after this printer is gone.
QtPrinter::QtPrinter() : listener_(std::make_shared<Listener>()) {}

QtPrinter::~QtPrinter() {
    // Clearing both callbacks under their locks keeps the printer-list thread and the delivery
    // from calling into the owner once it is destroyed.
    if (asking_) {
        const std::lock_guard<std::mutex> hold(asking_->lock);
        asking_->answered = nullptr;
    }
    onDeliveryAnswer(nullptr);
    if (printing()) abort();
}

QtPrinter::PrinterList QtPrinter::askSystem() {
    PrinterList list;
#ifdef KSEF_CUPS
    CupsPrinters cups = AskCupsPrinters();
    list.names = std::move(cups.names);
    list.defaultName = std::move(cups.defaultName);
    for (const std::string& name : list.names) {
        PrinterPage page;
        // A printer whose page question fails gets no entry in pages, so pageOf gives nullopt and
        // pageLayout falls back to A4.
        if (AskCupsPage(name, page)) list.pages[name] = page;
    }
#else
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        list.names.push_back(fromQString(name));
    list.defaultName = fromQString(QPrinterInfo::defaultPrinterName());
#endif
    return list;
}

// (Qt's own printer list is asked for on the main thread only.)
void QtPrinter::askInBackground(std::function<void()> answered) {
#ifdef KSEF_CUPS
    // Asked once only: not while asking_ exists and not once list_ has been cached; in every other
    // case the callback runs at once.
    if (!asking_ && !list_) {
        asking_ = std::make_shared<Asking>();
        asking_->answered = std::move(answered);
        // Detached: the window and the program's end never wait for it. The
        // names come first; the sheets, one question a printer, follow.
        std::thread([asking = asking_] {
            CupsPrinters cups = AskCupsPrinters();
            // A copy for the page loop, since cups.names is moved into the shared list under the
            // lock.
            std::vector<std::string> names = cups.names;
            {
                const std::lock_guard<std::mutex> hold(asking->lock);
                asking->list.names = std::move(cups.names);
                asking->list.defaultName = std::move(cups.defaultName);
                asking->namesIn = true;
                // The callback runs with the lock held, so it must not call the members here that
                // take the same lock.
                if (asking->answered) asking->answered();
                asking->answered = nullptr;
            }
            for (const std::string& name : names) {
                PrinterPage page;
                if (!AskCupsPage(name, page)) continue;
                // The lock is taken per printer, so readers see the pages fill in one at a time.
                const std::lock_guard<std::mutex> hold(asking->lock);
                asking->list.pages[name] = page;
            }
        }).detach();
        return;
    }
#endif
    if (answered) answered();
}

bool QtPrinter::printerListAnswered() {
    if (!asking_) return true;
    const std::lock_guard<std::mutex> hold(asking_->lock);
    return asking_->namesIn && !asking_->givenUp;
}

void QtPrinter::giveUpPrinterList() {
    if (!asking_) return;
    const std::lock_guard<std::mutex> hold(asking_->lock);
    asking_->answered = nullptr;
    // Giving up before the names arrive sets givenUp for good: printerList stays empty and
    // printerListAnswered stays false even after the thread finishes.
    if (!asking_->namesIn) asking_->givenUp = true;
}

// Never waits in a window: the answer asked on the thread, or nothing yet.
QtPrinter::PrinterList QtPrinter::printerList() {
    if (asking_) {
        // The list is copied under the lock because the thread may still be adding pages.
        const std::lock_guard<std::mutex> hold(asking_->lock);
        if (!asking_->namesIn || asking_->givenUp) return {};
        return asking_->list;
    }
    // Without background asking, the first call asks the system and the answer is kept for this
    // printer's life.
    if (!list_) list_ = askSystem();
    return *list_;
}

std::optional<PrinterPage> QtPrinter::pageOf(const std::string& name) {
    const PrinterList list = printerList();
    const auto page = list.pages.find(name);
    if (page == list.pages.end()) return std::nullopt;
    return page->second;
}

std::vector<std::string> QtPrinter::printerNames() {
    return printerList().names;
}

std::string QtPrinter::defaultPrinterName() {
    return printerList().defaultName;
}

void QtPrinter::setCurrentPrinter(const std::string& name) {
    if (printing()) return; // the document in progress stays on its printer
#ifdef KSEF_CUPS
    // With CUPS only a name on the list is accepted; without it, a QPrinter in high resolution is
    // made at the first valid name and renamed after that.
    const std::vector<std::string> names = printerNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) return;
#else
    const QPrinterInfo info = QPrinterInfo::printerInfo(toQString(name));
    if (info.isNull()) return; // not a printer of this system: keep the current one
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    else
        printer_->setPrinterName(info.printerName());
#endif
    current_ = name;
}

std::string QtPrinter::currentPrinterName() {
    return current_;
}

void QtPrinter::setOrientation(Orientation orientation) {
    orientation_ = orientation;
}

void QtPrinter::setTitle(const std::string& title) {
    title_ = toQString(title);
}

void QtPrinter::setOutput(DocumentSink* sink) {
    sink_ = sink;
}

// The page of the program's own PDF file, or of the current printer's
// default sheet where the print system tells it.
QPageLayout QtPrinter::pageLayout() {
    const auto orientation =
        orientation_ == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape;
    // A sink gets the program's own A4 page; only a printer uses the sheet CUPS reported, in
    // millimetres, where FuzzyMatch lets a size near a standard one take that standard size.
    if (!sink_) {
        if (const std::optional<PrinterPage> page = pageOf(current_)) {
            const QPageSize size(QSizeF(page->width, page->length), QPageSize::Millimeter,
                                 QString(), QPageSize::FuzzyMatch);
            return QPageLayout(size, orientation,
                               QMarginsF(page->left, page->top, page->right, page->bottom),
                               QPageLayout::Millimeter);
        }
    }
    return QPageLayout(QPageSize(QPageSize::A4), orientation,
                       QMarginsF(kPdfMargin, kPdfMargin, kPdfMargin, kPdfMargin),
                       QPageLayout::Millimeter);
}

bool QtPrinter::beginPdf(DocumentSink& target, const QPageLayout& layout) {
    sinkDevice_ = std::make_unique<SinkDevice>(target);
    // Unbuffered, so each chunk the writer produces goes straight to the sink and a refusal shows
    // at once.
    sinkDevice_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    pdf_ = std::make_unique<QPdfWriter>(sinkDevice_.get());
    pdf_->setResolution(kPdfResolution);
    pdf_->setPageLayout(layout);
    pdf_->setTitle(title_);
    pdf_->setCreator(QStringLiteral("KSeF"));
    device_ = pdf_.get();
    return true;
}

bool QtPrinter::beginSpool() {
#ifdef KSEF_CUPS
    // Spooling needs a chosen printer; without one beginDoc fails and finish clears the partial
    // state.
    if (current_.empty()) return false;
    spool_ = std::make_unique<FileSink>();
    if (!spool_->create()) {
        spool_.reset();
        return false;
    }
    const QPageLayout layout = pageLayout();
    const std::optional<PrinterPage> page = pageOf(current_);
    // The media name travels with the spool to the delivery; it is empty when the printer's sheet
    // is unknown.
    spoolMedia_ = page ? page->media : std::string();
    return beginPdf(*spool_, layout);
#else
    if (!printer_) return false;
    printer_->setDocName(title_);
    printer_->setCreator(QStringLiteral("KSeF"));
    printer_->setPageOrientation(orientation_ == Orientation::Portrait ? QPageLayout::Portrait
                                                                       : QPageLayout::Landscape);
    device_ = printer_.get();
    return true;
#endif
}

bool QtPrinter::beginDoc() {
    if (printing()) return false;
    // A set sink always wins over the printer; any failure here or in painter_.begin goes through
    // finish, so a later beginDoc starts from nothing.
    const bool ready = sink_ ? beginPdf(*sink_, pageLayout()) : beginSpool();
    if (!ready || !painter_.begin(device_)) {
        finish();
        return false;
    }
    // The canvas borrows painter_, which stays begun across all pages until endDoc or abort.
    canvas_ = std::make_unique<QtCanvas>(painter_);
    return true;
}

bool QtPrinter::newPage() {
    // Outside a document no page is started and the result is false.
    return printing() && device_->newPage();
}

bool QtPrinter::endDoc() {
    if (!printing()) return false;
    // The canvas goes first because it points at painter_.
    canvas_.reset();
    bool done = painter_.end();
    if (sinkDevice_ && sinkDevice_->failed()) done = false;
    if (spool_) {
        // close runs even when painting failed, so the file is always flushed and closed before
        // finish removes it.
        done = spool_->close() && done;
        if (done) {
            // On its way: CUPS is told on a thread, and the spool file goes
            // with the delivery.
            if (delivery_) delivery_->forget();
            delivery_ =
                CupsDelivery::start(current_, spool_->path(), title_.toUtf8().toStdString(),
                                    spoolMedia_, [listener = listener_] {
                                        const std::lock_guard<std::mutex> hold(listener->lock);
                                        if (listener->answered) listener->answered();
                                    });
            // From here the spool file belongs to the delivery, so finish no longer removes it.
            spool_->handOn();
        }
    }
    finish();
    return done;
}

void QtPrinter::abort() {
    if (!printing()) return;
    canvas_.reset();
    // Only a QPrinter job is cancelled at the printer; a PDF just ends, and finish drops the spool
    // file.
    if (printer_ && device_ == printer_.get()) printer_->abort();
    painter_.end();
    finish();
}

bool QtPrinter::printing() {
    return painter_.isActive();
}

// Outside a document the sizes are the QPrinter's own, or 0 when none exists yet.
int QtPrinter::pageWidth() {
    if (device_) return device_->width();
    return printer_ ? printer_->width() : 0;
}

int QtPrinter::pageHeight() {
    if (device_) return device_->height();
    return printer_ ? printer_->height() : 0;
}

Canvas& QtPrinter::canvas() {
    if (canvas_) return *canvas_;
    // Outside a document the drawing goes nowhere.
    static QImage nowhere(1, 1, QImage::Format_RGB32);
    static QtCanvas idle(nowhere);
    return idle;
}

void QtPrinter::finish() {
    // The order matters: the canvas before the painter, the painter before the PDF writer, and the
    // writer before the device it writes into.
    canvas_.reset();
    if (painter_.isActive()) painter_.end();
    device_ = nullptr;
    pdf_.reset();
    sinkDevice_.reset();
    spool_.reset();
    spoolMedia_.clear();
}

Delivery QtPrinter::delivery() {
    // With no delivery at all, the document counts as taken.
    if (!delivery_) return Delivery::Taken;
    switch (delivery_->state()) {
    case CupsDelivery::State::Pending:
        return Delivery::Pending;
    case CupsDelivery::State::Refused:
        return Delivery::Refused;
    case CupsDelivery::State::Taken:
        break;
    }
    return Delivery::Taken;
}

std::string QtPrinter::deliveryError() {
    return delivery_ ? toCp1250(delivery_->error()) : std::string();
}

void QtPrinter::giveUpDelivery() {
    if (delivery_) delivery_->giveUp();
}

bool QtPrinter::keepUndelivered(DocumentSink& sink) {
    if (!delivery_) return false;
    // The delivery's spool file is copied into the sink in 64 KiB pieces; the result is true only
    // when the end of the file is reached with every write accepted.
    QFile file(QFile::decodeName(delivery_->file().c_str()));
    if (!file.open(QIODevice::ReadOnly)) return false;
    char buffer[65536];
    for (;;) {
        const qint64 got = file.read(buffer, sizeof buffer);
        if (got < 0) return false;
        if (got == 0) return true;
        if (!sink.write(buffer, size_t(got))) return false;
    }
}

void QtPrinter::onDeliveryAnswer(std::function<void()> answered) {
    // The callback is swapped under the lock the delivery's answer takes, so a null callback stops
    // further calls.
    const std::lock_guard<std::mutex> hold(listener_->lock);
    listener_->answered = std::move(answered);
}

} // namespace ksef
