#pragma once
// The state of printing: the print-all run, the built-in PDF file chosen as the
// printer, and where the document in progress is being written.
#include <chrono>
#include <memory>
#include <string>

#include "ports/printer.h"

namespace ksef {

// A printer's document handed to the print system: the job waits for its
// answer without holding the window, or, given up on, only listens for it.
enum class DeliveryWait { None, Answer, LateAnswer };

struct PrintState {
    bool PrintAllRun = false;
    // CBdru's own entry " Plik PDF" is the current printer.
    bool PdfFileChosen = false;
    // A document in progress that goes to a PDF file of the program's own is
    // written into JobOutput, a temporary file of the job's own (a PdfJobFile
    // of app/), which becomes JobFile when it ends whole; both are empty for a
    // printer's document.
    std::string JobFile;
    std::unique_ptr<DocumentSink> JobOutput;

    // The printer's document on its way: the job's name and page label as
    // "Gotowy" says them, the printer, and how long the job waits for it.
    DeliveryWait Delivering = DeliveryWait::None;
    std::string DeliveryJob;
    std::string DeliveryLabel;
    std::string DeliveryPrinter;
    std::chrono::system_clock::time_point DeliveryDeadline;

    // The user has chosen an entry of CBdru: a late answer of the print
    // system lists its printers but leaves that choice as it is.
    bool PrinterChosen = false;
};

} // namespace ksef
