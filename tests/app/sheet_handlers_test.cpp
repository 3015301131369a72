/*
 * Tests the sheet's mouse and menu handlers. A left click (A4LKlik) leaves a pending click that
 * the next tick (ToggleMark, TiTimer) turns into a mark. A right click (A4de) marks the row and
 * opens the deletion question Pusu, and usuKlik carries the deletion out. A double click (A4DblKl)
 * shows the amounts and opens filed documents. The tests also cover choosing a sheet or register
 * and removing all marks. MarkingSheet keeps five January entries in memory, while
 * RegisterFileTest writes real register files of raw TInvoice records and checks the files,
 * backups and history lines after each step. The global deletionFault hook fails chosen disk
 * steps.
 */
#include "app/sheet_handlers.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/housekeeping.h"
#include "app/shell_cycle.h"
#include "core/app.h"
#include "core/busy.h"
#include "fakes/temp_dir.h"
#include "registers/hint_list.h"
#include "registers/register_deletion.h"
#include "registers/register_file.h"
#include "sheet/marking.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_fixture.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {
namespace {

using test::makeRecord;
using test::recordBytes;
using test::SheetApp;

// Image row of the middle of sheet row k (0 to 39) at scale 1.
int rowY(int k) {
    return 13 * k + 35;
}

// Five entries of January on the sheet.
struct MarkingSheet {
    SheetApp t;
    // Loads five entries and builds the sheet, so rows 0 to 4 can be clicked.
    MarkingSheet() {
        t.load(5);
        BuildSheet(t.app);
    }
    void click(int k) {
        t.window.pointerY = rowY(k);
        A4LKlik(t.app);
    }
    // Marks in register order, not in the order of the sheet.
    std::vector<int> marks() const {
        std::vector<int> m;
        for (const TInvoice& r : t.app.reg.Entries)
            m.push_back(r.mark);
        return m;
    }
    // The marked band is drawn as a sheet line containing this word, so finding it means a band is
    // shown.
    bool bandShown() const {
        for (const std::string& line : t.app.sheet.SheetLines)
            if (line.find(pl("Cień")) != std::string::npos) return true;
        return false;
    }
};

// Gives gtest a fixture built on MarkingSheet, which the case loops can also create on their own.
struct MarkingTest : ::testing::Test, MarkingSheet {};

TEST_F(MarkingTest, ClickMarksAtTheNextTickAndClickAgainUnmarks) {
    click(1);
    // The click only arms a mark and changes nothing until the tick.
    EXPECT_TRUE(t.app.shell.PendingClick);
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 0, 0}));
    t.window.onPump = nullptr;
    const size_t before = t.history().size();
    ToggleMark(t.app);
    EXPECT_FALSE(t.app.shell.PendingClick);
    EXPECT_EQ(marks(), (std::vector<int>{0, 1, 0, 0, 0}));
    EXPECT_TRUE(bandShown());
    const std::vector<std::string> h = t.history();
    // Only the history lines added by the tick. long() makes the count usable in iterator
    // arithmetic.
    const std::vector<std::string> got(h.begin() + long(before), h.end());
    // An empty line, two lines for the record and a count line. The record lines give the entry's
    // place among the sheet's entries and among all records, and both are 5 here.
    EXPECT_EQ(got, (std::vector<std::string>{"", pl("Zaznaczono fakturę 2,   poz. 5"),
                                             pl("Zaznaczono fakturę 2,   poz. 5"),
                                             "Zaznaczonych faktur 1,   poz. 5"}));

    click(1);
    ToggleMark(t.app);
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_FALSE(bandShown());
    EXPECT_EQ(t.history()[t.history().size() - 3], pl("Odznaczono fakturę 2,   poz. 5"));
    EXPECT_EQ(t.history().back(), "Zaznaczonych faktur 0,   poz. 5");
}

// Coming back to the form resumes the import and closes an open question, like
// a click, but marks nothing, wherever the pointer is.
TEST_F(MarkingTest, ActivationResumesAndClosesTheQuestionButNeverMarks) {
    t.window.pointerY = rowY(1);
    t.app.form.BBimp.enabled = true; // the import switched itself off
    t.app.form.Pusu.visible = true;
    // FormActivate disables the import button, which resumes the import, and hides the question.
    FormActivate(t.app);
    EXPECT_FALSE(t.app.form.BBimp.enabled);
    EXPECT_FALSE(t.app.form.Pusu.visible);
    // Even with no question open, activation leaves no pending click, so the tick marks nothing.
    FormActivate(t.app); // and with no question open
    EXPECT_FALSE(t.app.shell.PendingClick);
    ToggleMark(t.app);
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(MarkingTest, ClickFollowsItsEntryWhenTheSheetChangesBeforeTheTick) {
    click(2); // FV/3
    // An import at the tick before this one put an earlier entry in front.
    t.app.reg.Entries.insert(t.app.reg.Entries.begin(), makeRecord(9));
    BuildSheet(t.app);
    ToggleMark(t.app);
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 1, 0, 0}));

    click(1); // FV/1, then gone from the register
    // The clicked entry is gone, so the tick clears the pending click and marks nothing else.
    // FV/3's mark moves to index 2.
    t.app.reg.Entries.erase(t.app.reg.Entries.begin() + 1);
    BuildSheet(t.app);
    ToggleMark(t.app);
    EXPECT_FALSE(t.app.shell.PendingClick);
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 1, 0, 0}));
}

TEST_F(MarkingTest, DuplicatesChangeTogetherInEveryMonth) {
    // A February record that shares FV/3's KSeF number, plus another February record that is
    // already marked.
    TInvoice other = makeRecord(3, "2602");
    other.ksefNo = t.app.reg.Entries[2].ksefNo;
    t.app.reg.Entries.push_back(other);
    t.app.reg.Entries.push_back(makeRecord(7, "2602"));
    t.app.reg.Entries[6].mark = 1;
    BuildSheet(t.app);
    click(2);
    ToggleMark(t.app);
    // Index 2 and its duplicate at index 5 are marked together, and the mark at index 6 stays.
    // That makes 3 marks.
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 1, 0, 0, 1, 1}));
    const auto h = t.history();
    // Per record: the sheet's entry among the sheet's, then the record among all.
    EXPECT_EQ(h[h.size() - 5], pl("Zaznaczono fakturę 3,   poz. 5"));
    EXPECT_EQ(h[h.size() - 4], pl("Zaznaczono fakturę 3,   poz. 7"));
    EXPECT_EQ(h[h.size() - 3], pl("Zaznaczono fakturę 3,   poz. 5"));
    EXPECT_EQ(h[h.size() - 2], pl("Zaznaczono fakturę 6,   poz. 7"));
    EXPECT_EQ(h.back(), "Zaznaczonych faktur 3,   poz. 7");
}

TEST_F(MarkingTest, ClickOutsideTheRowsAndDoubleClickMarkNothing) {
    // A click below the rows arms nothing.
    click(7); // below the last of five rows
    EXPECT_FALSE(t.app.shell.PendingClick);
    ToggleMark(t.app);
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 0, 0}));

    click(0);
    // A double click drops the pending click from the click before it.
    A4DblKl(t.app);
    EXPECT_FALSE(t.app.shell.PendingClick);
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 0, 0}));
}

// A click on a row and, within the same second, a click that ends on no entry:
// no mark waits for the tick. Later the housekeeping shows a filed document's
// entry, and the tick after it must not mark that entry for a deletion.
TEST_F(MarkingTest, AClickThatEndsWithoutAnEntryLeavesNoMarkWaiting) {
    // A right click at row k, as used by the cases below.
    const auto rightClick = [](MarkingSheet& m, int k) {
        m.t.window.pointerY = rowY(k);
        A4de(m.t.app);
    };
    struct Case {
        const char* what;
        std::function<void(MarkingSheet&)> clicks;
    } cases[] = {
        {"a right click below the rows", [&](MarkingSheet& m) { rightClick(m, 7); }},
        {"a click below the rows", [](MarkingSheet& m) { m.click(7); }},
        {"a right click below the rows and a click that closes the question",
         [&](MarkingSheet& m) {
             rightClick(m, 7);
             m.click(2);
         }},
        {"a double click below the rows",
         [](MarkingSheet& m) {
             m.t.window.pointerY = rowY(7);
             A4DblKl(m.t.app);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkingSheet m;
        m.click(1);
        ASSERT_TRUE(m.t.app.shell.PendingClick);
        // Each sequence must drop the pending click armed on row 1.
        c.clicks(m);
        EXPECT_FALSE(m.t.app.shell.PendingClick);
        // The housekeeping points the sheet at another entry. A pending click left over would mark
        // that entry at the tick.
        ShowDocumentEntry(m.t.app, makeRecord(4).ksefNo.str());
        ASSERT_EQ(m.t.app.sheet.PointedEntry, 4);
        TiTimer(m.t.app);
        EXPECT_EQ(m.marks(), (std::vector<int>{0, 0, 0, 0, 0}));
    }
}

// A right click on a row within the same second as a click on another row:
// the question is about the row right-clicked, and the tick leaves its mark.
TEST_F(MarkingTest, ARightClickTakesOverAClickNotYetDone) {
    click(1);
    t.window.pointerY = rowY(3);
    A4de(t.app);
    // The right click takes row 3 and drops the pending click on row 1, so the tick marks only
    // FV/4.
    EXPECT_EQ(t.app.form.Lusu.caption, pl("Usunąć  FV/4/2026  ?"));
    EXPECT_FALSE(t.app.shell.PendingClick);
    TiTimer(t.app);
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 1, 0}));
    EXPECT_TRUE(bandShown());
}

TEST_F(MarkingTest, DoubleClickShowsTheAmountsAndAsksForTheDocuments) {
    test::TempDir dir;
    // Works in the temporary folder, so the relative prefix "KSeF" names folders inside it.
    dir.enter();
    t.app.config.DataPrefix = "KSeF";
    t.window.pointerY = rowY(3);
    A4DblKl(t.app);
    const auto h = t.history();
    EXPECT_NE(std::find(h.begin(), h.end(), "FV/4/2026 : 123,00 = 100,00 + 23,00 / A"), h.end());
    // With no document filed, the KSeF number goes to the clipboard and nothing is opened.
    EXPECT_EQ(t.clipboard.content, makeRecord(4).ksefNo.str()); // no document filed
    EXPECT_TRUE(t.shell.opened.empty());

    // A document beside the folders, not in a filing folder, is not opened.
    dir.write("KSeF-" + makeRecord(4).ksefNo.str() + ".PDF", ""); // not in a filing place
    std::filesystem::create_directories(dir.path() / "KSeF" / "01");
    dir.write("KSeF/01/" + makeRecord(4).ksefNo.str() + ".PDF", "%PDF");
    dir.write("KSeF/" + makeRecord(4).ksefNo.str() + "o.PDF", "%PDF");
    A4DblKl(t.app);
    // Both filed documents are opened: the one in a month folder and the one directly under KSeF.
    EXPECT_EQ(t.shell.opened, (std::vector<std::string>{
                                  test::native("KSeF/01/") + makeRecord(4).ksefNo.str() + ".PDF",
                                  test::native("KSeF/") + makeRecord(4).ksefNo.str() + "o.PDF"}));
}

TEST_F(MarkingTest, DoubleClickClosesAnOpenQuestion) {
    t.app.form.Pusu.visible = true;
    t.window.pointerY = rowY(0);
    // With the question open, a double click only closes it: nothing is opened and nothing goes to
    // the clipboard.
    A4DblKl(t.app);
    EXPECT_FALSE(t.app.form.Pusu.visible);
    EXPECT_TRUE(t.shell.opened.empty());
    EXPECT_EQ(t.clipboard.writes, 0);
}

TEST_F(MarkingTest, RightClickMarksTheRowAndAsksForIt) {
    t.window.pointerY = rowY(2);
    A4de(t.app);
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 1, 0, 0}));
    EXPECT_TRUE(bandShown());
    EXPECT_EQ(t.app.form.Lusu.caption, pl("Usunąć  FV/3/2026  ?"));
    EXPECT_TRUE(t.app.form.Pusu.visible);
    // The deletion target is the entry's KSeF number, and focus goes to the "yes" button.
    EXPECT_EQ(t.app.sheet.DeleteTarget, makeRecord(3).ksefNo.str());
    EXPECT_EQ(t.app.form.focus, "BBusu");

    // Layout: the label sizes itself to its text (7 pixels a character here).
    const Control& f = t.app.form.Lusu;
    // The label is 7 pixels per character, and the panel adds 20 on each side. The two buttons
    // share the label width less a 20-pixel gap, and the panel is centred in a 370-pixel width.
    EXPECT_EQ(f.width, int(t.app.form.Lusu.caption.size()) * 7);
    EXPECT_EQ(t.app.form.Pusu.width, f.width + 40);
    EXPECT_EQ(t.app.form.BBusu.top, 20 + f.height + 20);
    EXPECT_EQ(t.app.form.Pusu.height, t.app.form.BBusu.top + t.app.form.BBusu.height + 20);
    EXPECT_EQ(t.app.form.BBusu.width, (f.width - 20) / 2);
    EXPECT_EQ(t.app.form.BBnus.left, t.app.form.BBusu.width + 40);
    EXPECT_EQ(t.app.form.Pusu.left, (370 - t.app.form.Pusu.width) / 2);
    // The band of row 2 ends at pixel 68, above the middle: the panel hangs below it.
    EXPECT_EQ(t.app.sheet.MarkedBandBottom, 68);
    // The panel hangs 2 pixels below the band: 68 + 2 = 70.
    EXPECT_EQ(t.app.form.Pusu.top, 70);
}

TEST_F(MarkingTest, PanelStandsAboveABandInTheLowerHalf) {
    t.load(40);
    BuildSheet(t.app);
    t.window.pointerY = rowY(35);
    A4de(t.app);
    // In the lower half the panel stands above the band, with its bottom 2 pixels above the band's
    // top.
    EXPECT_EQ(t.app.form.Pusu.top, t.app.sheet.MarkedBandTop - t.app.form.Pusu.height - 2);
}

TEST_F(MarkingTest, RightClickMovesASingleMark) {
    t.app.reg.Entries[0].mark = 1;
    BuildSheet(t.app);
    t.window.pointerY = rowY(3);
    // A single mark elsewhere moves to the right-clicked row.
    A4de(t.app);
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 1, 0}));
    EXPECT_EQ(t.app.form.Lusu.caption, pl("Usunąć  FV/4/2026  ?"));

    t.window.pointerY = rowY(3); // on the marked one itself: it stays
    A4de(t.app);
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 1, 0}));
}

TEST_F(MarkingTest, RightClickWithSeveralMarksCountsThem) {
    for (int n : {0, 2, 4})
        t.app.reg.Entries[size_t(n)].mark = 1;
    BuildSheet(t.app);
    t.window.pointerY = rowY(1);
    // With several marks the right-clicked row gets no mark, and the question counts the 3
    // existing ones.
    A4de(t.app);
    EXPECT_EQ(marks(), (std::vector<int>{1, 0, 1, 0, 1}));
    EXPECT_EQ(t.app.form.Lusu.caption, pl("Zaznaczono zapisów  3.  Usunąć ?"));
}

TEST_F(MarkingTest, RightClickBelowTheRowsAsksForTheMonth) {
    t.app.form.A2.height = 561;
    t.window.pointerY = rowY(20);
    A4de(t.app);
    // Below the rows the question is about the whole month register. The month code comes from the
    // register code, and nothing is marked.
    EXPECT_EQ(t.app.form.Lusu.caption, pl("Usunąć  rejestr  2601Z  ?"));
    EXPECT_EQ(t.app.sheet.DeleteTarget, "2601Z");
    EXPECT_TRUE(t.app.sheet.DeleteWholeMonth);
    EXPECT_EQ(marks(), (std::vector<int>{0, 0, 0, 0, 0}));
    // Top 2 is the position used when no band has been drawn.
    EXPECT_EQ(t.app.form.Pusu.top, 2); // no band drawn since start
}

TEST_F(MarkingTest, NoOrAClickCloseTheQuestion) {
    t.window.pointerY = rowY(2);
    A4de(t.app);
    // A click on the sheet while the question is open closes it and arms no mark.
    A4LKlik(t.app); // "NIE" or a click on the sheet
    EXPECT_FALSE(t.app.form.Pusu.visible);
    EXPECT_FALSE(t.app.shell.PendingClick);
    A4de(t.app);
    usuExit(t.app);
    EXPECT_FALSE(t.app.form.Pusu.visible);
}

TEST_F(MarkingTest, ChoosingASheet) {
    t.load(80);
    t.app.sheet.CurrentSheet = 0;
    // With CurrentSheet 0 the build picks the sheet itself, here sheet 3.
    BuildSheet(t.app);
    EXPECT_EQ(t.app.sheet.CurrentSheet, 3);
    const size_t before = t.history().size();
    const size_t lines = t.app.sheet.SheetLines.size();
    // Combo item i is sheet i + 1, so item 2 is the sheet already shown. Choosing it neither logs
    // nor draws.
    t.app.form.CBark.itemIndex = 2; // the sheet shown
    t.canvas.ops.clear();
    arkChan(t.app);
    EXPECT_EQ(t.history().size(), before);
    EXPECT_TRUE(t.canvas.ops.empty());

    t.app.form.CBark.itemIndex = 0;
    arkChan(t.app);
    EXPECT_EQ(t.app.sheet.CurrentSheet, 1);
    EXPECT_EQ(t.history().back(), "Wybrano:  arkusz 1");
    EXPECT_NE(t.app.sheet.SheetLines.size(), lines);
    EXPECT_EQ(t.app.form.CBark.itemIndex, 0);
}

TEST_F(MarkingTest, RemovingAllMarksWithNoneThere) {
    zazKlik(t.app);
    EXPECT_EQ(t.history().back(), "Nie ma pozycji zaznaczonych");
}

// Deletion and saving on real register files.
struct RegisterFileTest : ::testing::Test {
    test::TempDir dir;
    SheetApp t;
    // The register files are "<dir>KSeF-Z.OKS" and its siblings. L3 is the folder searched for
    // filed documents.
    RegisterFileTest() {
        t.app.config.DataPrefix = dir.str() + "KSeF";
        t.app.form.L3.caption = dir.str() + "KSeF" + kSep;
    }
    // deletionFault is global. It is reset here so that a hook set by a failing test does not
    // reach the next test.
    ~RegisterFileTest() override { deletionFault = nullptr; }
    void writeRegister(const std::vector<TInvoice>& records, const std::string& extra = "") {
        // The raw records plus optional extra bytes, such as a trailing fragment.
        dir.write("KSeF-Z.OKS", recordBytes(records) + extra);
    }
    std::vector<TInvoice> fileRecords(const std::string& name = "KSeF-Z.OKS") const {
        std::string bytes = dir.read(name);
        // Only whole records are kept. Integer division drops any trailing fragment.
        std::vector<TInvoice> records(bytes.size() / sizeof(TInvoice));
        std::memcpy(records.data(), bytes.data(), records.size() * sizeof(TInvoice));
        return records;
    }
    std::vector<std::string> numbers(const std::string& name = "KSeF-Z.OKS") const {
        std::vector<std::string> out;
        for (const TInvoice& r : fileRecords(name))
            out.push_back(r.invoiceNo.str());
        return out;
    }
    void start() {
        LoadRegister(t.app);
        // Sheet 0 lets the build choose the sheet.
        t.app.sheet.CurrentSheet = 0;
        BuildSheet(t.app);
    }
    bool exists(const std::string& name) const {
        return std::filesystem::exists(dir.path() / name);
    }
    // Counts history lines that match exactly, so a repeated report shows as 2.
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (const std::string& h : t.history())
            n += h == line;
        return n;
    }
    std::vector<TInvoice> five() const {
        std::vector<TInvoice> r;
        for (int n = 1; n <= 5; ++n)
            r.push_back(makeRecord(n));
        return r;
    }
};

TEST_F(RegisterFileTest, RemovingAllMarksSavesTheRegister) {
    auto records = five();
    records[1].mark = 1;
    records[3].mark = 1;
    writeRegister(records);
    start();
    // Removing the marks writes the register with every mark 0 and leaves the copy KSeB-Z.OKS
    // beside it.
    zazKlik(t.app);
    EXPECT_EQ(count(pl("Zdjęto zaznaczenie:  poz. 2,   poz. 5")), 1u);
    for (const TInvoice& r : fileRecords())
        EXPECT_EQ(r.mark, 0);
    EXPECT_TRUE(exists("KSeB-Z.OKS"));
}

TEST_F(RegisterFileTest, DeletingOneEntry) {
    writeRegister(five());
    start();
    t.window.pointerY = rowY(1);
    A4de(t.app);
    usuKlik(t.app);
    // The right-clicked FV/2 is removed, and KSeF-Z.BAK keeps all five records.
    EXPECT_EQ(numbers(),
              (std::vector<std::string>{"FV/1/2026", "FV/3/2026", "FV/4/2026", "FV/5/2026"}));
    EXPECT_EQ(numbers("KSeF-Z.BAK").size(), 5u); // the previous content kept
    EXPECT_EQ(count("Skasowana  FV/2/2026"), 1u);
    // After a good deletion, neither the temporary KSeF.OKS nor the KSeF-Z.DEL holding the
    // previous content remains.
    EXPECT_FALSE(exists("KSeF.OKS"));
    EXPECT_FALSE(exists("KSeF-Z.DEL"));
    EXPECT_FALSE(t.app.form.Pusu.visible);
    EXPECT_EQ(t.app.reg.EntryCount(), 4);
    EXPECT_EQ(t.app.sheet.SheetEntryCount(), 4);
}

TEST_F(RegisterFileTest, DeletingSeveralMarkedEntriesWithTheirDuplicates) {
    auto records = five();
    records[0].mark = 1;
    records[2].mark = 1;
    records[4].mark = 1;
    // The February FV/8 shares FV/3's KSeF number, so deleting FV/3 also deletes FV/8.
    TInvoice elsewhere = makeRecord(8, "2602"); // the same invoice in another month
    elsewhere.ksefNo = records[2].ksefNo;
    records.push_back(elsewhere);
    records.push_back(makeRecord(9, "2602"));
    writeRegister(records);
    start();
    t.app.shell.RegisterCode = "2601Z";
    t.app.sheet.CurrentSheet = 0;
    BuildSheet(t.app);
    // Loading marks the duplicate pair anew, and only it: mark the three again.
    for (int n : {0, 2, 4})
        t.app.reg.Entries[size_t(n)].mark = 1;
    // Index 5 is FV/8. Clearing its mark shows that it goes because it is a duplicate, not because
    // it was marked.
    t.app.reg.Entries[5].mark = 0;
    BuildSheet(t.app);
    t.window.pointerY = rowY(1);
    A4de(t.app);
    EXPECT_EQ(t.app.form.Lusu.caption, pl("Zaznaczono zapisów  3.  Usunąć ?"));
    usuKlik(t.app);
    // Three marked entries and FV/8 are removed, and FV/9 stays.
    EXPECT_EQ(numbers(), (std::vector<std::string>{"FV/2/2026", "FV/4/2026", "FV/9/2026"}));
    for (const char* n : {"FV/1/2026", "FV/3/2026", "FV/5/2026", "FV/8/2026"})
        EXPECT_EQ(count("Skasowana  " + std::string(n)), 1u) << n;
}

TEST_F(RegisterFileTest, DeletingTheWholeMonth) {
    auto records = five();
    records[1].mark = 1;
    records.push_back(makeRecord(6, "2602"));
    records.push_back(makeRecord(7, "2602"));
    writeRegister(records);
    start();
    t.app.shell.RegisterCode = "2601Z";
    t.app.sheet.CurrentSheet = 0;
    BuildSheet(t.app);
    // Row 30 is below the rows, so the whole month 2601 goes, marked entries included.
    t.window.pointerY = rowY(30);
    A4de(t.app);
    usuKlik(t.app);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"FV/6/2026", "FV/7/2026"}));
    EXPECT_EQ(t.app.shell.RegisterCode, "2602Z"); // the month of the last record
    EXPECT_EQ(t.app.sheet.SheetEntryCount(), 2);
    for (const std::string& h : t.history())
        EXPECT_NE(h.rfind("Skasowana", 0), 0u) << h;
}

// After a deletion the hint list lists what the register holds, no more.
TEST_F(RegisterFileTest, ADeletionRewritesTheHintList) {
    struct Case {
        const char* what;
        int row; // clicked on the sheet of 2601; 30 is below the rows
        std::vector<std::string> left;
    } cases[] = {
        {"marked entries", 1, {"FV/1/2026", "FV/3/2026", "FV/5/2026", "FV/6/2026"}},
        {"the month", 30, {"FV/6/2026"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto records = five();
        records[1].mark = 1;
        records[3].mark = 1;
        // A February record that survives both cases.
        records.push_back(makeRecord(6, "2602", 1));
        writeRegister(records);
        start();
        t.app.shell.RegisterCode = "2601Z";
        t.app.sheet.CurrentSheet = 0;
        BuildSheet(t.app);
        for (int n : {1, 3}) // loading leaves the marks of the file
            ASSERT_EQ(t.app.reg.Entries[size_t(n)].mark, 1);
        // A hint list is written first, so the test shows that the deletion rewrites it rather
        // than creates it.
        ASSERT_TRUE(WriteHintList(t.app));
        t.window.pointerY = rowY(c.row);
        A4de(t.app);
        usuKlik(t.app);
        ASSERT_EQ(numbers(), c.left);
        std::string expected;
        // The expected list has one HintLine per remaining record, each ending in CRLF.
        for (const TInvoice& r : fileRecords())
            expected += HintLine(r) + "\r\n";
        EXPECT_EQ(dir.read("KSeF-Z.TXT"), expected);
    }
}

TEST_F(RegisterFileTest, AnEntryWithAFiveCharacterNumberIsNotAMonth) {
    auto records = five();
    // Five characters, as long as a month code such as 2601Z. It must still be taken as one
    // entry's number.
    records[2].ksefNo.set("ABCDE");
    writeRegister(records);
    start();
    t.window.pointerY = rowY(2);
    A4de(t.app);
    EXPECT_EQ(t.app.sheet.DeleteTarget, "ABCDE");
    usuKlik(t.app);
    EXPECT_EQ(numbers().size(), 4u);
    EXPECT_EQ(count("Skasowana  FV/3/2026"), 1u);
}

TEST_F(RegisterFileTest, MarksMadeWhileTheQuestionIsOpenAreNotDeleted) {
    writeRegister(five());
    start();
    t.window.pointerY = rowY(1);
    A4de(t.app);
    // An import at a tick marks its new entries and rebuilds the sheet.
    t.app.reg.Entries[3].mark = 1;
    BuildSheet(t.app);
    usuKlik(t.app);
    EXPECT_EQ(numbers(),
              (std::vector<std::string>{"FV/1/2026", "FV/3/2026", "FV/4/2026", "FV/5/2026"}));
    // The answer is spent: pressing again deletes nothing more.
    t.app.reg.Entries[0].mark = 1;
    BuildSheet(t.app);
    usuKlik(t.app);
    EXPECT_EQ(numbers().size(), 4u);
}

TEST_F(RegisterFileTest, NoQuestionNoDeletion) {
    auto records = five();
    records[0].mark = 1;
    writeRegister(records);
    start();
    // Without a question asked, a mark alone deletes nothing.
    usuKlik(t.app);
    EXPECT_EQ(numbers().size(), 5u);
}

TEST_F(RegisterFileTest, MissingRegisterDeletesAndWritesNothing) {
    // The entries exist only in memory, with no file on disk.
    t.load(5);
    BuildSheet(t.app);
    t.window.pointerY = rowY(1);
    A4de(t.app);
    usuKlik(t.app);
    EXPECT_FALSE(exists("KSeF-Z.OKS"));
    EXPECT_FALSE(exists("KSeF.OKS"));
    EXPECT_EQ(count(pl("Nie usunięto żadnej pozycji")), 1u);
}

TEST_F(RegisterFileTest, ALargerOldBackupIsKeptUnderANumberedName) {
    writeRegister(five());
    // A 5000-byte backup already stands where the new one goes. It moves to KSeF-Z.B00 instead of
    // being overwritten.
    dir.write("KSeF-Z.BAK", std::string(5000, 'b'));
    start();
    t.window.pointerY = rowY(0);
    A4de(t.app);
    usuKlik(t.app);
    EXPECT_EQ(numbers().size(), 4u);
    EXPECT_EQ(dir.read("KSeF-Z.B00"), std::string(5000, 'b'));
    EXPECT_EQ(numbers("KSeF-Z.BAK").size(), 5u);
}

// Every step of a deletion that touches the disk fails once in turn: the
// register keeps a readable file with either all its records or exactly the
// asked-for ones removed, and nothing is reported as deleted that was not.
TEST_F(RegisterFileTest, InterruptedDeletionKeepsTheRegister) {
    const DeletionStep steps[] = {DeletionStep::ReadRegister, DeletionStep::WriteTemporary,
                                  DeletionStep::KeepOld, DeletionStep::Replace,
                                  DeletionStep::Backup};
    // The trailing "tail" bytes must survive too: the register must come back byte for byte.
    const std::string original = recordBytes(five()) + "tail";
    for (DeletionStep step : steps) {
        SCOPED_TRACE(int(step));
        // Each step starts from a clean folder, so no file from the previous step hides a failure.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        dir.write("KSeF-Z.OKS", original);
        t.app.form.LBhis.items.clear();
        start();
        t.window.pointerY = rowY(1);
        A4de(t.app);
        // The hook returns true for the step that should fail.
        deletionFault = [step](DeletionStep s) { return s == step; };
        usuKlik(t.app);
        deletionFault = nullptr;
        EXPECT_EQ(dir.read("KSeF-Z.OKS"), original);
        EXPECT_FALSE(exists("KSeF.OKS"));
        EXPECT_FALSE(exists("KSeF-Z.DEL"));
        EXPECT_FALSE(exists("KSeF-Z.BAK"));
        EXPECT_EQ(count("Skasowana  FV/2/2026"), 0u);
        EXPECT_EQ(count(pl("Nie usunięto żadnej pozycji")), 1u);
        EXPECT_EQ(t.app.reg.EntryCount(), 5);
    }
}

TEST_F(RegisterFileTest, BackupAndRollbackBothFailingKeepTheOldContentBeside) {
    const std::string original = recordBytes(five());
    dir.write("KSeF-Z.OKS", original);
    start();
    t.window.pointerY = rowY(1);
    A4de(t.app);
    // Both the backup and putting the old file back fail. The deletion stands, and the previous
    // content stays in KSeF-Z.DEL, which is reported.
    deletionFault = [](DeletionStep s) {
        return s == DeletionStep::Backup || s == DeletionStep::PutBack;
    };
    usuKlik(t.app);
    EXPECT_EQ(numbers().size(), 4u); // the deletion stands, the register readable
    EXPECT_EQ(dir.read("KSeF-Z.DEL"), original);
    EXPECT_EQ(count(pl("Nie można zachować kopii rejestru; poprzednia treść w ") + dir.str() +
                    "KSeF-Z.DEL"),
              1u);

    // A second deletion leaves that content where it is.
    deletionFault = nullptr;
    t.window.pointerY = rowY(1);
    A4de(t.app);
    usuKlik(t.app);
    EXPECT_EQ(numbers().size(), 3u);
    EXPECT_EQ(dir.read("KSeF-Z.DEL"), original);
    EXPECT_FALSE(exists("KSeF-Z.D01")); // became the backup
    // The backup holds the four records from before the second deletion.
    EXPECT_EQ(numbers("KSeF-Z.BAK").size(), 4u);
}

TEST_F(RegisterFileTest, ChoosingARegister) {
    writeRegister({makeRecord(1, "2601"), makeRecord(2, "2602")});
    std::vector<TInvoice> sales = {makeRecord(3, "2602")};
    dir.write("KSeF-S.OKS", recordBytes(sales));
    t.app.shell.RegisterCode = "2602Z";
    for (const char* item : {" 2601S ", " 2601Z ", " 2602S ", " 2602Z "})
        t.app.form.CBrej.addItem(item);
    start();
    ASSERT_EQ(t.app.sheet.SheetEntryCount(), 1);

    // Another month of the same kind only rebuilds.
    t.app.form.LBhis.items.clear();
    t.app.form.CBrej.itemIndex = 1;
    rejChan(t.app);
    EXPECT_EQ(t.app.shell.RegisterCode, "2601Z");
    // The history holds exactly these two lines, with no reading of a file.
    EXPECT_EQ(t.history(), (std::vector<std::string>{"", "Wybrano:  rejestr  2601Z"}));
    EXPECT_EQ(t.app.sheet.SheetEntries[0].invoiceNo.str(), "FV/1/2026");

    // The other kind reads its file.
    t.app.form.CBrej.itemIndex = 2;
    rejChan(t.app);
    EXPECT_EQ(t.app.shell.RegisterCode, "2602S");
    EXPECT_EQ(t.app.reg.EntryCount(), 1);
    EXPECT_EQ(t.app.sheet.SheetEntries[0].invoiceNo.str(), "FV/3/2026");

    // The same register again: nothing.
    const size_t before = t.history().size();
    rejChan(t.app);
    EXPECT_EQ(t.history().size(), before);

    // While another operation runs the choice waits for the next build.
    t.app.shell.BusyTag = "xS";
    t.app.form.CBrej.itemIndex = 3;
    rejChan(t.app);
    EXPECT_EQ(t.app.shell.RegisterCode, "2602Z");
    EXPECT_EQ(t.app.sheet.SheetEntries[0].invoiceNo.str(), "FV/3/2026");
    // ... and that build reads the purchases: sales never show under a Z.
    t.app.shell.BusyTag.clear();
    BuildSheet(t.app);
    // The build reads KSeF-Z.OKS again, which holds 2 records. February shows FV/2.
    EXPECT_EQ(t.app.reg.EntryCount(), 2);
    ASSERT_EQ(t.app.sheet.SheetEntryCount(), 1);
    EXPECT_EQ(t.app.sheet.SheetEntries[0].invoiceNo.str(), "FV/2/2026");
}

TEST_F(RegisterFileTest, DocumentBoxOnlyWhenTheDocumentIsFiled) {
    writeRegister(five());
    const std::string filed = makeRecord(2).ksefNo.str();
    dir.write("KSeF/" + filed + ".PDF", "%PDF");
    std::filesystem::create_directories(dir.path() / "KSeF");
    dir.write("KSeF/" + filed + ".PDF", "%PDF");
    start();
    int boxes = 0;
    for (const std::string& line : t.app.sheet.SheetLines)
        if (line.find("Gray") != std::string::npos) {
            ++boxes;
            EXPECT_EQ(line, "K  45  54   3  13 D0 C0 D0 Gray");
        }
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(t.app.shell.RegisterCode, "2601Z");
}

TEST_F(RegisterFileTest, WithoutANipTheReloadAfterADeletionKeepsTheSalesRegister) {
    // No NIP on the command line: every KSeF number looks like a purchase.
    t.app.config.CompanyNip.clear();
    t.app.shell.RegisterCode = "2601S";
    dir.write("KSeF-S.OKS", recordBytes(five()));
    start();
    t.window.pointerY = rowY(1);
    A4de(t.app);
    usuKlik(t.app);
    EXPECT_EQ(t.app.shell.RegisterCode, "2601S");
    ASSERT_EQ(t.app.reg.EntryCount(), 4);
    t.app.reg.Entries[0].mark = 1; // a click
    zazKlik(t.app);
    EXPECT_FALSE(exists("KSeF-Z.OKS")) << "the purchases file is never written with sales";
    // Removing the marks writes back into KSeF-S.OKS, now with 4 records.
    EXPECT_EQ(fileRecords("KSeF-S.OKS").size(), 4u);
}

TEST_F(RegisterFileTest, BuildingDoesNotSwitchTheRegister) {
    // A purchase whose number begins with the company's own tax number would
    // file as a sale; looking for its document must leave the register alone.
    auto records = five();
    records[0].ksefNo.set("1234567890-20260115-ABCDEF000001-01");
    writeRegister(records);
    // The filing layout here uses MMR folders, and the document sits in KSeF/01Z.
    t.app.form.L3.caption = dir.str() + test::native("KSeF/MMR/");
    std::filesystem::create_directories(dir.path() / "KSeF" / "01Z");
    dir.write("KSeF/01Z/" + records[1].ksefNo.str() + ".PDF", "%PDF");
    start();
    t.app.shell.RegisterCode = "2601Z";
    t.app.form.CBrej.addItem(" 2601Z ");
    t.app.form.CBrej.itemIndex = 0;
    BuildSheet(t.app);
    // The build leaves both the register code and the combo choice as they were.
    EXPECT_EQ(t.app.shell.RegisterCode, "2601Z");
    EXPECT_EQ(t.app.form.CBrej.itemIndex, 0);
    EXPECT_EQ(t.app.sheet.SheetEntryCount(), 5);
    // The next record's document is still found in the purchases' folder.
    int boxes = 0;
    for (const std::string& line : t.app.sheet.SheetLines)
        boxes += line == "K  45  54   3  13 D0 C0 D0 Gray";
    EXPECT_EQ(boxes, 1);
}

} // namespace
} // namespace ksef
