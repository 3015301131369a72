/*
 * Tests the print jobs started by druKlik (the shown sheet) and drwKlik (every sheet in one
 * document), stopped by zatKlik and steered by druChan. They run against a fake printer that
 * records its calls, pages and documents. ThreeSheets sets up register 2601Z with 81 entries over
 * three sheets, printers Laser and Zebra plus the PDF-file item, and helpers that read the history
 * and the button states. Jobs that wait for the print system are driven by advancing the fake
 * clock and calling TiTimer. PdfJob chooses the PDF-file item, and its tests check what stays in
 * the folder after success, stop, failure, a killed job and a full disk.
 */
#include "app/print_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "app/print_file.h"
#include "app/sheet_handlers.h"
#include "app/shell_cycle.h"
#include "core/app.h"
#include "fakes/small_disk.h"
#include "fakes/temp_dir.h"
#include "registers/durable_file.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_fixture.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {
namespace {

namespace fs = std::filesystem;
using test::SheetApp;
using test::TempDir;

// The shown register 2601Z with three sheets (81 entries), sheet 3 current,
// printing on the printer "Laser"; idle, as after start-up.
struct ThreeSheets {
    SheetApp t;
    TempDir dir;
    // The job's folder ends with a separator. With the prefix below, a file named KSeF-2601Z-3.PDF
    // lands directly inside it.
    const std::string folder = dir.str() + "26" + kSep;

    ThreeSheets() {
        fs::create_directories(toFsPath(folder));
        t.app.config.DataPrefix = folder + "KSeF";
        t.printer.names = {"Laser", "Zebra"};
        t.printer.defaultName = "Laser";
        t.printer.current = "Laser";
        // List items carry a leading space; the PDF-file item is added after the printers.
        for (const char* item : {" Laser", " Zebra"})
            t.app.form.CBdru.addItem(item);
        t.app.form.CBdru.addItem(std::string(kPdfFileItem));
        t.app.form.CBdru.itemIndex = 0;
        // The stop button is hidden, as idle() requires.
        t.app.form.BBzat.visible = false;
        t.load(81);
        BuildSheet(t.app);
        // Cleared so that the tests see only the lines of their own job.
        t.app.form.LBhis.items.clear();
    }
    void showSheet(int sheet) {
        // Sheets count from 1 while the combo's index counts from 0; arkChan applies the choice.
        t.app.form.CBark.itemIndex = sheet - 1;
        arkChan(t.app);
        t.app.form.LBhis.items.clear();
    }
    // The reports of the job, without blank lines and the sheet choices.
    std::vector<std::string> reports() const {
        std::vector<std::string> out;
        for (const std::string& line : t.history())
            if (!line.empty() && line.rfind("Wybrano:", 0) != 0) out.push_back(line);
        return out;
    }
    int count(const std::string& report) const {
        const std::vector<std::string> all = reports();
        return int(std::count(all.begin(), all.end(), report));
    }
    bool printed(const std::string& text) const {
        for (const auto& op : t.printer.page.ops)
            if (op.text == text) return true;
        return false;
    }
    // Locked while a job runs: the print buttons, the end and the web button;
    // the stop button shown.
    bool locked() const {
        const FormModel& f = t.app.form;
        return !f.BBend.enabled && !f.BBdru.enabled && !f.BBdrw.enabled && !f.BBgov.enabled &&
               f.BBzat.visible;
    }
    bool idle() const {
        const FormModel& f = t.app.form;
        // Beyond the buttons, idle also needs no print-all run marked and no document left open at
        // the fake printer.
        return f.BBend.enabled && f.BBdru.enabled && f.BBdrw.enabled && f.BBgov.enabled &&
               !f.BBzat.visible && !t.app.print.PrintAllRun && !t.printer.open;
    }
    // Records at every platform call of the document, and at the first
    // drawing call, whether the controls were locked.
    std::vector<bool> lockedAtCalls;
    void watchLocks() {
        auto record = [this] { lockedAtCalls.push_back(locked()); };
        t.printer.onBegin = t.printer.onNewPage = t.printer.onEnd = t.printer.onAbort = record;
        t.printer.page.onDraw = [this] {
            // ops.size() is 1 only once per document, so a one-sheet job records three values
            // (begin, first draw, end) and a three-sheet run five (begin, first draw, two newPage,
            // end).
            if (t.printer.page.ops.size() == 1) lockedAtCalls.push_back(locked());
        };
    }
};

// Combines gtest's fixture with ThreeSheets, so each TEST_F gets a fresh register and printer.
struct PrintJobs : ::testing::Test, ThreeSheets {};

TEST_F(PrintJobs, CurrentSheetIsOnePortraitPageNamedWithItsNumber) {
    // Sheet 2 is chosen so that the title and the rows differ from those of the sheet shown at
    // start-up.
    showSheet(2);
    watchLocks();
    druKlik(t.app);

    // The clipboard gets the document's name before printing starts, as the order of the history
    // shows.
    EXPECT_EQ(t.clipboard.content, "KSeF-2601Z-2.PDF");
    EXPECT_EQ(t.history(), (std::vector<std::string>{
                               "", "Zapisany do schowka", "   KSeF-2601Z-2.PDF",
                               pl("Drukuję  KSeF-2601Z-2.PDF"), "Gotowy  KSeF-2601Z-2.PDF"}));
    EXPECT_EQ(t.printer.calls,
              (std::vector<std::string>{"portrait", "title KSeF-2601Z-2.PDF", "begin", "end"}));
    ASSERT_EQ(t.printer.documents.size(), 1u);
    EXPECT_EQ(t.printer.documents[0].pages, 1);
    EXPECT_TRUE(t.printer.documents[0].finished);
    EXPECT_EQ(t.printer.documents[0].target, "Laser");
    // A row of sheet 2 is drawn, and a row that the test expects on sheet 3 is not.
    EXPECT_TRUE(printed("FV/41/2026")) << "the rows of sheet 2";
    EXPECT_FALSE(printed("FV/81/2026"));
    EXPECT_EQ(lockedAtCalls, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(idle());
    // No import is marked busy once the job is over.
    EXPECT_TRUE(t.app.shell.BusyTag.empty());
}

TEST_F(PrintJobs, PrintAllIsOneDocumentWithAPagePerSheet) {
    watchLocks();
    drwKlik(t.app);

    EXPECT_EQ(t.clipboard.content, "KSeF-2601Z.PDF");
    // One clipboard write for the whole run, not one per sheet.
    EXPECT_EQ(t.clipboard.writes, 1);
    EXPECT_EQ(reports(),
              (std::vector<std::string>{
                  "Zapisany do schowka", "   KSeF-2601Z.PDF", pl("Drukuję  KSeF-2601Z.PDF  str.1"),
                  "Gotowy  KSeF-2601Z.PDF  str.1", pl("Drukuję  KSeF-2601Z.PDF  str.2"),
                  "Gotowy  KSeF-2601Z.PDF  str.2", pl("Drukuję  KSeF-2601Z.PDF  str.3"),
                  "Gotowy  KSeF-2601Z.PDF  str.3"}));
    EXPECT_EQ(t.printer.calls, (std::vector<std::string>{"portrait", "title KSeF-2601Z.PDF",
                                                         "begin", "newPage", "newPage", "end"}));
    ASSERT_EQ(t.printer.documents.size(), 1u);
    EXPECT_EQ(t.printer.documents[0].pages, 3);
    EXPECT_TRUE(t.printer.documents[0].finished);
    EXPECT_TRUE(printed("FV/1/2026"));
    EXPECT_TRUE(printed("FV/81/2026"));
    // Five values, every one true: the controls stay locked between sheets as well.
    EXPECT_EQ(lockedAtCalls, std::vector<bool>(5, true)) << "locked for the whole run";
    EXPECT_TRUE(idle());
    // The run walks through the sheets and ends on the last one, which was also the one shown
    // before.
    EXPECT_EQ(t.app.sheet.CurrentSheet, 3);

    // Afterwards the current sheet is a document of its own.
    t.printer.calls.clear();
    druKlik(t.app);
    ASSERT_EQ(t.printer.documents.size(), 2u);
    EXPECT_EQ(t.printer.documents[1].title, "KSeF-2601Z-3.PDF");
    EXPECT_EQ(t.printer.documents[1].pages, 1);
    EXPECT_EQ(t.printer.calls,
              (std::vector<std::string>{"portrait", "title KSeF-2601Z-3.PDF", "begin", "end"}));
}

TEST_F(PrintJobs, StopAbortsTheWholeRunOnce) {
    struct Case {
        const char* when;
        std::function<void(ThreeSheets&)> arm;
    } cases[] = {
        {"in the middle of sheet 2's page",
         [](ThreeSheets& j) {
             j.t.printer.page.onDraw = [&j] {
                 // Stops from inside the drawing of sheet 2's page.
                 if (j.t.app.sheet.CurrentSheet == 2) zatKlik(j.t.app);
             };
         }},
        {"between sheets 1 and 2",
         [](ThreeSheets& j) {
             j.t.window.onPump = [&j] {
                 const auto& h = j.t.app.form.LBhis.items;
                 // The pump sees the raw history item, which carries a leading space, right after
                 // sheet 1 is reported ready.
                 if (!h.empty() && h.back() == " Gotowy  KSeF-2601Z.PDF  str.1") zatKlik(j.t.app);
             };
         }},
        {"while the page of sheet 1 is spooled",
         [](ThreeSheets& j) {
             j.t.printer.onNewPage = [&j] {
                 // Stops inside newPage while only sheet 1's page is in the document.
                 if (j.t.printer.documents.back().pages == 1) zatKlik(j.t.app);
             };
         }},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so the hooks and the counts of one case do not reach the
        // next.
        ThreeSheets j;
        c.arm(j);
        drwKlik(j.t.app);
        SCOPED_TRACE(c.when);
        ASSERT_EQ(j.t.printer.documents.size(), 1u);
        EXPECT_FALSE(j.t.printer.documents[0].finished);
        EXPECT_EQ(j.t.printer.calls.back(), "abort");
        // A stopped run aborts and never ends the document.
        EXPECT_EQ(std::count(j.t.printer.calls.begin(), j.t.printer.calls.end(), "end"), 0);
        EXPECT_EQ(j.count("Druk przerwano"), 1);
        EXPECT_EQ(j.count(pl("Drukuję  KSeF-2601Z.PDF  str.3")), 0) << "sheet 3 is not printed";
        // Sheet 3 is still shown after the stop, though it is never printed.
        EXPECT_EQ(j.t.app.sheet.CurrentSheet, 3) << "but it is shown";
        EXPECT_TRUE(j.idle());

        // A later click prints normally.
        j.t.printer.page.onDraw = nullptr;
        j.t.printer.onNewPage = nullptr;
        j.t.window.onPump = nullptr;
        druKlik(j.t.app);
        ASSERT_EQ(j.t.printer.documents.size(), 2u);
        EXPECT_TRUE(j.t.printer.documents[1].finished);
        EXPECT_EQ(j.t.printer.documents[1].title, "KSeF-2601Z-3.PDF");
        EXPECT_TRUE(j.idle());
    }
}

TEST_F(PrintJobs, StopDuringTheOnlySheet) {
    // Every draw stops the job; the history must then end with the stop report.
    t.printer.page.onDraw = [this] { zatKlik(t.app); };
    druKlik(t.app);
    EXPECT_EQ(t.printer.calls.back(), "abort");
    EXPECT_FALSE(t.printer.documents[0].finished);
    EXPECT_EQ(reports().back(), "Druk przerwano");
    EXPECT_EQ(count("Gotowy  KSeF-2601Z-3.PDF"), 0);
    EXPECT_TRUE(idle());
}

TEST_F(PrintJobs, NoScaleAbortsSaysWhyAndGivesTheControlsBack) {
    // A 250-pixel-high page at the fake's 2480-pixel width fails the scale check right after
    // begin, and the size is named in the report.
    t.printer.height = 250;
    druKlik(t.app);
    EXPECT_EQ(t.printer.calls,
              (std::vector<std::string>{"portrait", "title KSeF-2601Z-3.PDF", "begin", "abort"}));
    const std::string why = "Strona drukarki 2480 x 250 pikseli nie pasuje do skali arkusza";
    const std::vector<std::string> r = reports();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[r.size() - 2], why);
    EXPECT_EQ(r.back(), pl("Nie wydrukowano, wybierz inną drukarkę"));
    EXPECT_TRUE(idle());

    // A run stops at its first sheet: every page has the same size.
    t.app.form.LBhis.items.clear();
    t.printer.calls.clear();
    drwKlik(t.app);
    // A single begin: the run gives up at its first sheet instead of trying the next one.
    EXPECT_EQ(std::count(t.printer.calls.begin(), t.printer.calls.end(), "begin"), 1);
    EXPECT_EQ(t.printer.calls.back(), "abort");
    EXPECT_EQ(count(why), 1);
    // A failed scale is not reported as a stop by the user.
    EXPECT_EQ(count("Druk przerwano"), 0);
    EXPECT_EQ(t.app.sheet.CurrentSheet, 3);
    EXPECT_TRUE(idle());
}

TEST_F(PrintJobs, PrinterFailuresAreReportedAndNothingStaysOpen) {
    struct Case {
        const char* what;
        std::function<void(test::FakePrinter&)> fail;
        bool all;
        std::string report;
    } cases[] = {
        {"begin refused", [](test::FakePrinter& p) { p.failBegin = true; }, false,
         pl("Drukarka nie przyjęła wydruku  Laser")},
        {"end refused", [](test::FakePrinter& p) { p.failEnd = true; }, false,
         pl("Błąd drukarki, druk przerwano  Laser")},
        {"begin refused in a run", [](test::FakePrinter& p) { p.failBegin = true; }, true,
         pl("Drukarka nie przyjęła wydruku  Laser")},
        {"new page refused in a run", [](test::FakePrinter& p) { p.failNewPage = true; }, true,
         pl("Błąd drukarki, druk przerwano  Laser")},
        {"no printer chosen",
         [](test::FakePrinter& p) {
             p.current.clear();
             p.failBegin = true;
         },
         false, pl("Nie wybrano drukarki, nic nie wydrukowano")},
    };
    for (const Case& c : cases) {
        ThreeSheets j;
        // The failure is set on the fresh fixture's printer before the click.
        c.fail(j.t.printer);
        if (c.all)
            drwKlik(j.t.app);
        else
            druKlik(j.t.app);
        SCOPED_TRACE(c.what);
        // Each failure has its own report, named once.
        EXPECT_EQ(j.count(c.report), 1);
        EXPECT_EQ(j.count("Gotowy  KSeF-2601Z.PDF  str.1") + j.count("Gotowy  KSeF-2601Z-3.PDF"),
                  0);
        // No retry: begin is called once even when it is refused.
        EXPECT_EQ(std::count(j.t.printer.calls.begin(), j.t.printer.calls.end(), "begin"), 1);
        EXPECT_TRUE(j.idle());
    }
}

TEST_F(PrintJobs, EmptyRegisterPrintsNothing) {
    // Rebuilding after the entries are cleared leaves no sheet to print.
    t.app.reg.Entries.clear();
    BuildSheet(t.app);
    t.app.form.LBhis.items.clear();
    druKlik(t.app);
    drwKlik(t.app);
    EXPECT_TRUE(t.printer.calls.empty());
    // Neither button reaches the printer or writes any history, not even the clipboard report.
    EXPECT_TRUE(t.history().empty());
    EXPECT_TRUE(idle());
}

TEST_F(PrintJobs, CurrentFolderSurvivesDriversThatChangeIt) {
    TempDir elsewhere;
    const fs::path before = fs::current_path();
    auto wander = [&] { fs::current_path(elsewhere.path()); };
    // Every printer call moves the process to another folder. The job must put the current folder
    // back both after a finished run and after an abort.
    t.printer.onBegin = t.printer.onNewPage = t.printer.onEnd = t.printer.onAbort = wander;
    drwKlik(t.app);
    EXPECT_EQ(fs::current_path(), before);
    t.printer.page.onDraw = [this] { zatKlik(t.app); };
    druKlik(t.app);
    EXPECT_EQ(t.printer.calls.back(), "abort");
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(PrintJobs, ChosenPrinterIsCurrentForTheNextJob) {
    struct Case {
        std::string item;
        std::string current;
        bool pdf;
    } cases[] = {
        {" Zebra", "Zebra", false},
        {" Gone", "Laser", false}, // no longer listed: the system's default
        {std::string(kPdfFileItem), "Zebra", true},
        {" Laser", "Laser", false},
    };
    // Listed in the combo but not among the printer's names.
    t.app.form.CBdru.addItem(" Gone");
    for (const Case& c : cases) {
        // Reset before each case, so the value checked is the one druChan set. The PDF-file item
        // leaves it untouched and only marks PdfFileChosen.
        t.printer.current = "Zebra";
        t.app.form.CBdru.itemIndex = t.app.form.CBdru.indexOf(c.item);
        druChan(t.app);
        EXPECT_EQ(t.printer.current, c.current) << c.item;
        EXPECT_EQ(t.app.print.PdfFileChosen, c.pdf) << c.item;
    }
    druKlik(t.app);
    // The last choice, Laser, is the target of the next job.
    EXPECT_EQ(t.printer.documents.back().target, "Laser");
}

TEST_F(PrintJobs, PrinterChoiceRearmsTheImport) {
    t.app.shell.TickCount = 600;
    // The import button is on before the choice; druChan turns it off.
    t.app.form.BBimp.enabled = true; // switched itself off
    t.app.form.CBdru.itemIndex = 1;
    druChan(t.app);
    EXPECT_FALSE(t.app.form.BBimp.enabled);
    // The idle limit is set 540 past the tick count, 1140 here.
    EXPECT_EQ(t.app.shell.IdleLimit, 600 + 540);
}

TEST_F(PrintJobs, PrinterChoiceDuringAJobIsRefused) {
    // Fires at each of the run's two newPage calls, hence the two refusal reports.
    t.printer.onNewPage = [this] {
        t.app.form.CBdru.itemIndex = 1; // " Zebra"
        druChan(t.app);
    };
    drwKlik(t.app);
    EXPECT_EQ(t.printer.current, "Laser");
    // The combo is set back to the printer in use.
    EXPECT_EQ(t.app.form.CBdru.selectedText(), " Laser") << "the list shows the printer in use";
    EXPECT_EQ(count(pl("Drukarkę można zmienić po zakończeniu wydruku")), 2);
    EXPECT_TRUE(t.printer.documents[0].finished);
    EXPECT_EQ(t.printer.documents[0].target, "Laser");
}

// A printer's document goes on its way to the print system, which may answer
// late or never: the job waits for the answer at the ticks, the window going
// on meanwhile with the print buttons locked, and ends with what the system
// said. A document the printer refuses, or does not take within
// kDeliveryBound, is kept as the PDF file " Plik PDF" would have written.
TEST_F(PrintJobs, APrintersAnswerEndsTheJobAtATick) {
    const std::string gaveUp = "System drukowania nie odpowiada od 30 s";
    const std::string kept = "Zapisano  (the job's folder)KSeF-2601Z-3.PDF";
    struct Case {
        const char* what = "";
        Delivery deliverAs = Delivery::Taken; // what endDoc leaves
        bool all = false;                     // Drukuj wszystko
        bool sentWhole = false;               // all of it sent before the bound
        int answerAt = 0;                     // the tick that brings the answer
        std::function<void(ThreeSheets&)> answer = {};
        int idleAt = 0;                     // the tick that ends the job; 0: druKlik itself
        std::vector<std::string> said = {}; // after the last "Drukuję"
        bool keptFile = false;
        bool givenUp = false;
    } cases[] = {
        {.what = "taken at once",
         .deliverAs = Delivery::Taken,
         .said = {"Gotowy  KSeF-2601Z-3.PDF"}},
        {.what = "refused at once",
         .deliverAs = Delivery::Refused,
         .said = {pl("Drukarka nie przyjęła wydruku  Laser"), "   Printer stopped", kept},
         .keptFile = true},
        {.what = "taken at the third tick",
         .deliverAs = Delivery::Pending,
         .answerAt = 3,
         .answer = [](ThreeSheets& j) { j.t.printer.delivered = Delivery::Taken; },
         .idleAt = 3,
         .said = {"Gotowy  KSeF-2601Z-3.PDF"}},
        {.what = "a run taken at the third tick",
         .deliverAs = Delivery::Pending,
         .all = true,
         .answerAt = 3,
         .answer = [](ThreeSheets& j) { j.t.printer.delivered = Delivery::Taken; },
         .idleAt = 3,
         .said = {"Gotowy  KSeF-2601Z.PDF  str.3"}},
        {.what = "refused at the third tick",
         .deliverAs = Delivery::Pending,
         .answerAt = 3,
         .answer = [](ThreeSheets& j) { j.t.printer.delivered = Delivery::Refused; },
         .idleAt = 3,
         .said = {pl("Drukarka nie przyjęła wydruku  Laser"), "   Printer stopped", kept},
         .keptFile = true},
        {.what = "no answer",
         .deliverAs = Delivery::Pending,
         .idleAt = 30,
         .said = {pl("Drukarka nie przyjęła wydruku  Laser"), gaveUp, kept},
         .keptFile = true,
         .givenUp = true},
        {.what = "sent whole, taken after the bound",
         .deliverAs = Delivery::Pending,
         .sentWhole = true,
         .answerAt = 33,
         .answer = [](ThreeSheets& j) { j.t.printer.delivered = Delivery::Taken; },
         .idleAt = 30,
         .said = {pl("Drukarka nie przyjęła wydruku  Laser"), gaveUp, kept,
                  pl("Drukarka przyjęła jednak wydruk  KSeF-2601Z-3.PDF")},
         .keptFile = true,
         .givenUp = true},
        {.what = "stopped while it waits",
         .deliverAs = Delivery::Pending,
         .answerAt = 3,
         .answer = [](ThreeSheets& j) { zatKlik(j.t.app); },
         .idleAt = 3,
         .said = {"Druk przerwano"},
         .givenUp = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeSheets j;
        j.t.printer.deliverAs = c.deliverAs;
        j.t.printer.sentWhole = c.sentWhole;
        j.t.printer.refusal = "Printer stopped";
        if (c.all)
            drwKlik(j.t.app);
        else
            druKlik(j.t.app);
        // 0 when the click itself leaves the job idle, -1 while the job still waits.
        int idleAt = j.idle() ? 0 : -1;
        // Forty one-second ticks. A job with no answer goes idle at tick 30, the tick that brings
        // the 30 s report.
        for (int tick = 1; tick <= 40; ++tick) {
            if (idleAt < 0) {
                EXPECT_TRUE(j.locked()) << tick;
                // While the job waits, the import is not marked busy.
                EXPECT_TRUE(j.t.app.shell.BusyTag.empty()) << "the import is held up";
            }
            j.t.clock.time += std::chrono::seconds(1);
            // The answer comes before TiTimer on its tick, so that same tick ends the job: idleAt
            // equals answerAt.
            if (tick == c.answerAt) c.answer(j);
            TiTimer(j.t.app);
            if (idleAt < 0 && j.idle()) idleAt = tick;
        }
        EXPECT_EQ(idleAt, c.idleAt);
        const std::vector<std::string> r = j.reports();
        // Finds the last "Drukuję" line; base() of that reverse iterator points at the line after
        // it, so only what came after is compared.
        const auto printing = std::find_if(r.rbegin(), r.rend(), [](const std::string& line) {
            return line.starts_with(pl("Drukuję  "));
        });
        std::vector<std::string> said = c.said;
        for (std::string& line : said)
            if (line == kept) line = "Zapisano  " + j.folder + "KSeF-2601Z-3.PDF";
        EXPECT_EQ(std::vector<std::string>(printing.base(), r.end()), said);
        const std::string file = "26/KSeF-2601Z-3.PDF";
        // The refused or unanswered document is kept as a PDF in the job's folder, holding the one
        // page the fake wrote.
        EXPECT_EQ(fs::exists(j.dir.path() / file), c.keptFile);
        if (c.keptFile) {
            EXPECT_EQ(j.dir.read(file), "%PDF-1.4\n% KSeF-2601Z-3.PDF pages 1\n%%EOF\n");
        }
        // The fake's "give up" call is made once in the cases that stop waiting, the user's stop
        // included, and never otherwise.
        EXPECT_EQ(std::count(j.t.printer.calls.begin(), j.t.printer.calls.end(), "give up"),
                  c.givenUp ? 1 : 0);

        // Over once: the next job prints as ever.
        j.t.printer.deliverAs = Delivery::Taken;
        druKlik(j.t.app);
        EXPECT_EQ(j.reports().back(), "Gotowy  KSeF-2601Z-3.PDF");
        EXPECT_TRUE(j.idle());
    }
}

// The program's own PDF file, written beside the registers.
struct PdfJob : ThreeSheets {
    PdfJob() {
        // Chooses the PDF-file item through druChan, as a user would; then clears the history.
        t.app.form.CBdru.itemIndex = t.app.form.CBdru.indexOf(std::string(kPdfFileItem));
        druChan(t.app);
        t.app.form.LBhis.items.clear();
    }
    std::string path(const std::string& name) const { return folder + name; }
    bool exists(const std::string& name) const { return fs::exists(toFsPath(path(name))); }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        // The names in the job's folder, sorted, so tests can compare whole listings.
        for (const auto& entry : fs::directory_iterator(toFsPath(folder)))
            names.push_back(fromFsPath(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string read(const std::string& name) const {
        return dir.read("26/" + name); // TempDir reads below its own path
    }
    bool temporaryLeft() const {
        // Any .tmp name counts, not only the program's own pattern.
        for (const std::string& name : files())
            if (name.ends_with(".tmp")) return true;
        return false;
    }
};

struct PdfFile : ::testing::Test, PdfJob {};

// What the fake printer writes for a whole document.
std::string wholePdf(const std::string& title, int pages) {
    // The same layout as the document kept in the delivery test.
    return "%PDF-1.4\n% " + title + " pages " + std::to_string(pages) + "\n%%EOF\n";
}

TEST_F(PdfFile, PrintAllWritesTheFileThroughATemporaryName) {
    std::vector<std::string> duringTheJob;
    // Takes a listing in the middle of the run, while the file is still being written.
    t.printer.onNewPage = [&] { duringTheJob = files(); };
    drwKlik(t.app);
    ASSERT_EQ(duringTheJob.size(), 1u);
    // The temporary name starts with the final name and a dot, and it follows the program's own
    // pattern.
    EXPECT_TRUE(duringTheJob[0].starts_with("KSeF-2601Z.PDF.")) << duringTheJob[0];
    EXPECT_TRUE(IsPrintTempName(duringTheJob[0])) << duringTheJob[0];
    // The fake reports the PDF writer's target as "sink", not a printer.
    EXPECT_EQ(t.printer.documents[0].target, "sink");
    EXPECT_EQ(files(), (std::vector<std::string>{"KSeF-2601Z.PDF"}));
    EXPECT_EQ(read("KSeF-2601Z.PDF"), wholePdf("KSeF-2601Z.PDF", 3));
    const std::vector<std::string> r = reports();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[r.size() - 2], "Gotowy  KSeF-2601Z.PDF  str.3");
    // After the last sheet's ready report comes the saved report with the full path.
    EXPECT_EQ(r.back(), "Zapisano  " + path("KSeF-2601Z.PDF"));
    EXPECT_EQ(t.clipboard.content, "KSeF-2601Z.PDF");
    EXPECT_TRUE(idle());
}

// One previous version is kept, whatever backups lie there already, and none
// of them holds a print up: a print can be made again from the register.
TEST_F(PdfFile, OnePreviousVersionIsKeptAndBackupsNeverBlock) {
    struct Case {
        const char* what;
        std::function<void(PdfJob&)> arrange;
        std::string backup; // what .BAK holds afterwards
    } cases[] = {
        {"an older file", [](PdfJob&) {}, "older"},
        {"a smaller file replacing a larger backup",
         [](PdfJob& j) { j.dir.write("26/KSeF-2601Z-3.BAK", std::string(500, 'b')); }, "older"},
        {"every numbered backup name taken",
         [](PdfJob& j) {
             j.dir.write("26/KSeF-2601Z-3.BAK", std::string(500, 'b'));
             // Fills B00 to B99, all hundred numbered names, on top of a .BAK.
             for (int n = 0; n <= 99; ++n)
                 j.dir.write("26/KSeF-2601Z-3.B" + std::string(n < 10 ? "0" : "") +
                                 std::to_string(n),
                             "numbered");
         },
         "older"},
        {"a backup name that cannot be freed",
         [](PdfJob& j) {
             fs::create_directories(toFsPath(j.path("KSeF-2601Z-3.BAK")));
             j.dir.write("26/KSeF-2601Z-3.BAK/inside", "x");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PdfJob j;
        j.dir.write("26/KSeF-2601Z-3.PDF", "older");
        c.arrange(j);
        std::vector<std::string> expected = j.files();
        // The expected listing is the one before plus a .BAK if none existed, so no other new name
        // may appear.
        if (!j.exists("KSeF-2601Z-3.BAK")) expected.push_back("KSeF-2601Z-3.BAK");
        std::sort(expected.begin(), expected.end());
        druKlik(j.t.app);
        EXPECT_EQ(j.read("KSeF-2601Z-3.PDF"), wholePdf("KSeF-2601Z-3.PDF", 1));
        if (!c.backup.empty()) {
            EXPECT_EQ(j.read("KSeF-2601Z-3.BAK"), c.backup);
        }
        // The numbered backups stay as they were, and no further names are added.
        EXPECT_EQ(j.files(), expected) << "no further backup names";
        EXPECT_EQ(j.reports().back(), "Zapisano  " + j.path("KSeF-2601Z-3.PDF"));
        EXPECT_TRUE(j.idle());
    }
}

// The finished file cannot take its name: the older file is the print the
// user has, and it is back under its own name, not only as the backup; a
// backup of earlier prints without an older file stays as it was.
TEST_F(PdfFile, AFileThatCannotTakeItsNameLeavesTheOlderOneInPlace) {
    struct Case {
        const char* what;
        const char* older;  // nullptr: none
        const char* backup; // nullptr: none
    } cases[] = {
        {"an older file", "older", nullptr},
        {"no older file, a backup of earlier prints", nullptr, "earlier"},
        {"an older file and a backup of earlier prints", "older", "earlier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PdfJob j;
        if (c.older) j.dir.write("26/KSeF-2601Z-3.PDF", c.older);
        if (c.backup) j.dir.write("26/KSeF-2601Z-3.BAK", c.backup);
        const std::vector<std::string> before = j.files();
        PdfJobFile file;
        // Drives PdfJobFile directly instead of through a print job.
        ASSERT_TRUE(file.create(j.path("KSeF-2601Z-3.PDF")));
        const std::string whole = wholePdf("KSeF-2601Z-3.PDF", 1);
        ASSERT_TRUE(file.write(whole.data(), whole.size()));
        // With a callback that returns false, complete fails and gives a reason.
        EXPECT_FALSE(file.complete([] { return false; }));
        EXPECT_FALSE(file.reason().empty());
        // The folder holds the same names as before: no temporary file, no added .BAK.
        EXPECT_EQ(j.files(), before);
        if (c.older) {
            EXPECT_EQ(j.read("KSeF-2601Z-3.PDF"), c.older);
        }
        if (c.backup) {
            EXPECT_EQ(j.read("KSeF-2601Z-3.BAK"), c.backup);
        }
    }
}

TEST_F(PdfFile, StoppedOrFailedJobsLeaveNoFile) {
    dir.write("26/KSeF-2601Z.PDF", "older");
    // Stops the run at its first newPage.
    t.printer.onNewPage = [this] { zatKlik(t.app); };
    drwKlik(t.app);
    EXPECT_EQ(files(), (std::vector<std::string>{"KSeF-2601Z.PDF"}));
    // The stop leaves the earlier file's name and content as they were.
    EXPECT_EQ(read("KSeF-2601Z.PDF"), "older") << "untouched";
    EXPECT_EQ(count("Druk przerwano"), 1);

    t.printer.onNewPage = nullptr;
    // The printer then fails at end on a single-sheet job.
    t.printer.failEnd = true;
    druKlik(t.app);
    // The failed job adds no KSeF-2601Z-3.PDF and leaves no temporary file.
    EXPECT_EQ(files(), (std::vector<std::string>{"KSeF-2601Z.PDF"}));
    EXPECT_EQ(reports().back(), pl("Nie można zapisać pliku  ") + path("KSeF-2601Z-3.PDF"));
    EXPECT_TRUE(idle());
}

TEST_F(PdfFile, MissingFolderIsReported) {
    // Two missing levels in the prefix make the file impossible to create.
    t.app.config.DataPrefix = folder + "nie" + kSep + "ma" + kSep + "KSeF";
    druKlik(t.app);
    EXPECT_EQ(reports().back(), pl("Nie można utworzyć pliku  ") + folder + "nie" + kSep + "ma" +
                                    kSep + "KSeF-2601Z-3.PDF");
    // The file is created before printing starts, so nothing is printed when that fails.
    EXPECT_EQ(count(pl("Drukuję  KSeF-2601Z-3.PDF")), 0);
    EXPECT_EQ(files(), std::vector<std::string>{});
    EXPECT_TRUE(idle());
}

// A writer that ends a document as a success although the file is not whole
// (Qt's does, after failed writes): the file is not saved.
TEST_F(PdfFile, FileThatDoesNotEndAsAPdfEndsIsNotSaved) {
    dir.write("26/KSeF-2601Z-3.PDF", "older");
    // The fake's document then ends with bytes after %%EOF, and EndsAsPdf rejects such a tail.
    t.printer.ending = "%%EOF\n0000 tail";
    druKlik(t.app);
    EXPECT_EQ(files(), (std::vector<std::string>{"KSeF-2601Z-3.PDF"}));
    EXPECT_EQ(read("KSeF-2601Z-3.PDF"), "older") << "kept under its name";
    const std::vector<std::string> r = reports();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[r.size() - 2], pl("Nie można zapisać pliku  ") + path("KSeF-2601Z-3.PDF"));
    // Besides the save failure, a second report names an incomplete PDF file.
    EXPECT_EQ(r.back(), pl("Błąd zapisu: plik PDF niekompletny"));
    EXPECT_EQ(count("Gotowy  KSeF-2601Z-3.PDF"), 0);
    EXPECT_TRUE(idle());
}

TEST(PdfEnding, LastBytesHoldTheEndOfFileMarkerAndLineEndsOnly) {
    struct Case {
        std::string tail;
        bool whole;
    } cases[] = {
        {"trailer\n%%EOF\n", true}, {"%%EOF", true},     {"%%EOF\r\n\r\n", true},
        {"%%EOF\n \n", false},      {"%%EO", false},     {"", false},
        {"%%EOF\nstream", false},   {"startxref\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EndsAsPdf(c.tail), c.whole) << c.tail;
}

// Two windows print the same document at once: each job writes a file of its
// own, and each file that is reported saved is there and whole.
TEST_F(PdfFile, TwoWindowsPrintingTheSameDocument) {
    PdfJob other;
    // Both windows write into the same folder under the same name.
    other.t.app.config.DataPrefix = t.app.config.DataPrefix;
    std::vector<std::string> duringBoth;
    other.t.printer.onNewPage = [&] {
        // The other run's second newPage is reached while the first window is still inside its
        // first page, so both temporary files exist at that moment.
        if (other.t.printer.documents.back().pages == 2) duringBoth = files();
    };
    t.printer.onNewPage = [&] {
        // The other window's whole run is nested inside this job's first newPage.
        if (t.printer.documents.back().pages == 1) drwKlik(other.t.app);
    };
    drwKlik(t.app);

    int temporaries = 0;
    for (const std::string& name : duringBoth)
        temporaries += IsPrintTempName(name) && name.starts_with("KSeF-2601Z.PDF.");
    EXPECT_EQ(temporaries, 2) << "one temporary file for each job";
    for (PdfJob* job : {static_cast<PdfJob*>(this), &other})
        EXPECT_EQ(job->reports().back(), "Zapisano  " + path("KSeF-2601Z.PDF"));
    EXPECT_EQ(read("KSeF-2601Z.PDF"), wholePdf("KSeF-2601Z.PDF", 3));
    // The nested run finishes first; this job's file then replaces it and moves it to .BAK, so
    // both are whole three-page files.
    EXPECT_EQ(read("KSeF-2601Z.BAK"), wholePdf("KSeF-2601Z.PDF", 3)) << "the other window's";
    EXPECT_FALSE(temporaryLeft());
}

// The temporary files of jobs that ended without finishing go at the next job
// of the folder; a running job's file, and every file of another pattern, stay.
TEST_F(PdfFile, LeftoversOfDeadJobsAreClearedByTheNextJob) {
    // Two names with a number-dash-number part and a bare .tmp, all of the program's pattern. The
    // second belongs to another sheet's document, and it goes too.
    const std::vector<std::string> dead = {"KSeF-2601Z.PDF.4242-1.tmp", "KSeF-2601Z-1.PDF.7-12.tmp",
                                           "KSeF-2601Z.PDF.tmp"};
    // Names outside the pattern: a word or a missing number in the middle, another stem, and
    // unrelated files.
    const std::vector<std::string> others = {"KSeF-2601Z.PDF.notes.tmp", "KSeF-2601Z.PDF.1-.tmp",
                                             "Faktura.PDF.1-1.tmp", "KSeF-Z.OKS", "KSeF-2601Z.PDF"};
    for (const std::string& name : dead)
        dir.write("26/" + name, "%PDF-1.4\n");
    for (const std::string& name : others)
        dir.write("26/" + name, "keep");
    OwnedFile running; // another window's job, in progress
    std::error_code error;
    // Held open by OwnedFile for the whole job, this name of the pattern must survive the
    // clearing.
    ASSERT_TRUE(running.create(path("KSeF-2601Z.PDF.4243-1.tmp"), error));

    druKlik(t.app);
    std::vector<std::string> expected = others;
    expected.push_back("KSeF-2601Z.PDF.4243-1.tmp");
    expected.push_back("KSeF-2601Z-3.PDF");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected);
    EXPECT_EQ(reports().back(), "Zapisano  " + path("KSeF-2601Z-3.PDF"));
}

TEST(PrintTempNames, TheProgramsOwnPatternOnly) {
    struct Case {
        const char* name;
        bool own;
    } cases[] = {
        {"KSeF-2601Z.PDF.4242-1.tmp", true}, {"KSeF-2601Z-3.PDF.1-99.tmp", true},
        {"KSeF-2601Z.PDF.tmp", true},        {"KSeF-2601Z.PDF.a-1.tmp", false},
        {"KSeF-2601Z.PDF.1.tmp", false},     {"KSeF-2601Z.PDF", false},
        {"KSeF.OKS", false},                 {"Faktura.PDF.1-1.tmp", false},
        {"KSeF-.PDF.tmp", false},            {"KSeF-2601Z.PDF.1-1.tmp.bak", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPrintTempName(c.name), c.own) << c.name;
}

#ifndef _WIN32
// A job killed while it writes its file: the next job clears what it left.
TEST_F(PdfFile, FileOfAKilledJobGoesAtTheNextJob) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child makes and partly writes the job's file, reports through the pipe, then waits until
    // killed, so the file is never completed.
    if (child == 0) {
        PdfJobFile file;
        const bool made = file.create(path("KSeF-2601Z-3.PDF"));
        if (made) file.write("%PDF-1.4\n", 9);
        const char answer = made ? '1' : '0';
        // _exit leaves the child without running gtest's exit handling.
        if (::write(ready[1], &answer, 1) != 1) _exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    const bool answered = ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    // Checked before the kill, while the child still holds the file.
    const bool whileItRuns = temporaryLeft();
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(answered && answer == '1') << "the job made its file";
    ASSERT_TRUE(whileItRuns);
    // Killing the job does not remove its temporary file.
    ASSERT_TRUE(temporaryLeft()) << "left by the killed job";

    druKlik(t.app);
    // The next job clears the killed job's file and leaves only its own.
    EXPECT_EQ(files(), (std::vector<std::string>{"KSeF-2601Z-3.PDF"}));
}
#endif

// A nearly full disk: the writes fail, and nothing of the job stays.
TEST(PdfFileOnSmallDisk, NearlyFullDiskSavesNothing) {
#ifdef _WIN32
    // On Windows the test skips before any small disk is tried.
    GTEST_SKIP() << "a small tmpfs is mounted on Linux only";
#endif
    for (int freeKb : {8, 16, 24}) {
        SCOPED_TRACE(std::to_string(freeKb) + " KB free");
        PdfJob j;
        test::SmallDisk disk(j.dir.path() / "small", "size=400k");
        // Without the right to mount, the rest of the test is skipped.
        if (!disk.ok()) GTEST_SKIP() << "mounting a small file system is not allowed here";
        const std::string folder = fromFsPath(disk.path()) + kSep;
        j.t.app.config.DataPrefix = folder + "KSeF";
        const std::string older = "%PDF-1.4 older\n%%EOF\n";
        std::ofstream(disk.path() / "KSeF-2601Z-3.PDF", std::ios::binary) << older;
        // Fills the small disk; the filler is then shrunk to free exactly freeKb kilobytes.
        disk.fill();
        const fs::path filler = disk.path() / "filler";
        // For 16 KB, the filler is shrunk by 16384 bytes.
        fs::resize_file(filler, fs::file_size(filler) - uintmax_t(freeKb) * 1024);
        // A 64 KiB body cannot fit into 8, 16 or 24 KB, so the writes fail.
        j.t.printer.body = std::string(64 * 1024, 'x');

        druKlik(j.t.app);
        const std::vector<std::string> r = j.reports();
        ASSERT_GE(r.size(), 2u);
        EXPECT_EQ(r[r.size() - 2], pl("Nie można zapisać pliku  ") + folder + "KSeF-2601Z-3.PDF");
        // The second report names the lack of disk space.
        EXPECT_EQ(r.back(), pl("Błąd zapisu: brak miejsca na dysku"));
        EXPECT_EQ(j.count("Gotowy  KSeF-2601Z-3.PDF"), 0);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(disk.path()))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        // Only the older file and the filler remain: no temporary file and no .BAK.
        EXPECT_EQ(left, (std::vector<std::string>{"KSeF-2601Z-3.PDF", "filler"}));
        std::ifstream in(disk.path() / "KSeF-2601Z-3.PDF", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), older);
        EXPECT_TRUE(j.idle());
    }
}

} // namespace
} // namespace ksef
