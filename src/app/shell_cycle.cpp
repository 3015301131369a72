#include "app/shell_cycle.h"

#include <string>
#include <vector>

#include "app/company.h"
#include "app/config.h"
#include "app/demo.h"
#include "app/housekeeping.h"
#include "app/import.h"
#include "app/platform.h"
#include "app/print_jobs.h"
#include "app/settings_panel.h"
#include "core/app.h"
#include "core/busy.h"
#include "core/clipboard_ops.h"
#include "core/fixed_texts.h"
#include "core/input_gate.h"
#include "core/status.h"
#include "registers/register_code.h"
#include "registers/register_file.h"
#include "sheet/marking.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_painter.h"
#include "text/cp1250.h"
#include "text/short_text.h"

namespace ksef {

namespace {

std::string twoDigits(int value) {
    return zeroPadded(value % 100, 2);
}

// Names the hint lists' folder with the platform's separator.
const char* const kHintListHelpLine = "i tworzy listy podpowiedzi w ...26\\KSeF-x.TXT.";

const char* const kHelpText[] = {
    "1. Uruchom stronę KSeF - przycisk powyżej.",
    "2. Wybierz jedną z trzech metod logowania",
    nullptr, // the state's login service, filled in below
    "3. W polu \"NIP firmy\" wklej ze schowka.",
    "4. Uwierzytelnij profilem zaufanym lub inaczej.",
    "5. Wybierz: Faktury,Lista faktur,Podmiot2 ew.1.",
    "6. Zmień \"10 wierszy...\" na \"50 wierszy...",
    "7. Zaznacz zawartość tabelki od",
    "    \"Identyfikator sprzedawcy\" w lewym górnym",
    "    do \"Online\" w prawym dolnym.",
    "8. Zapisz do schowka ( kopiuj Ctrl-C ) i już.",
    "",
    "  Po dłuższej bezczynności trzeba uaktywnić",
    "  KSeF klikając w [Wznów import listy faktur].",
    "",
    "Ten program wykrywa w zawartości schowka",
    "\"KSeF\" (dokładnie \"Nr KSeF\" albo \"Numer KSeF\"),",
    "zapisuje listy faktur do KSeF-S.OKS i KSeF-Z.OKS",
    kHintListHelpLine,
    "",
    "W ORV w opcji A w polu \"Konto...\" klawisz [F10]",
    "pokazuje listę faktur KSeFowych, wybrać i już.",
    "",
};

} // namespace

std::string TodayMonthCode(App& app) {
    Date today = app.ports.clock.today();
    return twoDigits(today.year) + twoDigits(today.month);
}

std::string NextMonthCode(const std::string& yymm) {
    std::string code = yymm;
    if (code.size() < 4) return code + "?"; // never listed: the start month has 4 characters
    if (code.substr(2, 2) == "12") {
        int year = int(TextToNumber(code.substr(0, 2)));
        return twoDigits(year + 1) + "01";
    }
    if (code[3] == '9') {
        code[2] = '1';
        code[3] = '0';
    } else {
        code[3] = char(code[3] + 1);
    }
    return code;
}

void FillRegisterList(App& app) {
    Control& list = app.form.CBrej;
    list.items.clear();
    list.itemIndex = -1;
    const std::string today = TodayMonthCode(app);
    std::string code = app.config.StartMonth.empty() ? "2601" : app.config.StartMonth;
    // At least one month, even when the start month lies after today; a start
    // month that never reaches today stops after a century of months.
    for (int months = 0; months < 1200; ++months) {
        list.addItem(" " + code + "S ");
        list.addItem(" " + code + "Z ");
        code = NextMonthCode(code);
        if (code > today) break;
    }
}

namespace {

// The printer list: the given printers and the program's own PDF file, with
// the default printer chosen, a preferred PDF printer before it, and the PDF
// file where the system chose none. Answers the chosen item.
std::string listPrinters(App& app, const std::vector<std::string>& names,
                         const std::string& defaultName) {
    Control& list = app.form.CBdru;
    list.items.clear();
    list.itemIndex = -1;
    for (const std::string& name : names)
        list.addItem(" " + name);
    list.addItem(std::string(kPdfFileItem));
    list.colour = BaseColour;
    if (!defaultName.empty()) list.itemIndex = list.indexOf(" " + defaultName);
    for (size_t i = 0; i < list.items.size(); ++i)
        if (list.items[i] == kPreferredPdfPrinter) list.itemIndex = int(i);
    // No printer of the system chosen: the program's own PDF file prints.
    if (list.itemIndex < 0) list.itemIndex = list.indexOf(std::string(kPdfFileItem));
    return list.selectedText();
}

} // namespace

void FillPrinterList(App& app) {
    Printer& printer = app.ports.printer;
    const std::string chosen =
        listPrinters(app, printer.printerNames(), printer.defaultPrinterName());
    ReadSettings(app);
    MakePrinterCurrent(app, chosen);
}

void FillPrinterListWithoutSystem(App& app) {
    const std::string chosen = listPrinters(app, {}, {});
    ReadSettings(app);
    MakePrinterCurrent(app, chosen);
}

void ListSystemPrinters(App& app) {
    Printer& printer = app.ports.printer;
    const std::string chosen = app.form.CBdru.selectedText();
    const std::string listed =
        listPrinters(app, printer.printerNames(), printer.defaultPrinterName());
    // An answer that comes after the user's own choice lists the printers
    // and leaves that choice standing.
    if (app.print.PrinterChosen) {
        const int index = app.form.CBdru.indexOf(chosen);
        if (index >= 0) {
            app.form.CBdru.itemIndex = index;
            return;
        }
    }
    MakePrinterCurrent(app, listed);
}

void PrintersNotListed(App& app) {
    ShowBlankLine(app);
    ShowStatus(app, pl("System drukowania nie odpowiada:"));
    ShowStatus(app, pl("nie można odczytać listy drukarek."));
}

void FCreate(App& app, const StartEnvironment& environment, PrinterListAt printers) {
    FormModel& f = app.form;
    ReadCommandLine(app, environment);

    f.CBark.colour = BaseColour;
    f.CBark.sorted = true;
    app.reg.FilingFolderCache.clear();
    f.CBrej.colour = BaseColour;
    app.shell.PendingClick = false;

    FillRegisterList(app);
    app.shell.RegisterCode = TodayMonthCode(app) + "Z";
    app.reg.FilingFolderCache.clear();
    SelectRegisterItem(app);

    if (printers == PrinterListAt::Start) FillPrinterList(app);

    f.LBhis.colour = BaseColour;
    f.P2.caption.clear();
    f.BBzat.visible = false;
    f.Psta.caption.clear();
    f.Psta.colour = BaseColour;
    f.Psta.fontColour = clMaroon;
    f.colour = BaseColour;

    f.A4.left = 0;
    f.A4.top = 0;
    f.resizeControl(f.A4, 1950, 2800);

    LoadOldText(app);

    app.shell.TickCount = 0;
    app.shell.ColourBackTick = 0;
    ResumeImport(app);
}

void TiTimer(App& app) {
    ShellState& s = app.shell;
    app.form.caption = CaptionTitle(app) + "     " + std::string(kVersion) + "     " +
                       NumberText(s.TickCount) + "     " + s.BusyTag;
    s.TickCount += 1;
    // A print job waiting for the print system ends at a tick of its own,
    // also while the import is off.
    if (app.print.Delivering != DeliveryWait::None && !WorkUnderWay(app))
        RunAsWork(app, CheckPrintDelivery);
    if (s.TickCount > s.IdleLimit) return; // the import is off
    if (s.TickCount == s.IdleLimit) {
        app.form.BBimp.enabled = true;
        app.form.colour = clMaroon;
        ShowBlankLine(app);
        ShowStatus(app, pl("   Wyłączam import listy faktur."));
    }
    if (WorkUnderWay(app)) {
        // A tick let through by other work leaves the registers to that
        // work: a waiting mark, the import and the pickup wait for a later tick.
        if (s.TickCount == s.ColourBackTick) app.form.colour = BaseColour;
        if (s.TickCount == 1) FirstTickStartUp(app);
        return;
    }
    RunAsWork(app, [](App& a) {
        const ShellState& t = a.shell;
        if (t.PendingClick) ToggleMark(a);
        if (t.TickCount == t.ColourBackTick) a.form.colour = BaseColour;
        if (t.TickCount > 1) ImportClipboard(a);
        if (t.TickCount > 1) DeliverDemoInvoice(a);
        if (t.TickCount > 1) Housekeeping(a);
        if (t.TickCount == 1) FirstTickStartUp(a);
    });
}

std::string CompanyLine(App& app) {
    std::string line = std::string(37, ' ') + cut(app.config.CompanyName);
    const int limit = app.form.LBhis.width - 20;
    do {
        line.erase(0, 1);
    } while (!line.empty() && app.ports.window.textWidth(line) >= limit);
    return line;
}

void FirstTickStartUp(App& app) {
    FormModel& f = app.form;
    const Config& c = app.config;
    app.shell.BusyTag = "xT";
    f.Pusu.caption.clear();
    f.Pusu.visible = false;

    f.stayOnTop = true;
    ProcessPendingMessages(app);
    f.stayOnTop = false;

    ShowBlankLine(app);
    ShowStatus(app,
               "Program   " + c.ProgramFolder + c.ProgramFileName + "   " + std::string(kVersion));
    ShowBlankLine(app);
    ShowStatus(app, "Import tabeli faktur KSeF  -  NIP  " + c.CompanyNip);
    ShowStatus(app, CompanyLine(app));
    ShowBlankLine(app);
    for (const char* line : kHelpText) {
        if (line)
            ShowStatus(app, pl(line == kHintListHelpLine ? platformPath(line) : line));
        else
            ShowStatus(app, pl("    na przykład \"Zaloguj przez ") + std::string(kStateLoginHost) +
                                "\".");
    }

    ReportUnusableSettings(app);
    ReportCompanyStart(app);
    if (HasCompany(app) && OpenCompanyWindow(app)) {
        ShowBlankLine(app);
        ShowStatus(app, pl("Ta firma jest już otwarta w innym oknie programu."));
    }

    LayOutWindow(app);

    ClearSheetImage(app);
    ClearBusy(app);
    f.focus = "CBark";
    PaintSheet(app);
    CloseSettingsEditor(app);

    app.reg.Entries.clear();
    app.sheet.CellValues.clear();
    app.sheet.PointedEntry = 0;

    if (HasCompany(app)) {
        LoadRegister(app);
        FollowNewestEntry(app);
    }

    app.sheet.CurrentSheet = 0;
    BuildSheet(app);
}

FormPlace PlaceOnScreen(const ScreenRect& screen, const ScreenRect& work) {
    // The whole screen: 29 pixels left for the taskbar of old Windows versions.
    if (work == screen || work.width <= 0 || work.height <= 0)
        return {screen.left + 1, screen.top + 1, screen.height - 29};
    // The taskbar's height differs by version and scaling, and it may stand
    // at any edge: the work area leaves it out.
    return {work.left + 1, work.top + 1, work.height - 2};
}

void LayOutWindow(App& app) {
    FormModel& f = app.form;
    Window& w = app.ports.window;
    const FormPlace place = PlaceOnScreen(w.screenArea(), w.workArea());
    f.centred = false;
    f.left = place.left;
    f.top = place.top;
    f.setClientSize(f.clientWidth, place.height - w.frameHeight());
    const int target = (f.A1.height - 6) * 370 / 560 + 7;
    f.A1.caption.clear();
    f.A2.caption.clear();
    f.A2.bevelOuter = Bevel::None;
    auto widen = [&](int by) {
        f.setClientSize(f.clientWidth + by, f.clientHeight);
        ProcessPendingMessages(app);
    };
    while (f.A1.width <= target)
        widen(81);
    while (f.A1.width >= target)
        widen(-9);
    while (f.A1.width < target)
        widen(1);
    f.A2.left = 3;
    f.A2.top = 3;
    f.A2.width = f.A1.width - 6;
    f.A2.height = f.A1.height - 6;
    app.shell.SheetPixelHeight = int16_t(f.A2.height - 1);
}

void impKlik(App& app) {
    ResumeImport(app);
}

void endKlik(App& app) {
    if (app.form.BBpot.visible)
        CloseSettingsEditor(app);
    else
        app.ports.window.close();
}

void A4LKlik(App& app) {
    ResumeImport(app);
    // A click that ends on no entry leaves no mark waiting: PointedEntry may
    // later name another entry (the housekeeping shows a filed document's).
    app.shell.PendingClick = false;
    if (app.form.Pusu.visible) {
        app.form.Pusu.visible = false;
        return;
    }
    PointEntryAt(app, app.ports.window.pointerImageY());
    if (app.sheet.PointedEntry > 0) app.shell.PendingClick = true;
}

void FormActivate(App& app) {
    ResumeImport(app);
    app.form.Pusu.visible = false;
}

void FormPaint(App& app) {
    PaintSheet(app);
}

} // namespace ksef
