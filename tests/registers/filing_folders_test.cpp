/*
 * Checks FilingFolder, which turns a KSeF number into the folder its invoice is filed in,
 * following the layout named by the last part of L3's caption. It also sets RegisterCode to the
 * number's year, month and kind, selects that code in CBrej and caches its answer per number.
 */
#include "registers/filing_folders.h"

#include <gtest/gtest.h>

#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"
#include "text/paths.h"

namespace ksef {
namespace {

struct FilingFolders : ::testing::Test {
    test::TempDir dir;
    test::TestApp t;
    App& app = t.app;

    // With the company number 3330007771, numbers that start with it read as sales (S) and all
    // others as purchases (Z).
    void SetUp() override {
        app.config.DataPrefix = dir.str() + "KSeF";
        app.config.CompanyNip = "3330007771";
        app.shell.RegisterCode = "2612Z";
    }
};

TEST_F(FilingFolders, FilingFolderFollowsTheLayoutSetting) {
    const std::string base = dir.str() + "26" + kSep + "KSeF" + kSep;
    struct Case {
        std::string layout, number, folder, code;
    } cases[] = {
        {"MMR", "5261040828-20260304-4F2A10B3C5D7-73", base + "03Z" + kSep, "2603Z"},
        {"MM", "3330007771-20260221-0F1E2D3C4B5A-21", base + "02" + kSep, "2602S"},
        {"YYMM", "3330007771-20260221-0F1E2D3C4B5A-21", base + "2602" + kSep, "2602S"},
        {"YYMMR", "5261040828-20261210-4F2A10B3C5D7-73", base + "2612Z" + kSep, "2612Z"},
        {"", "5261040828-20261210-4F2A10B3C5D7-73", base + kSep, "2612Z"},
    };
    // For 5261040828-20260304 under MMR, another seller means Z and the date gives month 03, so
    // the folder ends in 03Z and the code becomes 2603Z. An empty layout gives the caption plus
    // one separator.
    for (const Case& c : cases) {
        app.form.L3.caption = base + c.layout + (c.layout.empty() ? "" : std::string(1, kSep));
        // Clearing the cache makes each case computed anew rather than answered from the previous
        // layout.
        app.reg.FilingFolderCache.clear();
        app.form.CBrej.items = {" 2602S ", " 2602Z ", " 2603S ", " 2603Z ", " 2612Z "};
        EXPECT_EQ(FilingFolder(app, c.number), c.folder) << c.layout;
        EXPECT_EQ(app.shell.RegisterCode, c.code);
        EXPECT_EQ(app.form.CBrej.selectedText(), " " + c.code + " ");
    }
}

TEST_F(FilingFolders, FilingFolderAnswersFromItsCache) {
    const std::string base = dir.str() + "26" + kSep + "KSeF" + kSep;
    app.form.L3.caption = base + "MMR" + kSep;
    app.form.CBrej.items = {" 2603Z "};
    const std::string number = "5261040828-20260304-4F2A10B3C5D7-73";
    EXPECT_EQ(FilingFolder(app, number), base + "03Z" + kSep);
    // The deselection shows whether the cached call touches the combo box.
    app.form.CBrej.itemIndex = -1;
    EXPECT_EQ(FilingFolder(app, number), base + "03Z" + kSep);
    EXPECT_EQ(app.form.CBrej.itemIndex, -1) << "a cached answer selects nothing again";
    app.form.L3.caption = base + "YYMM" + kSep;
    EXPECT_EQ(FilingFolder(app, number), base + "2603" + kSep) << "a new setting is followed";
}

TEST_F(FilingFolders, FilingFolderIgnoresNumbersWithoutAValidMonth) {
    app.form.L3.caption = dir.str() + "KSeF" + kSep + "YYMM" + kSep;
    for (const char* number :
         {"5261040828-2026O304-4F2A10B3C5D7-73", "5261040828-20261304-4F2A10B3C5D7-73",
          "5261040828-20260004-4F2A10B3C5D7-73", "5261040828-2026", "",
          "5261040828-2026-304-4F2A10B3C5D7-73", "5261040828-20 6 304-4F2A10B3C5D7-73"}) {
        // A letter O, month 13 or 00, a cut or empty number, or a dash or spaces in the date each
        // give no folder and leave the code at 2612Z.
        EXPECT_EQ(FilingFolder(app, number), "") << number;
        EXPECT_EQ(app.shell.RegisterCode, "2612Z");
    }
}

} // namespace
} // namespace ksef
