#pragma once
#include <QPrinter>
#include <memory>

#include "ports/printer.h"

namespace ksef {

// The system's printers (CUPS on Linux) and the one the program prints to.
class QtPrinter : public Printer {
  public:
    QtPrinter();
    ~QtPrinter() override;
    std::vector<std::string> printerNames() override;
    std::string defaultPrinterName() override;
    void setCurrentPrinter(const std::string& name) override;
    std::string currentPrinterName() override;

    // The current printer; nullptr until one has been chosen.
    QPrinter* printer() { return printer_.get(); }

  private:
    std::unique_ptr<QPrinter> printer_;
    std::string current_;
};

} // namespace ksef
