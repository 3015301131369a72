#pragma once
// The state of printing: the print-all run, the built-in PDF file chosen as the
// printer, and where the document in progress is being written.
#include <memory>
#include <string>

#include "ports/printer.h"

namespace ksef {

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
};

} // namespace ksef
