#pragma once
#include <string>
#include <vector>

namespace ksef {

// The system's printers.
class Printer {
  public:
    virtual ~Printer() = default;
    virtual std::vector<std::string> printerNames() = 0;
    // Empty when the system has no default printer.
    virtual std::string defaultPrinterName() = 0;
    // Make the named printer the one the program prints to.
    virtual void setCurrentPrinter(const std::string& name) = 0;
    virtual std::string currentPrinterName() = 0;
};

} // namespace ksef
