#include "app/print_jobs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/print_file.h"
#include "app/sheet_handlers.h"
#include "core/app.h"
#include "core/busy.h"
#include "core/clipboard_ops.h"
#include "core/status.h"
#include "print/print_renderer.h"
#include "registers/documents.h"
#include "text/cp1250.h"
#include "text/paths.h"
#include "text/short_text.h"

namespace ksef {

namespace fs = std::filesystem;

namespace {

// Printer drivers may change the process's current folder inside their calls;
// every call that begins, pages, ends or aborts a document is bracketed.
template <class Call> bool keepingFolder(Call call) {
    std::error_code error;
    const fs::path before = fs::current_path(error);
    const bool result = call();
    if (!error) {
        std::error_code ignored;
        if (fs::current_path(ignored) != before) fs::current_path(before, ignored);
    }
    return result;
}

PdfJobFile* jobFile(App& app) {
    return static_cast<PdfJobFile*>(app.print.JobOutput.get());
}

// The job is over: what was written of a file that did not become the
// document goes.
void discardJobFile(App& app) {
    app.ports.printer.setOutput(nullptr);
    if (PdfJobFile* file = jobFile(app)) file->discard();
    app.print.JobOutput.reset();
    app.print.JobFile.clear();
}

void reportUnsaved(App& app, const std::string& file, const std::string& reason) {
    ShowStatus(app, pl("Nie można zapisać pliku  ") + file);
    if (!reason.empty()) ShowStatus(app, pl("Błąd zapisu: ") + reason);
}

void abortDocument(App& app) {
    Printer& printer = app.ports.printer;
    keepingFolder([&] {
        printer.abort();
        return true;
    });
    discardJobFile(app);
}

// A failure stops a print-all run: the remaining sheets find it stopped and
// print nothing.
void stopRun(App& app) {
    if (app.print.PrintAllRun) app.form.BBzat.visible = false;
}

void reportPrinterFailure(App& app, std::string_view what) {
    const std::string name = app.ports.printer.currentPrinterName();
    if (name.empty())
        ShowStatus(app, pl("Nie wybrano drukarki, nic nie wydrukowano"));
    else
        ShowStatus(app, std::string(what) + name);
}

bool beginDocument(App& app, const std::string& jobName) {
    Printer& printer = app.ports.printer;
    PrintState& ps = app.print;
    // The printer's answer about an earlier document is not told any more:
    // it would be taken for this one's.
    if (ps.Delivering == DeliveryWait::LateAnswer) ps.Delivering = DeliveryWait::None;
    printer.setOrientation(Orientation::Portrait);
    CopyToClipboard(app, jobName);
    printer.setTitle(jobName);
    discardJobFile(app);
    if (ps.PdfFileChosen) {
        ps.JobFile = PdfFilePath(app, jobName);
        // Jobs that ended without finishing, killed or crashed, leave their
        // temporary files here: the next job of the folder clears them.
        RemoveAbandonedPrintFiles(ps.JobFile.substr(0, ps.JobFile.find_last_of(kSep) + 1));
        auto file = std::make_unique<PdfJobFile>();
        if (!file->create(ps.JobFile)) {
            ShowStatus(app, pl("Nie można utworzyć pliku  ") + ps.JobFile);
            discardJobFile(app);
            return false;
        }
        ps.JobOutput = std::move(file);
    }
    printer.setOutput(ps.JobOutput.get());
    if (keepingFolder([&] { return printer.beginDoc(); })) return true;

    if (!ps.JobFile.empty())
        ShowStatus(app, pl("Nie można utworzyć pliku  ") + ps.JobFile);
    else
        reportPrinterFailure(app, pl("Drukarka nie przyjęła wydruku  "));
    discardJobFile(app);
    return false;
}

// The file of a finished document, checked whole, takes its name. False, with
// nothing left behind, when it is not whole or cannot be named.
bool completeJobFile(App& app) {
    PdfJobFile* file = jobFile(app);
    if (!file) return true;
    const std::string name = app.print.JobFile;
    const bool done = file->complete();
    if (!done) reportUnsaved(app, name, file->reason());
    discardJobFile(app);
    return done;
}

// A printer's document that the printer did not take is kept as the PDF
// file the entry " Plik PDF" would have written, and said so.
void keepUndeliveredFile(App& app) {
    const std::string path = PdfFilePath(app, app.print.DeliveryJob);
    PdfJobFile file;
    if (!file.create(path)) {
        reportUnsaved(app, path, file.reason());
        return;
    }
    if (!app.ports.printer.keepUndelivered(file)) {
        file.discard();
        reportUnsaved(app, path, file.reason());
        return;
    }
    if (!file.complete()) {
        reportUnsaved(app, path, file.reason());
        return;
    }
    ShowStatus(app, "Zapisano  " + path);
}

// Says what became of the printer's document on its way; false while the
// print system has not answered and the job still waits for it.
bool settleDelivery(App& app) {
    PrintState& ps = app.print;
    Printer& printer = app.ports.printer;
    Delivery delivery = printer.delivery();
    const bool stopped = !app.form.BBzat.visible;
    const bool late = app.ports.clock.now() >= ps.DeliveryDeadline;
    if (delivery == Delivery::Pending) {
        if (!stopped && !late) return false;
        printer.giveUpDelivery();
        delivery = printer.delivery();
    }
    // The reports let ticks in: none of them finds the job still waiting.
    ps.Delivering = DeliveryWait::None;
    if (delivery == Delivery::Taken) {
        ShowStatus(app, "Gotowy  " + ps.DeliveryJob + ps.DeliveryLabel);
        return true;
    }
    if (stopped) {
        ShowStatus(app, "Druk przerwano");
    } else {
        ShowBlankLine(app);
        ShowStatus(app, pl("Drukarka nie przyjęła wydruku  ") + ps.DeliveryPrinter);
        if (late)
            ShowStatus(app, pl("System drukowania nie odpowiada od ") +
                                NumberText(int32_t(kDeliveryBound.count())) + " s");
        else if (const std::string why = printer.deliveryError(); !why.empty())
            ShowStatus(app, "   " + why);
        keepUndeliveredFile(app);
    }
    // Sent whole, it may still be printed: the program listens for that.
    if (delivery == Delivery::Pending) ps.Delivering = DeliveryWait::LateAnswer;
    return true;
}

// After Finished: the next page, or the end of the document.
void closePage(App& app, const std::string& jobName) {
    Printer& printer = app.ports.printer;
    const bool last = IsLastSheetOfJob(app);
    const std::string file = app.print.JobFile;
    const bool paged = keepingFolder([&] { return last ? printer.endDoc() : printer.newPage(); });
    if (!paged) {
        if (!last) abortDocument(app);
        if (!file.empty())
            reportUnsaved(app, file, jobFile(app) ? jobFile(app)->reason() : std::string());
        else
            reportPrinterFailure(app, pl("Błąd drukarki, druk przerwano  "));
        discardJobFile(app);
        stopRun(app);
        return;
    }
    if (last && !completeJobFile(app)) {
        stopRun(app);
        return;
    }
    if (last && file.empty()) {
        // The printer's document is on its way; the job ends when the print
        // system answers, now or at a later tick.
        PrintState& ps = app.print;
        ps.Delivering = DeliveryWait::Answer;
        ps.DeliveryJob = jobName;
        ps.DeliveryLabel = PageLabel(app);
        ps.DeliveryPrinter = printer.currentPrinterName();
        ps.DeliveryDeadline = app.ports.clock.now() + kDeliveryBound;
        settleDelivery(app);
        return;
    }
    ShowStatus(app, "Gotowy  " + jobName + PageLabel(app));
    if (last && !file.empty()) ShowStatus(app, "Zapisano  " + file);
}

bool awaitingDelivery(const App& app) {
    return app.print.Delivering == DeliveryWait::Answer;
}

std::string itemOfPrinterInUse(App& app) {
    if (!app.print.JobFile.empty()) return std::string(kPdfFileItem);
    return " " + app.ports.printer.currentPrinterName();
}

} // namespace

std::string JobName(const App& app) {
    std::string name = "KSeF-" + app.shell.RegisterCode;
    if (!app.print.PrintAllRun) name += "-" + NumberText(app.sheet.CurrentSheet);
    return cut(name + ".PDF");
}

std::string PageLabel(const App& app) {
    if (!app.print.PrintAllRun) return {};
    return "  str." + NumberText(app.sheet.CurrentSheet);
}

bool IsFirstSheetOfJob(const App& app) {
    return !app.print.PrintAllRun || app.sheet.CurrentSheet == 1;
}

bool IsLastSheetOfJob(const App& app) {
    return !app.print.PrintAllRun || size_t(app.sheet.CurrentSheet) == app.form.CBark.items.size();
}

std::string PdfFilePath(const App& app, const std::string& jobName) {
    const std::string& prefix = app.config.DataPrefix;
    const size_t separator = prefix.find_last_of(kSep);
    std::string folder =
        separator == std::string::npos ? CurrentFolder() + kSep : prefix.substr(0, separator + 1);
    return folder + jobName;
}

void EnterPrintMode(App& app) {
    FormModel& f = app.form;
    f.BBend.enabled = false;
    f.BBdru.enabled = false;
    f.BBdrw.enabled = false;
    f.BBgov.enabled = false;
    f.BBzat.visible = true;
    ProcessPendingMessages(app);
}

void LeavePrintMode(App& app) {
    FormModel& f = app.form;
    f.BBend.enabled = true;
    f.BBdru.enabled = true;
    f.BBdrw.enabled = true;
    f.BBgov.enabled = true;
    f.BBzat.visible = false;
    ProcessPendingMessages(app);
    ResumeImport(app);
}

void druKlik(App& app) {
    Printer& printer = app.ports.printer;
    if (app.sheet.SheetEntryCount() == 0) return;
    if (app.print.PrintAllRun && !app.form.BBzat.visible) {
        // Stopped between two sheets: the document begun goes, reported once.
        if (printer.printing()) {
            abortDocument(app);
            ShowStatus(app, "Druk przerwano");
            ClearBusy(app);
        }
        return;
    }
    EnterPrintMode(app);
    const std::string jobName = JobName(app);
    bool begun = true;
    if (IsFirstSheetOfJob(app)) begun = beginDocument(app, jobName);
    if (begun) {
        ShowStatus(app, pl("Drukuję  ") + jobName + PageLabel(app));
        switch (RenderSheetPage(app)) {
        case PageAnswer::Finished:
            closePage(app, jobName);
            break;
        case PageAnswer::Stopped:
            abortDocument(app);
            ShowStatus(app, "Druk przerwano");
            break;
        case PageAnswer::NoScale: {
            const std::string page =
                NumberText(printer.pageWidth()) + " x " + NumberText(printer.pageHeight());
            abortDocument(app);
            ShowStatus(app, "Strona drukarki " + page + pl(" pikseli nie pasuje do skali arkusza"));
            ShowStatus(app, pl("Nie wydrukowano, wybierz inną drukarkę"));
            stopRun(app);
            break;
        }
        }
    } else {
        stopRun(app);
    }
    ClearBusy(app);
    if (!app.print.PrintAllRun && !awaitingDelivery(app)) LeavePrintMode(app);
}

void drwKlik(App& app) {
    if (app.sheet.SheetEntryCount() == 0) return;
    app.print.PrintAllRun = true;
    EnterPrintMode(app);
    const size_t sheets = app.form.CBark.items.size();
    for (size_t k = 1; k <= sheets; ++k) {
        app.form.CBark.itemIndex = int(k) - 1;
        arkChan(app);
        druKlik(app);
    }
    // The sheet list changed under the run: its document is not left open.
    if (app.ports.printer.printing()) {
        abortDocument(app);
        ShowStatus(app, "Druk przerwano");
    }
    // The run is over before the buttons come back, so that a click let
    // through by LeavePrintMode starts a job of its own.
    app.print.PrintAllRun = false;
    if (!awaitingDelivery(app)) LeavePrintMode(app);
}

void CheckPrintDelivery(App& app) {
    PrintState& ps = app.print;
    if (ps.Delivering == DeliveryWait::LateAnswer) {
        const Delivery delivery = app.ports.printer.delivery();
        if (delivery == Delivery::Pending) return;
        ps.Delivering = DeliveryWait::None;
        if (delivery == Delivery::Taken) {
            ShowBlankLine(app);
            ShowStatus(app, pl("Drukarka przyjęła jednak wydruk  ") + ps.DeliveryJob);
        }
        return;
    }
    if (ps.Delivering == DeliveryWait::Answer && settleDelivery(app)) LeavePrintMode(app);
}

void zatKlik(App& app) {
    app.form.BBzat.visible = false;
}

void MakePrinterCurrent(App& app, const std::string& item) {
    Printer& printer = app.ports.printer;
    app.print.PdfFileChosen = item == kPdfFileItem;
    if (app.print.PdfFileChosen) return;
    const std::string name = item.empty() ? item : item.substr(1);
    const std::vector<std::string> names = printer.printerNames();
    if (std::find(names.begin(), names.end(), name) != names.end())
        printer.setCurrentPrinter(name);
    else
        printer.setCurrentPrinter(printer.defaultPrinterName());
}

void druChan(App& app) {
    if (app.ports.printer.printing()) {
        // The document in progress stays on its printer, and the list says so.
        app.form.CBdru.itemIndex = app.form.CBdru.indexOf(itemOfPrinterInUse(app));
        ShowStatus(app, pl("Drukarkę można zmienić po zakończeniu wydruku"));
        return;
    }
    MakePrinterCurrent(app, app.form.CBdru.selectedText());
    app.print.PrinterChosen = true;
    ResumeImport(app);
}

} // namespace ksef
