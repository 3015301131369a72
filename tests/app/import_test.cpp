/*
 * Tests drive ImportClipboard against a TestApp whose clipboard, window pump, canvas and history
 * list can be inspected, with the register files written into a temporary directory. Each test
 * puts a tab-separated KSeF table on the clipboard, either read from a sample file or built from
 * purchase or sale rows. It then runs the import and checks the register file KSeF-Z.OKS or
 * KSeF-S.OKS, the hint list .TXT, the history lines, the form colour, the busy tag and what is
 * left on the clipboard. saveStepHook, registerLockWait and window.onPump inject save failures,
 * lock contention and events during the import, and tests reset them after the call so later tests
 * run normally.
 */
#include "app/import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/sheet_handlers.h"
#include "core/busy.h"
#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"
#include "registers/backups.h"
#include "registers/merge.h"
#include "registers/register_file.h"
#include "registers/register_test_util.h"
#include "registers/table_test_util.h"
#include "text/cp1250.h"
#include "text/file_lock.h"

namespace ksef {
namespace {

using test::makeInvoice;
using test::purchase;
using test::recordBytes;
using test::recordsOf;
using test::Row;
using test::sale;
using test::table;
using test::TempDir;
using test::TestApp;

namespace fs = std::filesystem;

// Reads a sample file in binary so that its CR LF row ends reach the clipboard unchanged; a file
// that cannot be opened gives an empty string.
std::string sample(const std::string& name) {
    std::ifstream in(std::string(KSEF_SAMPLES_DIR) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets a fresh TempDir and TestApp; app is a reference into t, so both name the same
// application state.
struct Import : ::testing::Test {
    TempDir dir;
    TestApp t;
    App& app = t.app;

    void SetUp() override {
        // Register files are named from this prefix, so "KSeF" in the temp directory puts the
        // purchases at KSeF-Z.OKS, which registerOf and dir.read expect.
        app.config.DataPrefix = dir.str() + "KSeF";
        app.config.CompanyNip = "3330007771";
        app.shell.RegisterCode = "2612Z";
        // A tick count below IdleLimit lets the import run; WaitsForBusyIdleOrHeldClipboard raises
        // it to 541 to show the import then waits.
        app.shell.TickCount = 5;
        app.shell.IdleLimit = 540;
        app.form.BBimp.enabled = false;
        // Starting from BaseColour lets tests tell whether an import changed the colour at all.
        app.form.colour = BaseColour;
        // The register list holds padded codes such as " 2603Z ", the exact text
        // RowsOfTwoMonthsFollowTheMonthOfTheLastAdded expects to be selected.
        for (const char* code : {"2602", "2603", "2611", "2612"}) {
            app.form.CBrej.addItem(std::string(" ") + code + "S ");
            app.form.CBrej.addItem(std::string(" ") + code + "Z ");
        }
    }
    // holdsText is set as well, because the import skips a clipboard that does not report text.
    void copy(const std::string& text) {
        t.clipboard.content = text;
        t.clipboard.holdsText = true;
    }
    // Decodes the register file of kind 'Z' (purchases) or 'S' (sales) into its records, in file
    // order.
    std::vector<TInvoice> registerOf(char kind) const {
        return recordsOf(dir.read(std::string("KSeF-") + kind + ".OKS"));
    }
    bool has(const std::string& name) const { return fs::exists(dir.path() / name); }
    // Searches the whole history; count is used instead where a line must appear exactly once.
    bool logged(const std::string& line) const {
        auto h = t.history();
        return std::find(h.begin(), h.end(), line) != h.end();
    }
    int count(const std::string& line) const {
        auto h = t.history();
        return int(std::count(h.begin(), h.end(), line));
    }
};

TEST_F(Import, SamplePurchasesBecomeRegisterAndHintList) {
    copy(sample("purchases-table.txt"));
    ImportClipboard(app);

    EXPECT_EQ(dir.read("KSeF-Z.OKS"), sample("purchases-register-z.oks"));
    EXPECT_EQ(dir.read("KSeF-Z.TXT"), sample("purchases-hints-z.txt"));
    const std::vector<TInvoice> z = registerOf('Z');
    ASSERT_EQ(z.size(), 6u);
    // The table lists the newest invoice first, but the register must end ordered by day, oldest
    // first.
    for (size_t i = 1; i < z.size(); ++i)
        EXPECT_LE(z[i - 1].dayKey.str(), z[i].dayKey.str());
    const TInvoice& newest = z.back();
    EXPECT_EQ(newest.ksefNo.str(), "5261040828-20261210-4F2A10B3C5D7-73");
    EXPECT_EQ(newest.net.str(), "1023,58");
    EXPECT_EQ(newest.gross.str(), "1259,00");
    EXPECT_EQ(newest.vatClass, 'A');
    EXPECT_EQ(newest.mark, 1) << "new entries are marked";
    // A Czech seller: the identifier is stored without its country prefix and the prefix becomes a
    // country code, while the hint list prints it back as "CZ27082440".
    const TInvoice& alza = z[4];
    EXPECT_EQ(alza.partyId.str(), "27082440");
    EXPECT_EQ(alza.country, 5);

    const std::string hints = dir.read("KSeF-Z.TXT");
    EXPECT_NE(hints.find("261210  A   1259,00  FV/2026/12/0412      5261040828   4F2A10B3C5D7-73  "
                         "Hurtownia Papieru Biuro-Max Sp. z o.o.\r\n"),
              std::string::npos)
        << hints;
    EXPECT_NE(hints.find("CZ27082440  "), std::string::npos);
    // Six newlines mean one hint line per new row and no header line.
    EXPECT_EQ(std::count(hints.begin(), hints.end(), '\n'), 6);

    EXPECT_TRUE(logged(pl("W pliku KSeF-Z zapisów było: 0, jest: 6")));
    EXPECT_TRUE(logged(pl("Wczytano: 6, pominięte: 0, nowe: 6")));
    // Twelve month counts in groups of three: two rows in November and four in December, 2 + 4 =
    // 6.
    EXPECT_TRUE(logged(pl("miesiącami:  0 0 0   0 0 0   0 0 0   0 2 4   ")));
    EXPECT_TRUE(logged("Zapis:  " + dir.str() + "KSeF-Z.OKS,   poz. 6"));
    // A successful import takes the table off the clipboard.
    EXPECT_EQ(t.clipboard.content, "");
    EXPECT_EQ(app.form.colour, clLime);
    EXPECT_EQ(app.shell.ColourBackTick, 10);
    EXPECT_EQ(app.shell.RegisterCode, "2612Z");
    EXPECT_EQ(app.shell.BusyTag, "") << "the sheet build resumes the import";
    EXPECT_FALSE(has("KSeF.OKS"));
}

// Sales go to the S register and switch the register code to 2612S; a retail buyer is stored with
// partyId "DETAL" and the buyer's full name.
TEST_F(Import, SampleSalesKeepRetailBuyersWhole) {
    copy(sample("sales-table.txt"));
    ImportClipboard(app);
    const std::vector<TInvoice> s = registerOf('S');
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[3].partyId.str(), "DETAL");
    EXPECT_EQ(s[3].partyName.str(), pl("Anna Zielińska"));
    EXPECT_EQ(s[2].partyId.str(), "811569869");
    EXPECT_EQ(s[2].vatClass, 'D');
    EXPECT_EQ(app.shell.RegisterCode, "2612S");
    const std::string hints = dir.read("KSeF-S.TXT");
    EXPECT_NE(hints.find("DETAL        ABCDEF012345-D1  " + pl("Anna Zielińska") + "\r\n"),
              std::string::npos);
    EXPECT_NE(hints.find("DE811569869  "), std::string::npos);
    EXPECT_TRUE(logged(pl("Zaktualizowany rejestr: KSeF-S.OKS")));
}

// A second copy of the same table skips all six rows, turns the form green rather than lime, and
// neither rewrites the register nor writes a hint list, yet still empties the clipboard.
TEST_F(Import, TableCopiedTwiceIsSkippedAndNotWritten) {
    copy(sample("purchases-table.txt"));
    ImportClipboard(app);
    const std::string first = dir.read("KSeF-Z.OKS");
    // The hint list is removed so that its absence afterwards proves the second run wrote none.
    fs::remove(dir.path() / "KSeF-Z.TXT");
    app.form.LBhis.items.clear();
    copy(sample("purchases-table.txt"));
    ImportClipboard(app);
    EXPECT_TRUE(logged(pl("Wczytano: 6, pominięte: 6, nowe: 0")));
    EXPECT_EQ(app.form.colour, clGreen);
    EXPECT_FALSE(has("KSeF-Z.TXT")) << "no hint list without new rows";
    EXPECT_EQ(dir.read("KSeF-Z.OKS"), first);
    EXPECT_EQ(t.clipboard.content, "");
    for (const std::string& line : t.history())
        EXPECT_FALSE(line.starts_with("Zapis:"));
}

// LF-only and mixed row ends must give output byte-identical to the CR LF sample.
TEST_F(Import, LineFeedsAloneAreRowEndsToo) {
    const std::string crLf = sample("purchases-table.txt");
    std::string lf = crLf;
    std::erase(lf, '\r');
    std::string mixed; // every other line ends with LF alone
    // The line counter moves only at a CR, so CRs at even counts are kept: the first CR (count 0)
    // stays, the second (count 1) is dropped.
    for (size_t at = 0, line = 0; at < crLf.size(); ++at)
        if (crLf[at] != '\r' || line++ % 2 == 0) mixed += crLf[at];
    for (const std::string& text : {lf, mixed}) {
        // A fresh directory per variant, so the second text is not merged into the first one's
        // register and skipped as duplicates.
        TempDir fresh;
        app.config.DataPrefix = fresh.str() + "KSeF";
        copy(text);
        ImportClipboard(app);
        EXPECT_EQ(fresh.read("KSeF-Z.OKS"), sample("purchases-register-z.oks"));
        EXPECT_EQ(fresh.read("KSeF-Z.TXT"), sample("purchases-hints-z.txt"));
    }
}

// One sale carries identifiers that differ from the configured company NIP, and the whole table is
// refused: nothing is written, the table stays on the clipboard and busy tag "xS" pauses further
// imports.
TEST_F(Import, ForeignSalesAreRefusedWhole) {
    const std::string text =
        table('S', {sale("10.12.2026", 1), sale("09.12.2026", 2, "1182225930", "9999999999")});
    copy(text);
    ImportClipboard(app);
    EXPECT_TRUE(logged(pl("KSeF sprzedaż,  CUDZA,  inna niż 3330007771 !")));
    EXPECT_EQ(app.shell.BusyTag, "xS");
    EXPECT_EQ(t.clipboard.content, text);
    EXPECT_EQ(app.shell.RegisterCode, "2612Z");
    EXPECT_FALSE(has("KSeF-S.OKS"));
    EXPECT_FALSE(has("KSeF-S.TXT"));
    app.form.LBhis.items.clear();
    // While the tag is "xS" a new call adds nothing to the history.
    ImportClipboard(app);
    EXPECT_TRUE(app.form.LBhis.items.empty()) << "paused until resumed";
}

// A header with no rows empties the clipboard and writes no register, but still leaves the import
// paused with "xS".
TEST_F(Import, HeaderWithoutRows) {
    copy(table('Z', {}));
    ImportClipboard(app);
    EXPECT_TRUE(logged("Nic nie widzę w schowku") || logged(pl("Nic nie widzę w schowku")));
    EXPECT_EQ(t.clipboard.content, "");
    EXPECT_EQ(app.shell.BusyTag, "xS");
    EXPECT_FALSE(has("KSeF-Z.OKS"));
}

// Each text here fails to be a table that the import recognises, and none of them may change the
// clipboard, busy tag, history or colour.
TEST_F(Import, NotATableIsLeftAlone) {
    for (const std::string& text :
         {std::string("KSeF"), std::string("Nr KSeF\tNazwa\r\n"), test::header('Z'),
          "Zobacz " + test::header('Z') + "\r\n", std::string()}) {
        copy(text);
        ImportClipboard(app);
        EXPECT_EQ(t.clipboard.content, text);
        EXPECT_EQ(app.shell.BusyTag, "");
        EXPECT_TRUE(app.form.LBhis.items.empty());
        EXPECT_EQ(app.form.colour, BaseColour);
    }
}

// Each blocking condition is tried in turn: another busy tag, a tick count past IdleLimit, a
// clipboard held by another program, a clipboard without text. The file appears only once all of
// them are clear.
TEST_F(Import, WaitsForBusyIdleOrHeldClipboard) {
    copy(sample("purchases-table.txt"));
    app.shell.BusyTag = "xG";
    ImportClipboard(app);
    app.shell.BusyTag.clear();
    app.shell.TickCount = 541;
    ImportClipboard(app);
    app.shell.TickCount = 5;
    t.clipboard.heldByOther = true;
    ImportClipboard(app);
    EXPECT_FALSE(has("KSeF-Z.OKS"));
    t.clipboard.heldByOther = false;
    t.clipboard.holdsText = false;
    ImportClipboard(app);
    EXPECT_FALSE(has("KSeF-Z.OKS"));
    t.clipboard.holdsText = true;
    ImportClipboard(app);
    EXPECT_TRUE(has("KSeF-Z.OKS"));
}

// Sixty rows give 51 imported rows and a red form; the history counts 51 read, so the rows past
// the 51st are not read.
TEST_F(Import, SixtyRowsGiveFiftyOneAndRed) {
    std::vector<Row> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back(purchase("10.12.2026", i));
    copy(table('Z', rows));
    ImportClipboard(app);
    EXPECT_TRUE(logged(pl("Wczytano: 51, pominięte: 0, nowe: 51")));
    EXPECT_EQ(registerOf('Z').size(), 51u);
    EXPECT_EQ(app.form.colour, clRed);
    // The same day keeps the table's order reversed: the oldest row first.
    EXPECT_EQ(registerOf('Z').front().ksefNo.str(), rows[50].ksefNo);
}

// The table lists March first, and rows are added oldest first, so the last one added is the March
// row and the register code ends as 2603Z.
TEST_F(Import, RowsOfTwoMonthsFollowTheMonthOfTheLastAdded) {
    copy(table('Z',
               {purchase("03.03.2026", 1), purchase("20.02.2026", 2), purchase("10.02.2026", 3)}));
    ImportClipboard(app);
    // Two February rows and one March row, shown as "0 2 1" in the first quarter.
    EXPECT_TRUE(logged(pl("miesiącami:  0 2 1   0 0 0   0 0 0   0 0 0   ")));
    EXPECT_EQ(count(pl("Zaktualizowany rejestr: KSeF-Z.OKS")), 1) << "one change of month";
    EXPECT_EQ(app.shell.RegisterCode, "2603Z");
    EXPECT_EQ(app.form.CBrej.selectedText(), " 2603Z ");
}

// Rows already in the file, B and D01 by day and number, are skipped: 5 read, 2 skipped, 3 new,
// and the file grows from 4 to 7 entries.
TEST_F(Import, MergesIntoAnExistingRegisterByDayAndNumber) {
    // Existing: days 01, 10 (A, then B), 20. New, newest first: 21 (new),
    // 10 (C, newer than B), 10 (B again), 05 (new), 01 (already there).
    std::vector<TInvoice> old = {makeInvoice("261201", "D01"), makeInvoice("261210", "A"),
                                 makeInvoice("261210", "B"), makeInvoice("261220", "D20")};
    dir.write("KSeF-Z.OKS", recordBytes(old));
    // Overrides the KSeF number so that existing entries can be matched by number.
    auto row = [](const std::string& date, const std::string& number) {
        Row r = purchase(date, 1);
        r.ksefNo = number;
        return r;
    };
    copy(table('Z', {row("21.12.2026", test::wellFormed("5261040828", "20261221", "000000000021")),
                     row("10.12.2026", "C"), row("10.12.2026", "B"),
                     row("05.12.2026", test::wellFormed("5261040828", "20261205", "000000000005")),
                     row("01.12.2026", "D01")}));
    ImportClipboard(app);
    std::vector<std::string> order;
    for (const TInvoice& e : registerOf('Z'))
        order.push_back(e.ksefNo.str().substr(0, 3));
    EXPECT_EQ(order, (std::vector<std::string>{"D01", "526", "A", "B", "C", "D20", "526"}));
    EXPECT_TRUE(logged(pl("W pliku KSeF-Z zapisów było: 4, jest: 7")));
    EXPECT_TRUE(logged(pl("Wczytano: 5, pominięte: 2, nowe: 3")));
    std::vector<int> marks;
    for (const TInvoice& e : registerOf('Z'))
        marks.push_back(e.mark);
    // Only the three new entries carry mark 1.
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 0, 0, 1, 0, 1}));
}

// The same number on another day counts as new and is added; both entries end marked, and the
// duplicate warning is logged once.
TEST_F(Import, ANumberOfAnotherDayIsAddedAndMarkedAsDuplicate) {
    const Row first = purchase("10.12.2026", 7);
    copy(table('Z', {first}));
    ImportClipboard(app);
    Row again = first;
    again.ksefDate = "11.12.2026";
    copy(table('Z', {again}));
    app.form.LBhis.items.clear();
    ImportClipboard(app);
    EXPECT_TRUE(logged(pl("Wczytano: 1, pominięte: 0, nowe: 1")));
    const std::vector<TInvoice> z = registerOf('Z');
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0].mark, 1);
    EXPECT_EQ(z[1].mark, 1);
    EXPECT_EQ(count("Wykryto zdublowane pozycje"), 1);
}

// An impossible month in the second row refuses the whole table. The register bytes stay as they
// were, the clipboard keeps the table and the import pauses with "xS".
TEST_F(Import, RefusedTablesLeaveEverythingAsItWas) {
    std::vector<TInvoice> old = {makeInvoice("261201", "OLD")};
    dir.write("KSeF-Z.OKS", recordBytes(old));
    Row bad = purchase("10.12.2026", 2);
    bad.ksefDate = "10.19.2026";
    const std::string text = table('Z', {purchase("11.12.2026", 1), bad});
    copy(text);
    ImportClipboard(app);
    EXPECT_EQ(dir.read("KSeF-Z.OKS"), recordBytes(old));
    EXPECT_FALSE(has("KSeF-Z.TXT"));
    EXPECT_EQ(t.clipboard.content, text);
    EXPECT_EQ(app.shell.BusyTag, "xS");
    EXPECT_TRUE(logged(
        pl("Wiersz 2, faktura FV/2: zła data zapisu w KSeF \"10.19.2026\", tabela pominięta.")));
}

// kMaxEntries - 2 existing entries plus 3 new ones would pass the limit, so nothing is merged and
// the import waits for ResumeImport.
TEST_F(Import, ImportBeyondTheRegisterLimitIsRefused) {
    std::vector<TInvoice> old(size_t(kMaxEntries - 2), makeInvoice("261201", ""));
    // Distinct numbers, so none of the old entries matches a new row and every new row counts
    // toward the limit.
    for (size_t i = 0; i < old.size(); ++i)
        old[i].ksefNo.set("K" + std::to_string(i));
    const std::string bytes = recordBytes(old);
    dir.write("KSeF-Z.OKS", bytes);
    copy(table('Z',
               {purchase("12.12.2026", 1), purchase("11.12.2026", 2), purchase("10.12.2026", 3)}));
    ImportClipboard(app);
    EXPECT_TRUE(logged(pl("Import przerwany, rejestr przekroczyłby 15000 pozycji.")));
    EXPECT_EQ(dir.read("KSeF-Z.OKS"), bytes);
    EXPECT_FALSE(has("KSeF-Z.TXT"));
    EXPECT_NE(t.clipboard.content, "") << "the table stays";
    EXPECT_EQ(app.shell.BusyTag, "xS") << "until the user's click";

    ResumeImport(app);
    // After resuming, two rows bring the register to exactly kMaxEntries, which is accepted.
    copy(table('Z', {purchase("12.12.2026", 1), purchase("11.12.2026", 2)}));
    ImportClipboard(app);
    EXPECT_EQ(registerOf('Z').size(), size_t(kMaxEntries)) << "up to the limit it goes in";
}

// The newest purchase carries the company's own NIP, yet the register stays Z after both imports.
TEST_F(Import, OwnNipOnAPurchaseNeverTurnsItIntoTheSalesRegister) {
    // The company bought from itself: its newest purchase carries its own NIP.
    const std::string text =
        table('Z', {purchase("10.12.2026", 1, "3330007771"), purchase("09.12.2026", 2)});
    copy(text);
    ImportClipboard(app);
    copy(text);
    ImportClipboard(app);
    EXPECT_TRUE(logged(pl("Wczytano: 2, pominięte: 2, nowe: 0")));
    EXPECT_EQ(app.shell.RegisterCode, "2612Z");
    app.reg.Entries[0].mark = 1; // a click
    // After a mark is set on the loaded sheet, zazKlik writes the purchase register with every
    // mark 0 and creates no sales file.
    zazKlik(app);
    EXPECT_FALSE(has("KSeF-S.OKS")) << "the sales register is never written with purchases";
    const std::vector<TInvoice> z = registerOf('Z');
    ASSERT_EQ(z.size(), 2u);
    for (const TInvoice& e : z)
        EXPECT_EQ(e.mark, 0);
}

// The second table lists the oldest row first; the two known rows are still found and skipped, and
// only FV/3 is added.
TEST_F(Import, ATableSortedOldestFirstAddsNoDuplicates) {
    copy(table('Z', {purchase("11.12.2026", 2), purchase("10.12.2026", 1)}));
    ImportClipboard(app);
    app.form.LBhis.items.clear();
    copy(table('Z',
               {purchase("10.12.2026", 1), purchase("11.12.2026", 2), purchase("12.12.2026", 3)}));
    ImportClipboard(app);
    EXPECT_TRUE(logged(pl("Wczytano: 3, pominięte: 2, nowe: 1")));
    std::vector<std::string> order;
    for (const TInvoice& e : registerOf('Z'))
        order.push_back(e.invoiceNo.str());
    EXPECT_EQ(order, (std::vector<std::string>{"FV/1", "FV/2", "FV/3"}));
    const std::string hints = dir.read("KSeF-Z.TXT");
    // After both imports the hint list holds three lines.
    EXPECT_EQ(std::count(hints.begin(), hints.end(), '\n'), 3);
}

// A failed save leaves no register and no hint list. The form turns red, the rows stay on the
// clipboard, the sheet shows an empty register and the import waits with "xS".
TEST_F(Import, AFailedSaveWritesNoHintListAndShowsAFailure) {
    copy(sample("purchases-table.txt"));
    // The hook returns false only at CreateTemp, so every other save step proceeds.
    saveStepHook = [](SaveStep step) { return step != SaveStep::CreateTemp; };
    ImportClipboard(app);
    // Reset before the checks, so an assertion failure cannot leave later tests with a failing
    // save.
    saveStepHook = nullptr;
    EXPECT_TRUE(logged(pl("Błąd zapisu rejestru: ") + dir.str() + "KSeF-Z.OKS"));
    EXPECT_FALSE(has("KSeF-Z.OKS"));
    EXPECT_FALSE(has("KSeF-Z.TXT")) << "the list never names invoices the register lacks";
    EXPECT_NE(app.form.colour, clLime);
    EXPECT_EQ(app.form.colour, clRed);
    EXPECT_EQ(t.clipboard.content, sample("purchases-table.txt")) << "the rows are not lost";
    EXPECT_EQ(app.reg.EntryCount(), 0) << "the sheet shows what the file holds";
    EXPECT_EQ(app.shell.BusyTag, "xS") << "a failure to write waits for the user";
}

// Another window saving for longer than a save waits: the table stays on the
// clipboard, and the next tick imports it.
TEST_F(Import, ARegisterBusyInAnotherWindowKeepsTheTableForTheNextTick) {
    const std::vector<TInvoice> old = {makeInvoice("261201", "OLD")};
    dir.write("KSeF-Z.OKS", recordBytes(old));
    const std::string text = table('Z', {purchase("12.12.2026", 1)});
    copy(text);
    const auto wait = registerLockWait;
    // With no wait the import gives up at once, while the lock is held, instead of blocking.
    registerLockWait = std::chrono::milliseconds(0);
    {
        // An exclusive lock on the register's lock name, as another window holds it while saving;
        // it is released at the end of the block.
        FileLock other = FileLock::take(RegisterLockName(app.config.DataPrefix),
                                        FileLock::Mode::Exclusive, std::chrono::milliseconds(0));
        ASSERT_TRUE(other.held());
        ImportClipboard(app);
    }
    registerLockWait = wait;
    EXPECT_TRUE(
        logged(pl("Rejestr zapisywany w innym oknie, nie zapisano: ") + dir.str() + "KSeF-Z.OKS"));
    EXPECT_EQ(t.clipboard.content, text);
    EXPECT_EQ(dir.read("KSeF-Z.OKS"), recordBytes(old));
    EXPECT_EQ(app.reg.EntryCount(), 1) << "the sheet shows what the file holds";
    // Lock contention does not pause the import: the busy tag is clear, so the next call retries.
    EXPECT_EQ(app.shell.BusyTag, "");

    // With the lock released the same table is imported and leaves the clipboard.
    ImportClipboard(app);
    EXPECT_EQ(registerOf('Z').size(), 2u);
    EXPECT_EQ(t.clipboard.content, "");
}

// The entries already there lose their marks: only the import's new rows end
// marked, in the file as on the sheet.
TEST_F(Import, OnlyTheNewRowsEndMarked) {
    std::vector<TInvoice> old = {makeInvoice("261201", "A"), makeInvoice("261215", "B")};
    old[0].mark = 1;
    old[1].mark = 1;
    dir.write("KSeF-Z.OKS", recordBytes(old));
    copy(table('Z', {purchase("10.12.2026", 1)}));
    ImportClipboard(app);
    std::vector<int> marks;
    for (const TInvoice& e : registerOf('Z'))
        marks.push_back(e.mark);
    // The two old entries lose their marks and the new one, dated between them, is the only one
    // marked.
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 0}));
}

// The sheet on the screen shows the imported month as soon as the import ends.
TEST_F(Import, TheSheetShowsTheImportedMonthAtOnce) {
    app.shell.SheetPixelHeight = 560;
    app.form.A2.height = 561;
    copy(table('Z', {purchase("10.11.2026", 1)}));
    t.canvas.ops.clear();
    ImportClipboard(app);
    // A November row switches the register code to 2611Z.
    ASSERT_EQ(app.shell.RegisterCode, "2611Z");
    bool shown = false;
    // Looks for painted text starting with the new register code, which shows that the November
    // sheet was drawn during the import.
    for (const auto& op : t.canvas.ops)
        shown |= op.kind == test::RecordingCanvas::Op::Text && op.text.starts_with("2611Z");
    EXPECT_TRUE(shown);
}

TEST_F(Import, UnreadableRegisterIsNotMergedInto) {
    // A file of zero bytes, (kMaxEntries + 1) × 200 bytes long, which the import cannot load; the
    // import aborts without writing and leaves the file's size and the clipboard as they were.
    const std::string bytes(size_t(kMaxEntries + 1) * 200, '\0');
    dir.write("KSeF-Z.OKS", bytes);
    copy(table('Z', {purchase("12.12.2026", 1)}));
    ImportClipboard(app);
    EXPECT_TRUE(logged(pl("Import przerwany, rejestr nie został wczytany.")));
    EXPECT_EQ(FileSizeOf(dir.str() + "KSeF-Z.OKS"), int32_t(bytes.size()));
    EXPECT_FALSE(has("KSeF-Z.TXT"));
    EXPECT_NE(t.clipboard.content, "") << "the table stays";
}

TEST_F(Import, UnknownColumnShowsInTheCaption) {
    std::string head = test::header('Z');
    head.replace(head.find("Nr KSeF"), 7, "Numer KSeF");
    std::vector<std::string> captions;
    // Records the caption at every window pump, because it changes while the import runs.
    t.window.onPump = [&] { captions.push_back(app.form.caption); };
    copy(table('Z', {purchase("12.12.2026", 1)}, head));
    ImportClipboard(app);
    // Renaming the "Nr KSeF" column makes the caption show "Numer " at some point during the
    // import.
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Numer "), captions.end());
}

TEST_F(Import, BusyTagGuardsTheRowsAgainstReentry) {
    // A tick delivered while the rows are read finds the import busy.
    int reentered = 0;
    // Counts pumps that see the import's "xS" tag while the table is being read.
    t.window.onPump = [&] {
        if (app.shell.BusyTag == "xS") ++reentered;
    };
    std::string head = test::header('Z') + "\tInne";
    copy(table('Z', {purchase("12.12.2026", 1)}, head));
    ImportClipboard(app);
    EXPECT_GT(reentered, 0);
}

// The next page of the list copied while the import saves (here while the
// register file is written) stays on the clipboard and is imported in its
// turn; only the table that was imported leaves the clipboard. The same for
// an import that found nothing new or no rows at all.
Import* copying = nullptr;
std::string nextPage;

TEST_F(Import, ATableCopiedDuringTheImportIsImportedInItsTurn) {
    const std::string page1 = table('Z', {purchase("12.12.2026", 1), purchase("11.12.2026", 2)});
    const std::string page3 = table('Z', {purchase("10.12.2026", 3), purchase("09.12.2026", 4)});
    copy(page1);
    ImportClipboard(app);
    ASSERT_EQ(registerOf('Z').size(), 2u);

    // In each case a next page is copied during the import: from the save hook while the register
    // is written, or from the first window pump.
    struct Case {
        std::string name, copied;
        bool duringSave;
    } cases[] = {
        {"new rows, copied while the register is saved",
         table('Z', {purchase("12.12.2026", 5), purchase("11.12.2026", 6)}), true},
        {"nothing new", page1, false},
        {"no rows", table('Z', {}), false},
    };
    // Numbering starts at 10, so the next pages never reuse the numbers of page1 (1, 2) or of the
    // first case (5, 6), and each next-page row must be counted as new.
    int serial = 10;
    for (const Case& c : cases) {
        const Row a = purchase("08.12.2026", serial++), b = purchase("07.12.2026", serial++);
        const std::string next = table('Z', {a, b});
        copying = this;
        nextPage = next;
        int pumps = 0;
        if (c.duringSave) {
            saveStepHook = [](SaveStep step) {
                if (step == SaveStep::WriteTemp && copying) {
                    copying->copy(nextPage);
                    // Cleared after the first copy, so the hook copies the page only once even
                    // though the save has further steps.
                    copying = nullptr;
                }
                return true;
            };
        } else {
            // Copies the next page at the first pump only.
            t.window.onPump = [&] {
                if (++pumps == 1) copy(next);
            };
        }
        copy(c.copied);
        ImportClipboard(app);
        saveStepHook = nullptr;
        t.window.onPump = nullptr;
        copying = nullptr;
        // The import removes only the table it read; a page copied during the import stays on the
        // clipboard.
        EXPECT_EQ(t.clipboard.content, next) << c.name << ": the next page is not emptied unread";

        const size_t before = registerOf('Z').size();
        EXPECT_EQ(app.shell.BusyTag, "") << c.name << ": the next page waits for no click";
        ImportClipboard(app);
        const std::vector<TInvoice> z = registerOf('Z');
        EXPECT_EQ(z.size(), before + 2) << c.name << ": the next page is imported in its turn";
        // Each next-page row appears exactly once, so nothing from the next page was merged early
        // or twice.
        for (const Row& r : {a, b})
            EXPECT_EQ(std::count_if(z.begin(), z.end(),
                                    [&](const TInvoice& e) { return e.ksefNo.str() == r.ksefNo; }),
                      1)
                << c.name;
        EXPECT_EQ(t.clipboard.content, "") << c.name;
    }
}

// The rows that can be stored are imported; a row with an amount the record
// cannot hold is named in the history and stored nowhere, and the window
// shows a failure. A shortened identifier is said with what it was.
TEST_F(Import, RowsThatCannotBeStoredAreNamedAndTheOthersImported) {
    Row large = purchase("11.12.2026", 2);
    // Amounts grouped with narrow no-break spaces (U+202F); the net amount is too large for the
    // record.
    large.net = toCp1250("10\u202F569\u202F105,69");
    large.gross = toCp1250("13\u202F000\u202F000,00\u202FPLN");
    large.vat = toCp1250("2\u202F430\u202F894,31");
    Row french = purchase("10.12.2026", 3);
    // A 13-character id: its "FR" prefix becomes the country, and the stored id keeps ten digits,
    // "4030326504", which the history and hint list show as "FR4030326504".
    french.id = "FR40303265045";
    Row grouped = purchase("09.12.2026", 4);
    grouped.gross = toCp1250("1\u202F234,50\u202FPLN");
    const std::string text = table('Z', {purchase("12.12.2026", 1), large, french, grouped});
    copy(text);
    ImportClipboard(app);

    const std::vector<TInvoice> z = registerOf('Z');
    ASSERT_EQ(z.size(), 3u);
    for (const TInvoice& e : z)
        EXPECT_NE(e.ksefNo.str(), large.ksefNo) << "never stored cut";
    // The oldest row, dated 09.12, comes first; "1 234,50 PLN" is stored without its grouping or
    // currency as 1234,50.
    EXPECT_EQ(z[0].gross.str(), "1234,50");
    EXPECT_EQ(z[1].partyId.str(), "4030326504");
    EXPECT_TRUE(logged(pl("Wczytano: 3, pominięte: 0, nowe: 3")));
    // The history quotes the amount with U+00A0 spaces where the row had U+202F.
    EXPECT_TRUE(logged(pl("Odrzucony wiersz 2, faktura FV/2: kwota netto "
                          "\"10\u00A0569\u00A0105,69\" nie mieści się w rejestrze.")))
        << ::testing::PrintToString(t.history());
    EXPECT_TRUE(logged(pl(
        "Wiersz 3, faktura FV/3: identyfikator \"FR40303265045\" skrócony do \"FR4030326504\".")));
    EXPECT_NE(dir.read("KSeF-Z.TXT").find("FR4030326504 "), std::string::npos);
    EXPECT_EQ(app.form.colour, clRed) << "a failure, not the lime of a good import";
    // The refusal count is the last history line and the status text, so it is not hidden by the
    // import summary.
    EXPECT_EQ(t.history().back(), "Nie zapisano wierszy: 1.");
    EXPECT_EQ(app.form.Psta.caption, t.history().back()) << "the last word is the refusal";
    EXPECT_EQ(t.clipboard.content, "") << "every row is stored or named";
    EXPECT_EQ(app.shell.BusyTag, "");

    // The same table again: nothing new, the refusal again, no green.
    app.form.LBhis.items.clear();
    copy(text);
    ImportClipboard(app);
    EXPECT_TRUE(logged(pl("Wczytano: 3, pominięte: 3, nowe: 0")));
    EXPECT_EQ(count(pl("Odrzucony wiersz 2, faktura FV/2: kwota netto \"10\u00A0569\u00A0105,69\" "
                       "nie mieści się w rejestrze.")),
              1);
    EXPECT_EQ(app.form.colour, clRed);
    EXPECT_EQ(registerOf('Z').size(), 3u);
}

// A table whose only row is refused writes no file, yet the clipboard is emptied and nothing
// waits; the form still turns red.
TEST_F(Import, ATableOfRefusedRowsOnlyWritesNothing) {
    Row bad = purchase("12.12.2026", 1);
    bad.vat = "23,00 EUR";
    copy(table('Z', {bad}));
    ImportClipboard(app);
    EXPECT_FALSE(has("KSeF-Z.OKS"));
    EXPECT_FALSE(has("KSeF-Z.TXT"));
    EXPECT_TRUE(
        logged(pl("Odrzucony wiersz 1, faktura FV/1: kwota VAT \"23,00 EUR\" nie jest liczbą.")));
    EXPECT_EQ(app.form.Psta.caption, "Nie zapisano wierszy: 1.");
    EXPECT_EQ(app.form.colour, clRed);
    EXPECT_EQ(app.shell.ColourBackTick, 10);
    EXPECT_EQ(t.clipboard.content, "");
    EXPECT_EQ(app.shell.BusyTag, "") << "nothing waits";
}

// A Swiss seller no longer makes the table unreadable.
TEST_F(Import, ASwissSellerIsImportedWithItsIdentifier) {
    // The Swiss identifier has no country prefix recognised by the import (country 0), so its
    // first ten characters, "CHE-105.80", are kept. Shortening only warns, and the form still
    // turns lime.
    Row swiss = purchase("11.12.2026", 2);
    swiss.id = "CHE-105.805.080 MWST";
    swiss.name = "Schweizer Lieferant AG";
    copy(table('Z', {purchase("12.12.2026", 1), swiss}));
    ImportClipboard(app);
    const std::vector<TInvoice> z = registerOf('Z');
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0].partyId.str(), "CHE-105.80");
    EXPECT_EQ(z[0].country, 0);
    EXPECT_EQ(z[0].partyName.str(), "Schweizer Lieferant AG");
    EXPECT_TRUE(logged(pl("Wiersz 2, faktura FV/2: identyfikator \"CHE-105.805.080 MWST\" "
                          "skrócony do \"CHE-105.80\".")));
    EXPECT_EQ(app.form.colour, clLime);
}

// Index 0 does not appear in the text; indexes 1 to 12 print as months in groups of three. Index 5
// is the middle of the second group, and 1234 closes the last group.
TEST(MonthTalliesText, GroupsByQuarter) {
    std::array<int, 13> tallies{};
    tallies[0] = 9;
    tallies[5] = 3;
    tallies[12] = 1234;
    EXPECT_EQ(MonthTalliesText(tallies), pl("miesiącami:  0 0 0   0 3 0   0 0 0   0 0 1234  "));
}

} // namespace
} // namespace ksef
