#pragma once
// The main window's life: start-up, the one-second tick, the import's idle
// switch-off, and the handlers of the buttons and the sheet that belong to it.
#include <string>

#include "ports/window.h"

namespace ksef {

struct App;
struct StartEnvironment;

// The start-up order. Asking the print system for its printers can take
// long: a window that shows first runs FCreate without the printer list
// (and the settings read with it) and FillPrinterList once it is on the
// screen, before its first tick or any handler.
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
