#include "qt/qt_printer.h"

#include <QPrinterInfo>

#include "qt/qt_text.h"

namespace ksef {

QtPrinter::QtPrinter() = default;
QtPrinter::~QtPrinter() = default;

std::vector<std::string> QtPrinter::printerNames() {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(fromQString(name));
    return names;
}

std::string QtPrinter::defaultPrinterName() {
    return fromQString(QPrinterInfo::defaultPrinterName());
}

void QtPrinter::setCurrentPrinter(const std::string& name) {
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

} // namespace ksef
