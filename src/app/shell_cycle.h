#pragma once
// The main window's life: start-up, the one-second tick, the import's idle
// switch-off, and the handlers of the buttons and the sheet that belong to it.
#include <string>

#include "ports/window.h"

namespace ksef {

struct App;
struct StartEnvironment;

// The start-up order. Asking the print system for its printers can take
// long, and a print system that never answers must hold nothing up: a window
// runs FCreate without the printer list (and the settings read with it) and
// asks the system on a thread of its own. Before its first tick or handler
// it runs FillPrinterList when the answer is in, otherwise
// FillPrinterListWithoutSystem; an answer that comes later is listed with
// ListSystemPrinters, and a wait that lasts too long ends with
// PrintersNotListed.
enum class PrinterListAt { Start, AfterShow };
void FCreate(App& app, const StartEnvironment& environment,
             PrinterListAt printers = PrinterListAt::Start);
void TiTimer(App& app);

void impKlik(App& app);
void endKlik(App& app);
void A4LKlik(App& app);
// The form's activation inside the program (back from a window of its own):
// A4LKlik without the hit test, so that it never marks an entry.
void FormActivate(App& app);
// The form's paint message.
void FormPaint(App& app);

// Pieces of the start-up, open for tests.
void FillRegisterList(App& app);
std::string NextMonthCode(const std::string& yymm);
std::string TodayMonthCode(App& app);
void FillPrinterList(App& app);
// The settings read, with only the program's own PDF file listed and chosen.
void FillPrinterListWithoutSystem(App& app);
// The system's printers listed and one chosen, as at start-up, unless the
// user has chosen one already; the settings are not read again.
void ListSystemPrinters(App& app);
// The print system did not answer: the history says so; the list keeps only
// the program's own PDF file.
void PrintersNotListed(App& app);
void FirstTickStartUp(App& app);
std::string CompanyLine(App& app);
void LayOutWindow(App& app);

// The form's outer place and height on the screen: at the top left of the
// work area (the screen less the taskbar), as high as the work area allows.
struct FormPlace {
    int left = 0, top = 0, height = 0;
    bool operator==(const FormPlace&) const = default;
};
FormPlace PlaceOnScreen(const ScreenRect& screen, const ScreenRect& work);

} // namespace ksef
