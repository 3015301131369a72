/*
 * Checks what the web-page buttons do in an application wired to fakes. A click on the login
 * button copies the company's NIP to the clipboard and opens the login page. A right click opens
 * the test address. While the settings editor is open, the same click saves the settings instead.
 * The fake shell records each address opened, the fake clipboard counts its writes, and history()
 * gives the history list without each line's leading space.
 */
#include "app/web_links.h"

#include <gtest/gtest.h>

#include "app/config.h"
#include "app/settings_panel.h"
#include "core/fixed_texts.h"
#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {
namespace {

using test::TempDir;
using test::TestApp;

// Every test starts from a company with a data prefix and a NIP, and with the settings editor
// closed; tests that need no company build a TestApp of their own.
struct WebLinks : ::testing::Test {
    TestApp t;
    App& app = t.app;
    void SetUp() override {
        app.config.DataPrefix = std::string("26") + kSep + "KSeF";
        app.config.CompanyNip = "1234567890";
        CloseSettingsEditor(app); // as the first tick leaves it
    }
};

TEST_F(WebLinks, LoginPagePutsTheNipOnTheClipboardAndOpensTheLowerCaseAddress) {
    govKlik(app);
    EXPECT_EQ(t.clipboard.content, "1234567890");
    // The copy's three history lines (a blank, the notice and the indented NIP) come before the
    // address, so the clipboard is written before the page is reported.
    EXPECT_EQ(t.history(), (std::vector<std::string>{"", "Zapisany do schowka", "   1234567890",
                                                     "https://ap.ksef.mf.gov.pl/web/login"}));
    EXPECT_EQ(t.shell.opened, (std::vector<std::string>{"https://ap.ksef.mf.gov.pl/web/login"}));
    EXPECT_EQ(app.form.BBgov.caption, "ap.ksef.mf.gov.pl/web/login") << "the same address";
}

TEST_F(WebLinks, TheShellGetsOnlyLettersAToZLowered) {
    // Only ASCII capitals change: in the CP1250 word just D becomes d, while the Polish capitals
    // reach the shell as they were given.
    const std::string address = "HTTPS://Ap.KSeF.example/Web/" + pl("ŁÓDŹ") + "?NIP=1A";
    OpenWebPage(app, address);
    EXPECT_EQ(t.history(), std::vector<std::string>{address}) << "reported as given";
    EXPECT_EQ(t.shell.opened, std::vector<std::string>{"https://ap.ksef.example/web/" + pl("ŁÓ") +
                                                       "d" + pl("Ź") + "?nip=1a"});
}

TEST_F(WebLinks, ClipboardHeldByAnotherProgramStillOpensThePage) {
    // The fake's open() fails, so nothing is written and no notice appears; the page opens all the
    // same.
    t.clipboard.heldByOther = true;
    govKlik(app);
    EXPECT_EQ(t.clipboard.writes, 0);
    EXPECT_EQ(t.history(), std::vector<std::string>{"https://ap.ksef.mf.gov.pl/web/login"});
    EXPECT_EQ(t.shell.opened.size(), 1u);
}

// Started without a company (a menu entry, a double click on the program):
// the page opens, and whatever the user copied stays on the clipboard.
TEST_F(WebLinks, WithoutACompanyTheClipboardIsLeftAlone) {
    // Both cases must keep the user's copied text: no NIP at all, and a NIP with no data prefix.
    for (const bool nip : {false, true}) {
        SCOPED_TRACE(nip ? "a NIP without a data prefix" : "nothing given");
        TestApp bare;
        bare.app.config.CompanyNip = nip ? "1234567890" : "";
        bare.clipboard.content = "tabela faktur";
        bare.clipboard.holdsText = true;
        CloseSettingsEditor(bare.app);
        govKlik(bare.app);
        EXPECT_EQ(bare.clipboard.writes, 0);
        EXPECT_EQ(bare.clipboard.content, "tabela faktur");
        EXPECT_EQ(bare.history(), std::vector<std::string>{"https://ap.ksef.mf.gov.pl/web/login"});
        EXPECT_EQ(bare.shell.opened,
                  std::vector<std::string>{"https://ap.ksef.mf.gov.pl/web/login"});
    }
}

TEST_F(WebLinks, RightClickOpensTheTestAddressAndWritesNoHistory) {
    gTst(app);
    EXPECT_EQ(t.shell.opened, std::vector<std::string>{std::string(kTestAddress)});
    // The test address is already lower case, so lowering it changes nothing the shell sees.
    EXPECT_EQ(t.shell.opened[0], LowerCaseAscii(kTestAddress));
    EXPECT_TRUE(app.form.LBhis.items.empty());
    EXPECT_EQ(t.clipboard.writes, 0);
}

TEST_F(WebLinks, WithTheEditorOpenTheClickSavesTheSettingsInstead) {
    TempDir dir;
    app.config.DataPrefix = dir.str() + "KSeF";
    app.config.IniFileName = dir.str() + "KSeF.INI";
    app.config.IniPath = dir.path() / "KSeF.INI";
    app.config.MachineKey = "500105216000";
    // The editor is filled as for a real folder: the filing-folder items come from the temporary
    // folder, and the INI path points into it so that the save can be read back.
    app.form.CB.items = FilingFolderItems(dir.str() + "KSeF");
    app.form.L1.caption = "D:" + std::string(1, kSep);
    app.form.L3.caption = app.form.CB.items[1];
    przKlik(app);
    // The field is changed after the editor opens; the click must carry this value into L1 and
    // into the INI file.
    app.form.E1.caption = "E:" + std::string(1, kSep);
    govKlik(app);
    EXPECT_TRUE(t.shell.opened.empty());
    EXPECT_EQ(t.clipboard.writes, 0);
    EXPECT_FALSE(app.form.BBpot.visible) << "saved and closed";
    EXPECT_EQ(app.form.L1.caption, "E:" + std::string(1, kSep));
    EXPECT_EQ(dir.read("KSeF.INI"),
              "\r\n  500105216000  E:" + std::string(1, kSep) + "\r\n  1234567890  1\r\n");
}

} // namespace
} // namespace ksef
