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
#include <thread>
#include <utility>

#include "qt/qt_canvas.h"
#include "qt/qt_text.h"

#ifdef KSEF_CUPS
#include <cups/cups.h>
#include <dlfcn.h>
#endif

namespace ksef {

#ifdef KSEF_CUPS
namespace {

// The few functions of libcups the program calls itself, from the library
// loaded at their first use; all null where it cannot be loaded.
struct Cups {
    decltype(&cupsGetDests) getDests = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsPrintFile) printFile = nullptr;
    bool loaded() const { return getDests && freeDests && addOption && freeOptions && printFile; }
};

template <typename F> void bind(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
}

const Cups& cups() {
    static const Cups functions = [] {
        Cups c;
        void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return c;
        bind(library, "cupsGetDests", c.getDests);
        bind(library, "cupsFreeDests", c.freeDests);
        bind(library, "cupsAddOption", c.addOption);
        bind(library, "cupsFreeOptions", c.freeOptions);
        bind(library, "cupsPrintFile", c.printFile);
        return c.loaded() ? c : Cups{};
    }();
    return functions;
}

} // namespace
#endif

// The PDF writer's output, handed to the sink as it comes; a refused write
// makes the device fail for good.
class SinkDevice : public QIODevice {
  public:
    explicit SinkDevice(DocumentSink& sink) : sink_(sink) {}
    bool failed() const { return failed_; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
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

QtPrinter::QtPrinter() = default;

// (Qt's own printer list is asked for on the main thread only.)
void QtPrinter::askInBackground(std::function<void()> answered) {
#ifdef KSEF_CUPS
    if (!asking_ && !list_) {
        asking_ = std::make_shared<Asking>();
        asking_->answered = std::move(answered);
        // Detached: the window and the program's end never wait for it.
        std::thread([asking = asking_] {
            PrinterList list = askSystem();
            const std::lock_guard<std::mutex> hold(asking->lock);
            asking->answer = std::move(list);
            if (asking->answered) asking->answered();
        }).detach();
        return;
    }
#endif
    if (answered) answered();
}

bool QtPrinter::printerListAnswered() {
    if (!asking_) return true;
    const std::lock_guard<std::mutex> hold(asking_->lock);
    return asking_->answer.has_value();
}

void QtPrinter::giveUpPrinterList() {
    if (!asking_) return;
    {
        const std::lock_guard<std::mutex> hold(asking_->lock);
        asking_->answered = nullptr;
    }
    asking_.reset();
    list_ = PrinterList{};
    keepList_ = true;
}

QtPrinter::~QtPrinter() {
    if (asking_) {
        const std::lock_guard<std::mutex> hold(asking_->lock);
        asking_->answered = nullptr;
    }
    if (printing()) abort();
}

// With CUPS, one question gives the names (an instance after a slash, as
// Qt names them) and the default, without loading Qt's print support plugin.
QtPrinter::PrinterList QtPrinter::askSystem() {
    PrinterList list;
#ifdef KSEF_CUPS
    const Cups& c = cups();
    if (!c.loaded()) return list;
    cups_dest_t* dests = nullptr;
    const int count = c.getDests(&dests);
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromLocal8Bit(dests[i].name);
        if (dests[i].instance) name += QLatin1Char('/') + QString::fromLocal8Bit(dests[i].instance);
        list.names.push_back(fromQString(name));
        if (dests[i].is_default && list.defaultName.empty()) list.defaultName = fromQString(name);
    }
    c.freeDests(count, dests);
#else
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        list.names.push_back(fromQString(name));
    list.defaultName = fromQString(QPrinterInfo::defaultPrinterName());
#endif
    return list;
}

const QtPrinter::PrinterList& QtPrinter::printerList() {
    if (asking_) {
        // The start-up's answer; never waited for: without it the list is empty.
        std::optional<PrinterList> answer;
        {
            const std::lock_guard<std::mutex> hold(asking_->lock);
            answer = std::move(asking_->answer);
            asking_->answered = nullptr;
        }
        asking_.reset();
        list_ = answer ? std::move(*answer) : PrinterList{};
        if (keepList_) return *list_;
    }
    if (list_ && keepList_) return *list_;
    list_ = askSystem();
    return *list_;
}

void QtPrinter::forgetPrinterList() {
    keepList_ = false;
    list_.reset();
}

std::vector<std::string> QtPrinter::printerNames() {
    return printerList().names;
}

std::string QtPrinter::defaultPrinterName() {
    return printerList().defaultName;
}

void QtPrinter::setCurrentPrinter(const std::string& name) {
    if (printing()) return; // the document in progress stays on its printer
    const QPrinterInfo info = QPrinterInfo::printerInfo(toQString(name));
    if (info.isNull()) return; // not a printer of this system: keep the current one
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    else
        printer_->setPrinterName(info.printerName());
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

bool QtPrinter::beginDoc() {
    if (printing()) return false;
    const auto orientation =
        orientation_ == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape;
    if (sink_) {
        sinkDevice_ = std::make_unique<SinkDevice>(*sink_);
        sinkDevice_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        pdf_ = std::make_unique<QPdfWriter>(sinkDevice_.get());
        pdf_->setResolution(kPdfResolution);
        pdf_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation,
                                        QMarginsF(kPdfMargin, kPdfMargin, kPdfMargin, kPdfMargin),
                                        QPageLayout::Millimeter));
        pdf_->setTitle(title_);
        pdf_->setCreator(QStringLiteral("KSeF"));
        device_ = pdf_.get();
    } else {
        if (!printer_) return false;
        printer_->setDocName(title_);
        printer_->setCreator(QStringLiteral("KSeF"));
        printer_->setPageOrientation(orientation);
#ifdef KSEF_CUPS
        // CUPS would print whatever the painter ends, also a stopped job: the
        // document is spooled here and handed to CUPS only when it is whole.
        // The name does not end in .pdf, so the printer keeps its own page.
        QTemporaryFile spool(QDir::tempPath() + QStringLiteral("/ksef-print-XXXXXX.spool"));
        spool.setAutoRemove(false);
        if (!spool.open()) return false;
        spool_ = spool.fileName();
        spool.close();
        printer_->setOutputFileName(spool_);
#endif
        device_ = printer_.get();
    }
    if (!painter_.begin(device_)) {
        finish();
        return false;
    }
    canvas_ = std::make_unique<QtCanvas>(painter_);
    return true;
}

bool QtPrinter::newPage() {
    return printing() && device_->newPage();
}

bool QtPrinter::endDoc() {
    if (!printing()) return false;
    canvas_.reset();
    bool done = painter_.end();
    if (sinkDevice_ && sinkDevice_->failed()) done = false;
    if (done && !spool_.isEmpty()) done = submitSpooled();
    finish();
    return done;
}

void QtPrinter::abort() {
    if (!printing()) return;
    canvas_.reset();
    if (device_ == printer_.get() && spool_.isEmpty()) printer_->abort();
    painter_.end();
    finish();
}

bool QtPrinter::printing() {
    return painter_.isActive();
}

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
    canvas_.reset();
    if (painter_.isActive()) painter_.end();
    device_ = nullptr;
    pdf_.reset();
    sinkDevice_.reset();
    if (!spool_.isEmpty()) {
        QFile::remove(spool_);
        spool_.clear();
        if (printer_) printer_->setOutputFileName(QString());
    }
}

bool QtPrinter::submitSpooled() {
#ifdef KSEF_CUPS
    // The options Qt itself gives CUPS for a printer's document.
    const QByteArray media = printer_->pageLayout().pageSize().key().toUtf8();
    const Cups& c = cups();
    if (!c.loaded()) return false;
    cups_option_t* options = nullptr;
    int count = 0;
    count = c.addOption("media", media.constData(), count, &options);
    count = c.addOption("sides", "one-sided", count, &options);
    const QByteArray queue = printer_->printerName().section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const int job = c.printFile(queue.constData(), QFile::encodeName(spool_).constData(),
                                title_.toUtf8().constData(), count, options);
    c.freeOptions(count, options);
    return job > 0;
#else
    return true;
#endif
}

} // namespace ksef
