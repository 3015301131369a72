// The user's clicks and keys never run inside other work on the registers:
// they wait for its end and then act on the state it left.
#include "core/input_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "app/sheet_handlers.h"
#include "app/shell_cycle.h"
#include "core/app.h"
#include "fakes/temp_dir.h"
#include "registers/register_file.h"
#include "registers/table_test_util.h"
#include "sheet/sheet_builder.h"
#include "sheet/sheet_fixture.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {
namespace {

using test::Row;
using test::SheetApp;

std::vector<TInvoice> recordsOf(const std::string& bytes) {
    std::vector<TInvoice> records(bytes.size() / sizeof(TInvoice));
    std::memcpy(records.data(), bytes.data(), records.size() * sizeof(TInvoice));
    return records;
}

TEST(InputGate, ActionsWaitForTheWorkAndRunInTheirOrder) {
    test::TestApp t;
    std::vector<std::string> done;
    const auto note = [&done](const std::string& what) {
        return [&done, what](App&) { done.push_back(what); };
    };
    DeliverUserAction(t.app, note("at once"));
    EXPECT_FALSE(WorkUnderWay(t.app));

    RunAsWork(t.app, [&](App& app) {
        DeliverUserAction(app, note("first"));
        RunAsWork(app, [&](App& inner) { DeliverUserAction(inner, note("second")); });
        EXPECT_EQ(done.size(), 1u) << "nested work ends, the outer work still runs";
        done.push_back("work");
    });
    // An action that comes in while a held one runs waits for it in turn.
    RunAsWork(t.app, [&](App& app) {
        DeliverUserAction(app, [&](App& a) {
            DeliverUserAction(a, note("after the click"));
            done.push_back("click");
        });
    });
    EXPECT_EQ(done, (std::vector<std::string>{"at once", "work", "first", "second", "click",
                                              "after the click"}));
    EXPECT_FALSE(WorkUnderWay(t.app));
}

// A company with a purchase register of December holding three entries, one
// of them marked, shown on the sheet.
struct Company {
    test::TempDir dir;
    SheetApp t;
    App& app = t.app;

    Company() {
        app.config.DataPrefix = dir.str() + "KSeF";
        app.config.CompanyNip = "3330007771";
        app.form.L3.caption = dir.str() + "KSeF" + kSep;
        app.shell.RegisterCode = "2612Z";
        for (const char* code : {"2611", "2612"}) {
            app.form.CBrej.addItem(std::string(" ") + code + "S ");
            app.form.CBrej.addItem(std::string(" ") + code + "Z ");
        }
        std::vector<TInvoice> old;
        for (int n = 1; n <= 3; ++n)
            old.push_back(test::makeRecord(n, "2612", n == 2 ? 1 : 0));
        dir.write("KSeF-Z.OKS", test::recordBytes(old));
        LoadRegister(app);
        app.sheet.CurrentSheet = 0;
        BuildSheet(app);
    }
    void question(int row) {
        t.window.pointerY = 13 * row + 35;
        A4de(app);
    }
    void copy(const std::string& text) {
        t.clipboard.content = text;
        t.clipboard.holdsText = true;
    }
    // The user's action arrives at the first moment the import lets messages
    // through at which `now` holds.
    using Deliver = void (*)(App&, UserAction);
    void whenTheImport(std::function<bool()> now, UserAction action, Deliver deliver) {
        t.window.onPump = [now, action, deliver, this, sent = false]() mutable {
            if (sent || !now()) return;
            sent = true;
            deliver(app, action);
        };
    }
    // While the import reports the rows it read: after its merge, before its save.
    bool readingRows() const {
        const auto h = t.history();
        return !h.empty() && h.back().starts_with("Wczytano:");
    }
    void duringTheImport(UserAction action, Deliver deliver = DeliverUserAction) {
        whenTheImport([this] { return readingRows(); }, action, deliver);
    }
    // The import has built its new sheet and not yet painted it.
    bool newSheetNotShown() const {
        return !app.sheet.BuiltSheet.empty() && app.sheet.BuiltSheet != app.sheet.ShownSheet;
    }
    size_t heldIn(char kind, const std::vector<Row>& rows) const {
        const std::string name = std::string("KSeF-") + kind;
        const std::vector<TInvoice> file = recordsOf(dir.read(name + ".OKS"));
        const std::string hints = dir.read(name + ".TXT");
        size_t held = 0;
        for (const Row& row : rows) {
            const bool saved = std::any_of(file.begin(), file.end(), [&](const TInvoice& e) {
                return e.ksefNo.str() == row.ksefNo;
            });
            const bool listed = hints.find(row.ksefNo.substr(20, 15)) != std::string::npos;
            held += saved && listed;
        }
        return held;
    }
};

struct ImportRace : ::testing::Test, Company {};

std::vector<Row> twelvePurchases() {
    std::vector<Row> rows;
    for (int day = 12; day >= 1; --day)
        rows.push_back(
            test::purchase((day < 10 ? "0" : "") + std::to_string(day) + ".12.2026", 100 + day));
    return rows;
}

TEST(ActionsDuringAnImport, WaitAndLoseNoRow) {
    const std::vector<Row> purchases = twelvePurchases();
    const std::vector<Row> sales = {test::sale("10.12.2026", 2), test::sale("15.11.2026", 1)};
    const auto chooseSales = [](App& a) {
        a.form.CBrej.itemIndex = a.form.CBrej.indexOf(" 2612S ");
        rejChan(a);
    };
    struct Case {
        const char* what;
        char kind;
        const std::vector<Row>& rows;
        int questionRow; // -1: no question open
        UserAction action;
    } cases[] = {
        {"TAK to an entry's question", 'Z', purchases, 0, usuKlik},
        {"a register chosen", 'Z', purchases, -1, chooseSales},
        // The sales of two months end on 2612S: the answer to a question
        // about purchases of 2612 must not take them.
        {"TAK to the month's question", 'S', sales, 30, usuKlik},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Company f;
        if (c.questionRow >= 0) f.question(c.questionRow);
        const std::string table = test::table(c.kind, c.rows);
        f.copy(table);
        f.duringTheImport(c.action);
        TiTimer(f.app);
        EXPECT_EQ(f.heldIn(c.kind, c.rows), c.rows.size()) << "every row saved and listed";
        EXPECT_EQ(f.t.clipboard.content, "");
        EXPECT_EQ(recordsOf(f.dir.read("KSeF-Z.OKS")).size(),
                  c.kind == 'Z' ? 3 + c.rows.size() : 3u);
        EXPECT_FALSE(WorkUnderWay(f.app));
        EXPECT_TRUE(f.app.input.held.empty()) << "the action ran after the import";
    }
}

// The question was about an entry whose mark the import then cleared: the
// answer that waited for it deletes nothing, and says so.
TEST_F(ImportRace, AnAnswerThatNoLongerAppliesChangesNothingAndSaysSo) {
    question(0);
    copy(test::table('Z', twelvePurchases()));
    duringTheImport(usuKlik);
    TiTimer(app);
    const auto h = t.history();
    const auto saved = std::find_if(h.begin(), h.end(),
                                    [](const std::string& l) { return l.starts_with("Zapis:"); });
    ASSERT_NE(saved, h.end());
    EXPECT_NE(std::find(saved, h.end(), pl("Nie usunięto żadnej pozycji")), h.end());
    for (const std::string& line : h)
        EXPECT_FALSE(line.starts_with("Skasowana")) << line;
}

// A tick let through by a handler's messages does none of the registers'
// work: the import waits for the next tick of its own and finds its rows
// marked as new, not cleared by the handler it ran inside.
TEST_F(ImportRace, ATickInsideAHandlerLeavesTheImportForLater) {
    copy(test::table('Z', {test::purchase("10.12.2026", 7)}));
    t.window.onPump = [this] { TiTimer(app); };
    DeliverUserAction(app, zazKlik);
    EXPECT_NE(t.clipboard.content, "") << "nothing imported inside the handler";
    t.window.onPump = nullptr;
    TiTimer(app);
    const std::vector<TInvoice> file = recordsOf(dir.read("KSeF-Z.OKS"));
    ASSERT_EQ(file.size(), 4u);
    EXPECT_EQ(file.front().mark, 1) << "the new row";
    for (size_t i = 1; i < file.size(); ++i)
        EXPECT_EQ(file[i].mark, 0);
}

// A click on the sheet made while the work changes the sheet shown acts on
// nothing: it would hit another invoice than the one under the pointer. The
// sheet the user clicked is the one on the screen, also once the import has
// built its new sheet and not yet painted it.
TEST(SheetClicksDuringWork, ActOnlyOnTheSheetTheyWereMadeOn) {
    const std::vector<Row> january = {test::purchase("10.01.2027", 1)};
    const std::string dropped = pl("Arkusz zmienił się – kliknij jeszcze raz.");
    struct Case {
        const char* what;
        UserAction click;
    } clicks[] = {{"a left click", A4LKlik}, {"a double click", A4DblKl}, {"a right click", A4de}};
    struct Moment {
        const char* what;
        bool (Company::*now)() const;
    } moments[] = {{"while the rows are read", &Company::readingRows},
                   {"once the new sheet is built", &Company::newSheetNotShown}};
    for (const Moment& m : moments) {
        for (const Case& c : clicks) {
            SCOPED_TRACE(std::string(c.what) + " " + m.what);
            Company f;
            f.dir.enter();
            f.t.window.pointerY = 35; // the first row
            f.copy(test::table('Z', january));
            f.whenTheImport([&f, &m] { return (f.*m.now)(); }, c.click, DeliverSheetClick);
            TiTimer(f.app);
            ASSERT_EQ(f.app.shell.RegisterCode, "2701Z") << "the import switched the month";
            ASSERT_TRUE(f.app.input.held.empty());
            EXPECT_FALSE(f.app.shell.PendingClick);
            EXPECT_FALSE(f.app.form.Pusu.visible);
            EXPECT_EQ(f.t.clipboard.content, "");
            EXPECT_TRUE(f.t.shell.opened.empty());
            const std::vector<TInvoice> file = recordsOf(f.dir.read("KSeF-Z.OKS"));
            ASSERT_EQ(file.size(), f.app.reg.Entries.size());
            for (size_t i = 0; i < file.size(); ++i)
                EXPECT_EQ(f.app.reg.Entries[i].mark, file[i].mark) << i;
            const auto h = f.t.history();
            ASSERT_GE(h.size(), 2u);
            EXPECT_EQ(h[h.size() - 2], "");
            EXPECT_EQ(h.back(), dropped);
        }
    }

    // Work that rebuilds the same rows (here: marks cleared) leaves the click
    // its invoice; so does a click when no work runs.
    Company f;
    f.t.window.pointerY = 35;
    RunAsWork(f.app, [](App& app) {
        DeliverSheetClick(app, A4LKlik);
        zazKlik(app);
    });
    EXPECT_TRUE(f.app.shell.PendingClick);
    EXPECT_EQ(f.app.sheet.PointedKsefNo, test::makeRecord(1, "2612").ksefNo.str());
    EXPECT_NE(f.t.history().back(), dropped);

    f.app.shell.PendingClick = false;
    f.t.window.pointerY = 35 + 13;
    DeliverSheetClick(f.app, A4LKlik);
    EXPECT_TRUE(f.app.shell.PendingClick);
    EXPECT_EQ(f.app.sheet.PointedKsefNo, test::makeRecord(2, "2612").ksefNo.str());
}

} // namespace
} // namespace ksef
