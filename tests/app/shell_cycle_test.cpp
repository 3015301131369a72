/*
 * Tests the program's start-up and timer cycle: the register month list, month-code stepping, the
 * printer list, window layout, the idle switch-off of the import, and the click handlers. Most
 * tests build a Started fixture. It runs FCreate in a temporary folder against a set clock date.
 * The tests then drive the program by calling TiTimer, either through tick() or directly, and read
 * the form model and the history lines it writes. The TestApp's clock, printer, window and
 * clipboard fields are set before the call under test, so each case controls what the program
 * sees.
 */
#include "app/shell_cycle.h"
#include "core/busy.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/print_jobs.h"
#include "core/app.h"
#include "fakes/fake_ports.h"
#include "fakes/help_text.h"
#include "fakes/temp_dir.h"
#include "registers/register_test_util.h"
#include "text/cp1250.h"

namespace ksef {
namespace {

using test::TempDir;
using test::TestApp;

// A started program: the form created in a temporary program folder.
struct Started : TestApp {
    // The clock is set before FCreate because the register list and its chosen item are computed
    // from today's date at creation. The start record holds five fields: a tag, the data path, the
    // start month as YYMM, the NIP and the company name.
    explicit Started(std::string startMonth = "2611", Date today = {2026, 12, 17}) {
        clock.date = today;
        dir.enter();
        FCreate(app, StartEnvironment{dir.str() + "KSeF",
                                      {"ORV", dir.str() + "26/KSeF", startMonth, "3330007771",
                                       "Firma Demo Sp. z o.o."}});
    }
    // Each call is one timer tick, and TickCount rises by one per call, so tick(3) leaves it at 3.
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i)
            TiTimer(app);
    }
    // Counts exact matches in the history, so tests can check that a line was written exactly once
    // or never.
    int count(const std::string& line) const {
        auto lines = history();
        return int(std::count(lines.begin(), lines.end(), line));
    }
    // Being a member, the folder is created before the constructor body runs, so dir.str() is
    // ready when FCreate needs it.
    TempDir dir;
};

// Copies the combo's items one by one so the list can be compared with a plain vector of strings.
std::vector<std::string> months(const Control& list) {
    std::vector<std::string> codes;
    for (const std::string& item : list.items)
        codes.push_back(item);
    return codes;
}

// Each month gives an S item and then a Z item, each padded with one space on both sides. From
// 2611 through 2702 that is four months, crossing the year, so there are 8 items.
TEST(RegisterList, ListsEveryMonthFromTheStartMonthToToday) {
    Started s("2611", {2027, 2, 3});
    EXPECT_EQ(months(s.app.form.CBrej),
              (std::vector<std::string>{" 2611S ", " 2611Z ", " 2612S ", " 2612Z ", " 2701S ",
                                        " 2701Z ", " 2702S ", " 2702Z "}));
}

// A start month later than today still lists that one month, so the list is never empty.
TEST(RegisterList, StartMonthAfterTodayListsThatMonthOnly) {
    Started s("2705", {2026, 12, 17});
    EXPECT_EQ(months(s.app.form.CBrej), (std::vector<std::string>{" 2705S ", " 2705Z "}));
}

// The chosen code is stored unpadded in shell.RegisterCode, while the combo shows the padded text
// of today's Z item.
TEST(RegisterList, TodaysPurchasesAreChosenAtStart) {
    Started s("2611", {2026, 12, 17});
    EXPECT_EQ(s.app.shell.RegisterCode, "2612Z");
    EXPECT_EQ(s.app.form.CBrej.selectedText(), " 2612Z ");
}

// Today's month 2612 lies before the only listed month 2705, so no item matches and the index
// stays at -1.
TEST(RegisterList, TodayBeforeTheListLeavesNoItemChosen) {
    Started s("2705", {2026, 12, 17});
    EXPECT_EQ(s.app.form.CBrej.itemIndex, -1);
}

// Month 12 rolls over to 01 of the next year, and year 99 wraps to 00 because only two digits are
// kept.
TEST(NextMonthCode, StepsMonthsAndCarriesTheYear) {
    struct Case {
        const char* from;
        const char* to;
    } cases[] = {{"2601", "2602"}, {"2609", "2610"}, {"2610", "2611"},
                 {"2612", "2701"}, {"2912", "3001"}, {"9912", "0001"}};
    for (const Case& c : cases)
        EXPECT_EQ(NextMonthCode(c.from), c.to) << c.from;
}

// One printer case: what the print system reports and which printer must be current after filling.
struct PrinterCase {
    std::vector<std::string> names;
    std::string defaultName;
    std::string chosen; // empty: the program's own PDF file
};

// Only the exact name, with two spaces between its words, beats the default. Single-spaced or
// lower-case variants fall back to the default. An empty default, no printers, or a default that
// is not listed ("Gone") all leave the program's own PDF file chosen.
TEST(PrinterList, PrefersTheFoxitPdfPrinterUnderExactlyItsName) {
    PrinterCase cases[] = {
        {{"Laser", "Foxit  PDF  Printer", "Zebra"}, "Laser", "Foxit  PDF  Printer"},
        {{"Laser", "Foxit PDF Printer"}, "Laser", "Laser"},
        {{"Laser", "foxit  pdf  printer"}, "Laser", "Laser"},
        {{"b", "a"}, "b", "b"},
        {{"a"}, "", ""},
        {{}, "", ""},
        {{"Laser"}, "Gone", ""},
    };
    for (const PrinterCase& c : cases) {
        TestApp t;
        TempDir dir;
        // The program folder is set so FillPrinterList has somewhere to read settings from; L2's
        // caption is checked afterwards.
        t.app.config.ProgramFolder = dir.str();
        t.printer.names = c.names;
        t.printer.defaultName = c.defaultName;
        FillPrinterList(t.app);
        EXPECT_EQ(t.printer.current, c.chosen) << c.defaultName;
        EXPECT_EQ(t.app.print.PdfFileChosen, c.chosen.empty()) << c.defaultName;
        // A printer item is its name with one leading space; the PDF file item is the kPdfFileItem
        // text.
        EXPECT_EQ(t.app.form.CBdru.selectedText(),
                  c.chosen.empty() ? std::string(kPdfFileItem) : " " + c.chosen);
        // The whole list, PDF item included, must be in case-insensitive order. The comparator
        // takes copies by value so it can lower-case them, so {"b", "a"} must show " a" before "
        // b".
        EXPECT_TRUE(std::is_sorted(t.app.form.CBdru.items.begin(), t.app.form.CBdru.items.end(),
                                   [](std::string a, std::string b) {
                                       for (char& ch : a)
                                           ch = char(std::tolower(ch));
                                       for (char& ch : b)
                                           ch = char(std::tolower(ch));
                                       return a < b;
                                   }));
        // One item per reported printer plus the PDF file item. For an empty printer list that is
        // a single item.
        EXPECT_EQ(t.app.form.CBdru.items.size(), c.names.size() + 1) << "and the PDF file";
        EXPECT_EQ(t.app.form.CBdru.colour, BaseColour);
        EXPECT_EQ(t.app.form.L2.caption, "... NrKSeF ...") << "settings are read in every case";
    }
}

// The print system answers after the first tick: until then the settings are
// read and only the PDF file is listed; the answer then chooses as at start,
// unless the user has chosen meanwhile: that choice stands, and "Drukuj"
// writes the file. No answer at all: the list stays as it is, and the history
// says why.
TEST(PrinterList, ALateAnswerChoosesAsAtStart) {
    // Before the print system answers, the list holds only the PDF file item.
    const std::vector<std::string> pdfOnly = {std::string(kPdfFileItem)};
    PrinterCase cases[] = {
        {{"Laser", "Foxit  PDF  Printer"}, "Laser", "Foxit  PDF  Printer"},
        {{"Laser", "Zebra"}, "Zebra", "Zebra"},
        {{"Laser"}, "", ""},
    };
    for (const PrinterCase& c : cases) {
        SCOPED_TRACE(c.defaultName);
        TestApp t;
        TempDir dir;
        t.app.config.ProgramFolder = dir.str();
        t.printer.names = c.names;
        t.printer.defaultName = c.defaultName;
        // Fills without asking the print system: the PDF item is listed, selected at index 0 and
        // marked chosen, and the settings are read.
        FillPrinterListWithoutSystem(t.app);
        EXPECT_EQ(t.app.form.CBdru.items, pdfOnly);
        EXPECT_EQ(t.app.form.CBdru.itemIndex, 0);
        EXPECT_TRUE(t.app.print.PdfFileChosen);
        EXPECT_EQ(t.app.form.L2.caption, "... NrKSeF ...") << "the settings are read";

        // Overwriting the caption first proves that ListSystemPrinters does not read the settings
        // a second time.
        t.app.form.L2.caption = "read once";
        // The late answer applies the same rule as FillPrinterList: Foxit first, then the default,
        // else the PDF file.
        ListSystemPrinters(t.app);
        EXPECT_EQ(t.app.form.L2.caption, "read once");
        EXPECT_EQ(t.printer.current, c.chosen);
        EXPECT_EQ(t.app.print.PdfFileChosen, c.chosen.empty());
        EXPECT_EQ(t.app.form.CBdru.items.size(), c.names.size() + 1);
        EXPECT_EQ(t.app.form.CBdru.selectedText(),
                  c.chosen.empty() ? std::string(kPdfFileItem) : " " + c.chosen);

        // A second app shares the folder. Here the user selects the PDF item through druChan
        // before the answer arrives. The answer must still fill the list but keep that selection,
        // with no current printer.
        TestApp chose;
        chose.app.config.ProgramFolder = dir.str();
        chose.printer.names = c.names;
        chose.printer.defaultName = c.defaultName;
        FillPrinterListWithoutSystem(chose.app);
        chose.app.form.CBdru.itemIndex = 0;
        druChan(chose.app); // the user picks " Plik PDF"
        ListSystemPrinters(chose.app);
        EXPECT_EQ(chose.app.form.CBdru.items.size(), c.names.size() + 1) << "listed";
        EXPECT_EQ(chose.app.form.CBdru.selectedText(), std::string(kPdfFileItem));
        EXPECT_TRUE(chose.app.print.PdfFileChosen);
        EXPECT_EQ(chose.printer.current, "");
    }

    // With no answer at all, PrintersNotListed appends a blank line and two reason lines. It also
    // puts the reason on Psta and leaves the list and the choice untouched.
    TestApp t;
    TempDir dir;
    t.app.config.ProgramFolder = dir.str();
    FillPrinterListWithoutSystem(t.app);
    // The history length is recorded so that only the lines PrintersNotListed adds are compared.
    const size_t before = t.history().size();
    PrintersNotListed(t.app);
    const std::vector<std::string> h = t.history();
    EXPECT_EQ(std::vector<std::string>(h.begin() + long(before), h.end()),
              (std::vector<std::string>{"", "System drukowania nie odpowiada:",
                                        pl("nie można odczytać listy drukarek.")}));
    EXPECT_EQ(t.app.form.Psta.caption, pl("nie można odczytać listy drukarek."));
    EXPECT_EQ(t.app.form.CBdru.items, pdfOnly);
    EXPECT_TRUE(t.app.print.PdfFileChosen);
}

// Checks every colour, caption, visibility and shell counter that FCreate sets before any tick.
// IdleLimit starts at 540 ticks.
TEST(FCreate, LeavesTheFormInItsStartState) {
    Started s;
    const FormModel& f = s.app.form;
    EXPECT_EQ(f.colour, BaseColour);
    EXPECT_EQ(f.LBhis.colour, BaseColour);
    EXPECT_EQ(f.CBark.colour, BaseColour);
    EXPECT_EQ(f.CBrej.colour, BaseColour);
    EXPECT_EQ(f.Psta.colour, BaseColour);
    EXPECT_EQ(f.Psta.fontColour, clMaroon);
    EXPECT_EQ(f.Psta.caption, "");
    EXPECT_EQ(f.P2.caption, "");
    EXPECT_FALSE(f.BBzat.visible);
    EXPECT_EQ(f.A4.left, 0);
    EXPECT_EQ(f.A4.width, 1950);
    EXPECT_EQ(f.A4.height, 2800);
    EXPECT_EQ(s.app.shell.TickCount, 0);
    EXPECT_EQ(s.app.shell.IdleLimit, 540);
    EXPECT_FALSE(f.BBimp.enabled);
    EXPECT_FALSE(s.app.shell.PendingClick);
    // Nothing is written to the history during FCreate; the start-up screen comes with the first
    // tick.
    EXPECT_TRUE(s.history().empty()) << "arming the import at start writes nothing";
}

// With no printers the start matches the empty-default case, and ticks still run normally.
TEST(FCreate, WithoutAnyPrinterStartsNormally) {
    Started s; // the fake has no printers
    EXPECT_EQ(s.app.form.CBdru.items, std::vector<std::string>{std::string(kPdfFileItem)});
    EXPECT_EQ(s.app.form.CBdru.itemIndex, 0);
    EXPECT_TRUE(s.app.print.PdfFileChosen);
    EXPECT_EQ(s.printer.current, "");
    EXPECT_EQ(s.app.shell.IdleLimit, 540);
    s.tick(3);
    EXPECT_EQ(s.app.shell.TickCount, 3);
}

// OLD.pas in the entered folder goes to the clipboard with each lone \n turned into \r\n, while an
// existing \r\n is kept and not doubled. The start record is empty here.
TEST(FCreate, PutsOldPasOnTheClipboard) {
    TempDir dir;
    dir.enter();
    dir.write("OLD.pas", "A\nB\r\n");
    TestApp t;
    FCreate(t.app, StartEnvironment{dir.str() + "KSeF", {}});
    EXPECT_EQ(t.clipboard.content, "A\r\nB\r\n");
}

// The caption shows TickCount as it was before the tick, so the first tick shows 0. BusyTag comes
// after the final five spaces.
TEST(TiTimer, CaptionShowsTheCountBeforeTheTickAndTheBusyTag) {
    Started s;
    s.tick();
    EXPECT_EQ(s.app.form.caption, "     Import danych KSeF     wersja 3.5     0     ");
    s.tick();
    EXPECT_EQ(s.app.form.caption, "     Import danych KSeF     wersja 3.5     1     ");
    s.app.shell.BusyTag = "xS";
    s.tick();
    EXPECT_EQ(s.app.form.caption, "     Import danych KSeF     wersja 3.5     2     xS");
}

// onPump re-enters TiTimer while the first tick's start-up pumps window messages. The empty string
// is pushed before the nested call, so the size guard already counts it if that call pumps again.
// This caps nesting at two.
TEST(TiTimer, TicksDuringTheStartUpShowTheTagAndDoNothingElse) {
    Started s;
    std::vector<std::string> captions;
    s.window.onPump = [&] {
        if (captions.size() < 2) {
            captions.push_back("");
            TiTimer(s.app);
            captions.back() = s.app.form.caption;
        }
    };
    // The nested ticks show count 1 and BusyTag "xT", and the program line is written once. So a
    // tick arriving during the start-up does not begin a second one.
    s.tick();
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0], "     Import danych KSeF     wersja 3.5     1     xT");
    EXPECT_EQ(s.count("Program   " + s.dir.str() + "KSeF   wersja 3.5"), 1);
}

TEST(FirstTick, WritesTheStartUpScreen) {
    Started s;
    s.tick();
    std::vector<std::string> h = s.history();
    ASSERT_GE(h.size(), 29u);
    EXPECT_EQ(h[0], "");
    EXPECT_EQ(h[1], "Program   " + s.dir.str() + "KSeF   wersja 3.5");
    EXPECT_EQ(h[2], "");
    EXPECT_EQ(h[3], "Import tabeli faktur KSeF  -  NIP  3330007771");
    EXPECT_EQ(h[5], "");
    ASSERT_EQ(std::size(test::kHelpLines), 23u);
    for (size_t i = 0; i < std::size(test::kHelpLines); ++i)
        EXPECT_EQ(h[6 + i], test::helpLine(i)) << i;
    EXPECT_EQ(s.app.form.Psta.colour, clSilver);
    EXPECT_EQ(s.app.form.focus, "CBark");
    EXPECT_FALSE(s.app.form.Pusu.visible);
    EXPECT_FALSE(s.app.form.BBpot.visible);
    EXPECT_EQ(s.app.shell.BusyTag, "") << "the start-up ends with the sheet build";
}

// A purchase register with a November and a December invoice is written before the first tick. The
// December month is chosen and the sheet holds one entry, the December invoice, even though its
// number starts with the company's own NIP.
TEST(FirstTick, ShowsTheNewestMonthOfTheLoadedKind) {
    Started s;
    std::filesystem::create_directory(s.dir.path() / "26");
    // The newest purchase was issued by the company itself.
    const std::vector<TInvoice> purchases = {
        test::makeInvoice("261105", "5261040828-20261105-000000000001-00"),
        test::makeInvoice("261208", "3330007771-20261208-000000000002-00")};
    s.dir.write("26/KSeF-Z.OKS", test::recordBytes(purchases));
    s.tick();
    EXPECT_EQ(s.app.shell.RegisterCode, "2612Z");
    EXPECT_EQ(s.app.form.CBrej.selectedText(), " 2612Z ");
    EXPECT_EQ(s.app.sheet.SheetEntryCount(), 1);
}

// A second app on the same program and company writes the note once over two ticks, and the first
// window never writes it.
TEST(FirstTick, ASecondWindowOnTheCompanySaysSoOnce) {
    Started first;
    std::filesystem::create_directory(first.dir.path() / "26");
    first.tick();
    TestApp second;
    FCreate(second.app, StartEnvironment{first.dir.str() + "KSeF",
                                         {"ORV", first.dir.str() + "26/KSeF", "2611", "3330007771",
                                          "Firma Demo Sp. z o.o."}});
    TiTimer(second.app);
    TiTimer(second.app);
    const std::string note = pl("Ta firma jest już otwarta w innym oknie programu.");
    const std::vector<std::string> h = second.history();
    EXPECT_EQ(std::count(h.begin(), h.end(), note), 1);
    EXPECT_EQ(first.count(note), 0);
}

TEST(FirstTick, UnusableSettingsFileIsReportedAfterTheHelpText) {
    TempDir dir;
    dir.enter();
    std::filesystem::create_directory(dir.path() / "KSeF.INI");
    TestApp t;
    FCreate(t.app, StartEnvironment{dir.str() + "KSeF",
                                    {"ORV", dir.str() + "KSeF", "2611", "3330007771", "Firma"}});
    EXPECT_TRUE(t.history().empty());
    TiTimer(t.app);
    const std::vector<std::string> h = t.history();
    ASSERT_GE(h.size(), 33u);
    EXPECT_EQ(h[29], "");
    EXPECT_EQ(h[30], pl("Nie można odczytać pliku ustawień:"));
    EXPECT_EQ(h[31], "   " + dir.str() + "KSeF.INI");
    EXPECT_EQ(h[32], pl("Obowiązują ustawienia domyślne."));
    EXPECT_EQ(t.app.form.CB.itemIndex, 1);
}

TEST(FirstTick, CompanyLineIsPushedToTheRightEdge) {
    struct Case {
        std::string name;
        std::string line;
    } cases[] = {
        // 37 spaces + 21 characters at 7 px each against 319 - 20: 42 characters fit.
        {"Firma Demo Sp. z o.o.", std::string(21, ' ') + "Firma Demo Sp. z o.o."},
        {"", std::string(36, ' ')},
        {std::string(60, 'N'), std::string(42, 'N')},
    };
    // A 21-character name gets 21 leading spaces to fill 42 characters. A 60-character name is cut
    // to its first 42. An empty name yields 36 spaces, not 42.
    for (const Case& c : cases) {
        TestApp t;
        t.app.config.CompanyName = c.name;
        EXPECT_EQ(CompanyLine(t.app), c.line) << c.name;
    }
}

// The client height is the screen height less 29 and the frame, so 768 with a 31-pixel frame gives
// 708. A1's width follows its inner height at 370:560 plus 7: a height of 566 gives 560 * 370 /
// 560 + 7 = 377. A2 sits 3 pixels inside A1.
TEST(Layout, SheetAreaGetsTheProportionOfTheSheet) {
    for (int screen : {600, 768, 1024, 1200}) {
        for (int frame : {0, 31}) {
            TestApp t;
            t.window.screen.height = screen;
            t.window.frameH = frame;
            LayOutWindow(t.app);
            const FormModel& f = t.app.form;
            EXPECT_EQ(f.clientHeight, screen - 29 - frame);
            EXPECT_EQ(f.A1.width, (f.A1.height - 6) * 370 / 560 + 7) << screen;
            EXPECT_EQ(f.A2.left, 3);
            EXPECT_EQ(f.A2.top, 3);
            EXPECT_EQ(f.A2.width, f.A1.width - 6);
            EXPECT_EQ(f.A2.height, f.A1.height - 6);
            EXPECT_EQ(t.app.shell.SheetPixelHeight, f.A2.height - 1);
            EXPECT_EQ(f.left, 1);
            EXPECT_EQ(f.top, 1);
            // The right-anchored column keeps its distance to the right edge.
            EXPECT_EQ(f.clientWidth - (f.LBhis.left + f.LBhis.width), 492 - 485);
            EXPECT_EQ(f.LBhis.left - (f.A1.left + f.A1.width), 166 - 160);
            EXPECT_EQ(f.clientHeight - (f.Psta.top + f.Psta.height), 272 - 265);
        }
    }
}

// The status line, which every action answers in, lies above the taskbar
// wherever it stands: Windows 10's is 40 pixels high, Windows 11's 48, more
// at 125 to 150 %, and Windows lays a 29-pixel one out no longer.
TEST(Layout, TheWindowLiesInTheWorkArea) {
    // FormPlace is left, top and outer height, which is the client height plus the 31-pixel frame.
    // The window sits 1 pixel inside the work area's corner. When the work area equals the screen,
    // the height is the screen height less 29 (1080 gives 1051). When a taskbar shrinks the work
    // area, it is the work height less 2 (1040 gives 1038), and the same holds for a side taskbar
    // (1080 gives 1078).
    const ScreenRect screen{0, 0, 1920, 1080};
    struct Case {
        const char* taskbar;
        ScreenRect screen, work;
        FormPlace place;
    } cases[] = {
        {"none (hidden)", screen, screen, {1, 1, 1051}},
        {"Windows 10 at the bottom", screen, {0, 0, 1920, 1040}, {1, 1, 1038}},
        {"Windows 11 at the bottom", screen, {0, 0, 1920, 1032}, {1, 1, 1030}},
        {"at 150 %", {0, 0, 1280, 720}, {0, 0, 1280, 672}, {1, 1, 670}},
        {"at the top", screen, {0, 48, 1920, 1032}, {1, 49, 1030}},
        {"at the left", screen, {62, 0, 1858, 1080}, {63, 1, 1078}},
        {"at the right", screen, {0, 0, 1858, 1080}, {1, 1, 1078}},
        {"second screen", {1920, 0, 1280, 1024}, {1920, 0, 1280, 984}, {1921, 1, 982}},
        {"second screen, none", {1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, {1921, 1, 995}},
    };
    for (const Case& c : cases) {
        TestApp t;
        t.window.screen = c.screen;
        t.window.work = c.work;
        t.window.frameH = 31;
        t.window.frameW = 6;
        LayOutWindow(t.app);
        const FormModel& f = t.app.form;
        EXPECT_EQ(FormPlace({f.left, f.top, f.clientHeight + 31}), c.place) << c.taskbar;
        EXPECT_GE(f.left, c.work.left) << c.taskbar;
        EXPECT_GE(f.top, c.work.top) << c.taskbar;
        EXPECT_LE(f.left + f.clientWidth + 6, c.work.left + c.work.width) << c.taskbar;
        EXPECT_LE(f.top + f.clientHeight + 31, c.work.top + c.work.height) << c.taskbar;
        EXPECT_EQ(f.clientHeight - (f.Psta.top + f.Psta.height), 272 - 265) << c.taskbar;
        EXPECT_EQ(f.A1.width, (f.A1.height - 6) * 370 / 560 + 7) << c.taskbar;
    }
}

// The 540th tick switches the import off: the form turns maroon and BBimp is enabled to resume it.
// Later ticks only update the caption. impKlik at TickCount 640 resumes and sets the new limit to
// 640 + 540.
TEST(IdleSwitchOff, ImportSwitchesOff540TicksAfterArming) {
    Started s;
    s.tick(539);
    EXPECT_EQ(s.app.form.colour, BaseColour);
    EXPECT_EQ(s.count(pl("   Wyłączam import listy faktur.")), 0);
    s.tick();
    EXPECT_EQ(s.app.form.colour, clMaroon);
    EXPECT_TRUE(s.app.form.BBimp.enabled);
    EXPECT_EQ(s.history().back(), pl("   Wyłączam import listy faktur."));
    const size_t lines = s.history().size();
    s.tick(100);
    EXPECT_EQ(s.history().size(), lines)
        << "ticks of a switched-off import change only the caption";
    EXPECT_EQ(s.app.form.caption, "     Import danych KSeF     wersja 3.5     639     ");

    impKlik(s.app);
    EXPECT_EQ(s.app.form.colour, BaseColour);
    EXPECT_FALSE(s.app.form.BBimp.enabled);
    EXPECT_EQ(s.history().back(), pl("  Wznawiam import listy faktur."));
    EXPECT_EQ(s.app.shell.IdleLimit, 640 + 540);
}

// Resuming an import that is still on changes neither the limit nor the history.
TEST(IdleSwitchOff, ResumingWhileOnDoesNotExtendTheLimit) {
    Started s;
    s.tick(100);
    ResumeImport(s.app);
    EXPECT_EQ(s.app.shell.IdleLimit, 540);
    EXPECT_EQ(s.count(pl("  Wznawiam import listy faktur.")), 0);
}

// BBimp enabled means the import is switched off. Every resume follows one switch-off, and one
// more switch-off is counted if the import is off at the end. The title line appearing once shows
// that no second start-up ran over 40000 ticks.
TEST(TiTimer, RunsForHoursWithoutASecondStartUpOrAStop) {
    Started s;
    int resumed = 0;
    for (int i = 0; i < 40000; ++i) {
        TiTimer(s.app);
        if (s.app.form.BBimp.enabled && i % 1000 == 999) {
            impKlik(s.app);
            ++resumed;
        }
    }
    EXPECT_EQ(s.app.shell.TickCount, 40000);
    EXPECT_EQ(s.app.form.caption, "     Import danych KSeF     wersja 3.5     39999     ");
    EXPECT_EQ(s.count("Import tabeli faktur KSeF  -  NIP  3330007771"), 1);
    EXPECT_GT(resumed, 30);
    EXPECT_EQ(s.count(pl("   Wyłączam import listy faktur.")),
              resumed + 1 - (s.app.form.BBimp.enabled ? 0 : 1));
}

// With ColourBackTick at 8, the seventh tick keeps lime and the eighth restores the base colour.
TEST(TiTimer, ColourReturnsOnItsTick) {
    Started s;
    s.tick(3);
    s.app.form.colour = clLime;
    s.app.shell.ColourBackTick = 8;
    s.tick(4);
    EXPECT_EQ(s.app.form.colour, clLime);
    s.tick();
    EXPECT_EQ(s.app.form.colour, BaseColour);
}

// When the delete panel is open, a click only hides it and leaves no pending click.
TEST(A4LKlik, ClickWhileTheDeletePanelIsOpenOnlyClosesIt) {
    Started s;
    s.tick(4);
    s.app.form.Pusu.visible = true;
    A4LKlik(s.app);
    EXPECT_FALSE(s.app.form.Pusu.visible);
    EXPECT_FALSE(s.app.shell.PendingClick);
}

// After 541 ticks the import is off, and a click on the sheet resumes it just as impKlik does.
TEST(A4LKlik, ClickResumesASwitchedOffImport) {
    Started s;
    s.tick(541);
    ASSERT_TRUE(s.app.form.BBimp.enabled);
    A4LKlik(s.app);
    EXPECT_FALSE(s.app.form.BBimp.enabled);
    EXPECT_EQ(s.app.form.colour, BaseColour);
}

// The first endKlik closes the editor: BBpot is hidden and L2 shown again, with L1 and L3 kept and
// the window left open. Only the second call closes the window.
TEST(EndKlik, ClosesTheEditorFirstThenTheProgram) {
    Started s;
    s.tick();
    s.app.form.BBpot.visible = s.app.form.E1.visible = s.app.form.CB.visible = true;
    s.app.form.L2.visible = false;
    const std::string l1 = s.app.form.L1.caption, l3 = s.app.form.L3.caption;
    endKlik(s.app);
    EXPECT_FALSE(s.window.closed);
    EXPECT_FALSE(s.app.form.BBpot.visible);
    EXPECT_TRUE(s.app.form.L2.visible);
    EXPECT_EQ(s.app.form.L1.caption, l1);
    EXPECT_EQ(s.app.form.L3.caption, l3);
    endKlik(s.app);
    EXPECT_TRUE(s.window.closed);
}

// The expected numbers follow each control's anchors: top-right controls move sideways, top-bottom
// ones grow in height, and all-four ones grow both ways. Children of a panel keep their offsets
// within it.
TEST(FormModel, ResizingMovesControlsByTheirAnchors) {
    FormModel f;
    f.setClientSize(592, 372);
    EXPECT_EQ(f.CBrej.left, 516) << "top, right";
    EXPECT_EQ(f.CBrej.top, 6);
    EXPECT_EQ(f.LBhis.height, 109) << "top, right, bottom";
    EXPECT_EQ(f.LBhis.left, 266);
    EXPECT_EQ(f.Psta.top, 341) << "right, bottom";
    EXPECT_EQ(f.A1.width, 254) << "all four";
    EXPECT_EQ(f.A1.height, 359);
    EXPECT_EQ(f.A2.width, 244) << "children follow their panel";
    EXPECT_EQ(f.P2.left, 7) << "children of a moved panel keep their place in it";
    EXPECT_EQ(f.Pusu.left, 15);
}

} // namespace
} // namespace ksef
