#pragma once
// The state of printing: the print-all run, the built-in PDF file chosen as the
// printer, and where the document in progress is being written.
#include <string>

namespace ksef {

struct PrintState {
    bool PrintAllRun = false;
    // CBdru's own entry " Plik PDF" is the current printer.
    bool PdfFileChosen = false;
    // A document in progress that goes to a PDF file of the program's own is
    // written to JobTempFile and becomes JobFile when it ends; both are empty
    // for a printer's document.
    std::string JobFile;
    std::string JobTempFile;
};

} // namespace ksef
