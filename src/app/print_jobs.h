#pragma once
// Print jobs: the current sheet or every sheet of the shown register as one
// document, on the printer chosen in CBdru or into a PDF file of the program's
// own; the stop button and the printer choice.
#include <string>
#include <string_view>

namespace ksef {

struct App;

// CBdru's entry of the program's own: the document is written as a PDF file
// beside the registers, with no printer driver.
constexpr std::string_view kPdfFileItem = " Plik PDF";

void druKlik(App& app);
void drwKlik(App& app);
void zatKlik(App& app);
void druChan(App& app);

void EnterPrintMode(App& app);
void LeavePrintMode(App& app);
bool IsFirstSheetOfJob(const App& app);
bool IsLastSheetOfJob(const App& app);
std::string PageLabel(const App& app);
// "KSeF-2601Z.PDF" in a print-all run, "KSeF-2601Z-3.PDF" for one sheet.
std::string JobName(const App& app);
// Where the built-in PDF entry writes a document of that name: the folder of
// DataPrefix.
std::string PdfFilePath(const App& app, const std::string& jobName);

// Makes the printer of a CBdru entry current: the built-in PDF file, or the
// system printer the entry names after its leading blank, or the system's
// default printer when the system no longer lists that name.
void MakePrinterCurrent(App& app, const std::string& item);

} // namespace ksef
