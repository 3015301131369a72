#pragma once
// Print jobs: the current sheet or every sheet of the shown register as one
// document, on the printer chosen in CBdru or into a PDF file of the program's
// own; the stop button and the printer choice.
#include <chrono>
#include <string>
#include <string_view>

namespace ksef {

struct App;

// CBdru's entry of the program's own: the document is written as a PDF file
// beside the registers, with no printer driver.
constexpr std::string_view kPdfFileItem = " Plik PDF";

// How long a job waits for the print system to take a printer's document.
// Meanwhile the window goes on (ticks, imports, filing) with the print
// buttons locked; then the job is said failed and the document kept as the
// PDF file the entry " Plik PDF" would have written.
constexpr std::chrono::seconds kDeliveryBound{30};

void druKlik(App& app);
void drwKlik(App& app);
void zatKlik(App& app);
void druChan(App& app);

// The print system's answer about a printer's document on its way, looked
// for at every tick and when the system answers: the job ends with what it
// said, or with the bound passed, or with the stop button.
void CheckPrintDelivery(App& app);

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
