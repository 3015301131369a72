/*
 * Tests the settings editor of the main form. przKlik opens the editor with the values of the
 * labels L1 (download folder) and L3 (filing layout), potKlik checks the typed values and saves
 * them into KSeF.INI, and endKlik cancels. The Panel fixture points a TestApp at a temporary
 * program folder, gives it this computer's key and a company NIP, and closes the editor, so every
 * test starts from the same shown labels. A save is judged on disk: the file holds one line keyed
 * by the computer and one keyed by the NIP, the other lines keep their order, no KSeF.INIx is
 * left, and ReadSettings in a fresh TestApp reads the values back. Failures are forced through
 * WriteSettingsFile's step hook, a small tmpfs and an immutable folder.
 */
#include "app/settings_panel.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

#include "app/config.h"
#include "app/settings_file.h"
#include "app/shell_cycle.h"
#include "fakes/fake_ports.h"
#include "fakes/small_disk.h"
#include "fakes/temp_dir.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::SmallDisk;
using test::TempDir;
using test::TestApp;

// The separator as a one-character string, so the expected paths hold on each platform.
const std::string S(1, kSep);

// The company's NIP. It keys the line that stores the layout index, as in "  3330007771  1".
constexpr const char* kNip = "3330007771";

// The panel of a started program whose KSeF.INI lies in `folder`.
struct Panel : ::testing::Test {
    TempDir dir;
    TestApp t;
    // app and f are declared after t, so they bind to a member that is already built, because
    // members are initialised in declaration order.
    App& app = t.app;
    FormModel& f = app.form;
    // This computer's own key, so that a new start reads the saved line back.
    const std::string key = ComputeMachineKey();

    void SetUp() override { use(dir.str()); }
    // The folder must end with a separator, because the file name is appended to it directly.
    // dir.str() and the small disks' path plus S both end with one.
    void use(const std::string& folder) {
        app.config.ProgramFolder = folder;
        app.config.IniFileName = folder + "KSeF.INI";
        app.config.IniPath = toFsPath(app.config.IniFileName);
        app.config.MachineKey = key;
        app.config.CompanyNip = kNip;
        // The company's KSeF folder always stays under dir, even when use points the program
        // folder at a mounted disk. A download folder inside it is refused.
        app.config.DataPrefix = dir.str() + "26" + S + "KSeF";
        f.CB.items = FilingFolderItems(app.config.DataPrefix);
        // The shown layout is item 1 and the shown folder is "D:\". These are the values written
        // when nothing is changed.
        f.CB.itemIndex = 1;
        f.L1.caption = "D:" + S;
        f.L2.caption = "... NrKSeF ...";
        f.L3.caption = f.CB.items[1];
        // Without this call the editor controls could start out visible, and editorOpen would not
        // start false.
        CloseSettingsEditor(app);
    }
    // The editor counts as open only when all four controls agree: the save button, the edit box
    // and the combo are shown and L2 is hidden.
    bool editorOpen() const {
        return f.BBpot.visible && f.E1.visible && f.CB.visible && !f.L2.visible;
    }
    std::string ini() const { return dir.read("KSeF.INI"); }
};

// przKlik copies L1 into E1 and picks the combo item whose text equals L3, so items[3] gives index
// 3. What L2 holds does not matter.
TEST_F(Panel, OpeningShowsTheEditorWithTheLabelsValues) {
    f.L2.caption = "5261040828-20260221-0F1E2D3C4B5A-21.PDF"; // a file name: a label like any
    f.L3.caption = f.CB.items[3];
    przKlik(app);
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(f.E1.caption, "D:" + S);
    EXPECT_EQ(f.CB.itemIndex, 3);
    EXPECT_EQ(f.focus, "E1");
    EXPECT_TRUE(f.selectAllInFocus);

    f.E1.caption = "typed";
    przKlik(app);
    EXPECT_EQ(f.E1.caption, "typed") << "a second click keeps what the user typed";
}

// The emptied L3 matches no item, so the combo has no choice (-1). Confirming then neither writes
// the file, closes the editor nor adds a history line.
TEST_F(Panel, WithoutALayoutConfirmingDoesNothing) {
    dir.write("KSeF.INI", "\r\n  other  line\r\n");
    f.L3.caption.clear(); // a stored layout above 4
    przKlik(app);
    EXPECT_EQ(f.CB.itemIndex, -1);
    potKlik(app);
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(ini(), "\r\n  other  line\r\n");
    EXPECT_TRUE(app.form.LBhis.items.empty());
}

// On a save the first line comes out empty, followed by the key line and the NIP line. The old key
// and NIP lines are replaced, the other indented lines follow in their old order, and the blank
// and unindented lines are dropped.
TEST_F(Panel, SavingPutsThisComputerAndCompanyFirstAndKeepsTheOthersInOrder) {
    dir.write("KSeF.INI", "old first line\r\n"
                          "  111111111  E:" +
                              S +
                              "\r\n"
                              "  " +
                              key + "  D:" + S +
                              "\r\n"
                              "  9990001112  4\r\n"
                              "  " +
                              std::string(kNip) +
                              "  1\r\n"
                              "\r\n"
                              "no leading space\r\n"
                              "  222222222  F:" +
                              S + "Pobrane" + S + "\r\n");
    przKlik(app);
    // A folder with forward slashes is stored unchanged, with no normalising.
    f.E1.caption = "/home/biuro/Pobrane";
    f.CB.itemIndex = 3;
    potKlik(app);
    EXPECT_EQ(ini(), "\r\n"
                     "  " +
                         key +
                         "  /home/biuro/Pobrane\r\n"
                         "  " +
                         std::string(kNip) +
                         "  3\r\n"
                         "  111111111  E:" +
                         S +
                         "\r\n"
                         "  9990001112  4\r\n"
                         "  222222222  F:" +
                         S + "Pobrane" + S + "\r\n");
    // KSeF.INIx is the name of the file being written; after a good save nothing of it is left.
    EXPECT_FALSE(fs::exists(dir.path() / "KSeF.INIx"));
    EXPECT_FALSE(f.BBpot.visible);
    EXPECT_TRUE(f.L2.visible);
    EXPECT_EQ(f.L1.caption, "/home/biuro/Pobrane") << "stored and shown as typed";
    EXPECT_EQ(f.L3.caption, f.CB.items[3]);

    // Saved twice: still one line each; the next start reads what was saved.
    przKlik(app);
    f.E1.caption = "E:" + S;
    f.CB.itemIndex = 4;
    potKlik(app);
    const std::string saved = ini();
    // find equal to rfind means the text occurs exactly once, so the second save replaced the
    // lines instead of adding to them.
    EXPECT_EQ(saved.find("  " + key), saved.rfind("  " + key));
    EXPECT_EQ(saved.find("  " + std::string(kNip)), saved.rfind("  " + std::string(kNip)));
    // A fresh start that knows only the folder and the NIP reads the file as this computer would.
    TestApp next;
    next.app.config.ProgramFolder = dir.str();
    next.app.config.CompanyNip = kNip;
    ReadSettings(next.app);
    EXPECT_EQ(next.app.form.L1.caption, "E:" + S);
    EXPECT_EQ(next.app.form.CB.itemIndex, 4);
}

// After the update a computer without drive D: reads its line under the size
// of drive C:, the key earlier versions gave it. Its save writes the new key's
// line and keeps the old one: another computer of the same model sharing the
// program folder has the same size of C: and reads that line until it saves.
TEST_F(Panel, ASaveAfterTheOldKeysLineWritesTheNewKeyAndKeepsTheOldLine) {
    // size is the key that earlier versions derived from the size of drive C:. a and b are the new
    // keys of two computers that share that size.
    const std::string size = "255465615360";
    const std::string a = "C1234ABCD0BADF00D", b = "C0BADF00D1234ABCD";
    dir.write("KSeF.INI", "\r\n  " + size + "  E:" + S + "Pobrane" + S + "\r\n  " + kNip +
                              "  3\r\n  111111111  F:" + S + "\r\n");
    // Each call is a new start that reads the file as it now is. The three-argument ReadSettings
    // is given the computer's new key and the old size key.
    auto start = [&](const std::string& computer) {
        auto next = std::make_unique<TestApp>();
        next->app.config.ProgramFolder = dir.str();
        next->app.config.DataPrefix = app.config.DataPrefix;
        next->app.config.CompanyNip = kNip;
        ReadSettings(next->app, computer, size);
        return next;
    };
    auto onA = start(a);
    EXPECT_EQ(onA->app.form.L1.caption, "E:" + S + "Pobrane" + S);
    EXPECT_EQ(onA->app.form.CB.itemIndex, 3);

    przKlik(onA->app);
    onA->app.form.E1.caption = "G:" + S;
    potKlik(onA->app);
    EXPECT_EQ(onA->app.form.Psta.caption, pl("Zapisano ustawienia w ") + app.config.IniFileName);
    // A's line goes first and the NIP line second. The old size line is kept after them, so B
    // still finds it.
    EXPECT_EQ(ini(), "\r\n  " + a + "  G:" + S + "\r\n  " + kNip + "  3\r\n  " + size + "  E:" + S +
                         "Pobrane" + S + "\r\n  111111111  F:" + S + "\r\n");

    EXPECT_EQ(start(a)->app.form.L1.caption, "G:" + S) << "A's own line from now on";
    EXPECT_EQ(start(b)->app.form.L1.caption, "E:" + S + "Pobrane" + S) << "B keeps its folder";
}

// Cancelling restores L1 and L3 from before the edit and hides the editor. It writes nothing: no
// KSeF.INI existed and none is made.
TEST_F(Panel, EndButtonCancelsAndKeepsTheProgramRunning) {
    przKlik(app);
    f.E1.caption = "elsewhere";
    f.CB.itemIndex = 0;
    endKlik(app);
    EXPECT_FALSE(t.window.closed);
    EXPECT_FALSE(f.BBpot.visible);
    EXPECT_TRUE(f.L2.visible);
    EXPECT_EQ(f.L1.caption, "D:" + S);
    EXPECT_EQ(f.L3.caption, f.CB.items[1]);
    EXPECT_FALSE(fs::exists(dir.path() / "KSeF.INI"));
}

// Confirming the unchanged values with no file present creates the file with the empty first line,
// the key line and the NIP line.
TEST_F(Panel, MissingSettingsFileIsWrittenAnew) {
    przKlik(app);
    potKlik(app);
    EXPECT_EQ(ini(), "\r\n  " + key + "  D:" + S + "\r\n  " + kNip + "  1\r\n");
}

// Every step of a save refused in turn: the old file stays whole, the new one goes.
TEST_F(Panel, AnyFailedStepKeepsTheOldFileAndLeavesNoNewOne) {
    const std::string old = "\r\n  111111111  E:" + S + "\r\n";
    // One save for each step, with only that step refused by the hook, which returns false for it.
    for (SettingsStep failing : {SettingsStep::Read, SettingsStep::Create, SettingsStep::Write,
                                 SettingsStep::Sync, SettingsStep::Rename}) {
        dir.write("KSeF.INI", old);
        const SettingsSave saved =
            WriteSettingsFile(app.config.IniPath, key, "X:" + S, kNip, 2,
                              [&](SettingsStep step) { return step != failing; });
        // int(failing) names the refused step in the failure message.
        EXPECT_FALSE(saved.ok) << int(failing);
        EXPECT_FALSE(saved.reason.empty()) << int(failing);
        EXPECT_EQ(ini(), old) << int(failing);
        EXPECT_FALSE(fs::exists(dir.path() / "KSeF.INIx")) << int(failing);
    }
}

TEST_F(Panel, UnreadableSettingsFileIsNeverReplaced) {
    // A directory named KSeF.INI makes reading the file fail before anything is written.
    fs::create_directory(dir.path() / "KSeF.INI"); // a folder in its place
    przKlik(app);
    f.E1.caption = "typed";
    potKlik(app);
    EXPECT_EQ(t.history().back(),
              pl("Błąd zapisu ustawień: nie można odczytać ") + app.config.IniFileName);
    // A failed save keeps the editor open with the typed text and leaves L1 as it was.
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(f.E1.caption, "typed");
    EXPECT_EQ(f.L1.caption, "D:" + S);
    EXPECT_TRUE(fs::is_directory(dir.path() / "KSeF.INI"));
}

// What the settings file cannot give back whole at the next start is refused,
// saying why; what it can is read back as typed.
TEST_F(Panel, ADownloadFolderTheFileCannotGiveBackWholeIsRefused) {
    const std::string old = "\r\n  111111111  E:" + S + "\r\n";
    struct Case {
        std::string folder;
        const char* refusal; // nullptr: saved
    } cases[] = {
        {"D:" + S + std::string(96, 'd'), nullptr},
        {"D:" + S + std::string(97, 'd'), "folder pobranych dłuższy niż 99 znaków"},
        {"D:" + S + "a\nb", "znak końca wiersza w folderze pobranych"},
        {"D:" + S + "a\r", "znak końca wiersza w folderze pobranych"},
    };
    for (const Case& c : cases) {
        dir.write("KSeF.INI", old);
        // Each case resets the labels and closes the editor, so nothing carries over from the case
        // before.
        use(dir.str());
        przKlik(app);
        f.E1.caption = c.folder;
        potKlik(app);
        if (c.refusal) {
            EXPECT_EQ(f.Psta.caption, pl("Nie zapisano ustawień: ") + pl(c.refusal)) << c.folder;
            EXPECT_TRUE(editorOpen()) << c.folder;
            // A refused folder stays in the edit box so that it can be corrected.
            EXPECT_EQ(f.E1.caption, c.folder);
            EXPECT_EQ(f.L1.caption, "D:" + S);
            EXPECT_EQ(ini(), old) << c.folder;
        } else {
            EXPECT_FALSE(editorOpen()) << c.folder;
            TestApp next;
            next.app.config.ProgramFolder = dir.str();
            next.app.config.CompanyNip = kNip;
            ReadSettings(next.app);
            EXPECT_EQ(next.app.form.L1.caption, c.folder);
        }
    }
}

// KSeF.INI holds CP1250: a typed folder with letters it cannot hold, or the
// system's default named so (a profile "Олена"), would come back as "?". Both
// are refused, saying why; Polish letters are CP1250's own.
TEST_F(Panel, ADownloadFolderCP1250CannotHoldIsRefused) {
    const std::string old = "\r\n  111111111  E:" + S + "\r\n";
    dir.write("KSeF.INI", old);
    // The system's default downloads folder, with Cyrillic letters in the profile name, is shown
    // in L1 as the editor starts.
    const fs::path olena = dir.path() / fs::path(u8"Олена") / "Downloads" / "";
    app.downloads.defaultAsked = true;
    app.downloads.defaultPath = olena;
    f.L1.caption = fromFsPath(olena);
    const std::string refused =
        pl("Nie zapisano ustawień: folder pobranych ma w nazwie znaki spoza strony kodowej 1250");

    przKlik(app); // the default as shown; only the filing folder changes
    f.CB.itemIndex = 3;
    potKlik(app);
    EXPECT_EQ(f.Psta.caption, refused);
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(ini(), old);

    // The text the window gives back when it could not hold the letters: question marks, with
    // E1Unheld set.
    f.E1.caption = "C:" + S + "Users" + S + "?????" + S + "Pobrane";
    f.E1Unheld = true; // as the window marks what it could not hold
    potKlik(app);
    EXPECT_EQ(f.Psta.caption, refused);
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(ini(), old);

    // Ł is a CP1250 letter, so this folder is saved and read back as typed, with layout 3.
    const std::string lukasz = pl("C:") + S + "Users" + S + pl("Łukasz") + S + "Pobrane" + S;
    f.E1.caption = lukasz;
    f.E1Unheld = false;
    potKlik(app);
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(f.L1.caption, lukasz);
    TestApp next;
    next.app.config.ProgramFolder = dir.str();
    next.app.config.CompanyNip = kNip;
    ReadSettings(next.app);
    EXPECT_EQ(next.app.form.L1.caption, lukasz);
    EXPECT_EQ(next.app.form.CB.itemIndex, 3);
}

// The housekeeping would take the filed documents there for downloads and
// archive them.
TEST_F(Panel, ADownloadFolderInsideTheCompanysKSeFFolderIsRefused) {
    const std::string year = dir.str() + "26" + S;
    const std::string prefix = year + "KSeF";
    app.config.DataPrefix = prefix;
    // The folder 02 must exist, so that the path with "." and ".." and the symbolic link resolve
    // into the KSeF folder.
    fs::create_directories(toFsPath(prefix) / "02");
    struct Case {
        std::string folder;
        bool refused;
    } cases[] = {
        {prefix, true},
        {prefix + S, true},
        {prefix + S + "02", true},
        {prefix + S + "02" + S + "inner" + S, true},
        {year + "." + S + "KSeF" + S + ".." + S + "KSeF" + S + "02", true},
        {year, false},
        {year + "KSeF2", false},
        {year + "Pobrane", false},
#ifdef _WIN32
        {year + "ksef" + S + "02", true},
#endif
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
#ifndef _WIN32
    // A link to the KSeF folder is refused by where it leads, not by its name.
    fs::create_directory_symlink(toFsPath(prefix), dir.path() / "link");
    all.push_back({dir.str() + "link" + S + "02", true});
#endif
    for (const Case& c : all) {
        // An empty settings file, so that a refusal shows as the file still being empty.
        dir.write("KSeF.INI", "");
        use(dir.str());
        przKlik(app);
        f.E1.caption = c.folder;
        potKlik(app);
        EXPECT_EQ(editorOpen(), c.refused) << c.folder;
        EXPECT_EQ(f.L1.caption, c.refused ? "D:" + S : c.folder);
        if (c.refused) {
            EXPECT_EQ(f.Psta.caption,
                      pl("Nie zapisano ustawień: folder pobranych w folderze KSeF firmy"));
            EXPECT_EQ(ini(), "") << c.folder;
        }
    }
}

// The import switched itself off meanwhile: a confirmation arms it again
// whatever comes of it, a refused folder as an accepted one, and what it came
// to stays the status line's last word.
TEST_F(Panel, ConfirmingArmsTheImportAgainWhateverComesOfIt) {
    // All four cases end the same way for the import, whether the save succeeded, was refused or
    // failed.
    app.config.DataPrefix = dir.str() + "26" + S + "KSeF";
    struct Case {
        const char* what;
        std::string folder;
        bool iniAsFolder;
        std::string said;
    } cases[] = {
        {"accepted", "E:" + S, false, pl("Zapisano ustawienia w ") + app.config.IniFileName},
        {"too long", "D:" + S + std::string(97, 'd'), false,
         pl("Nie zapisano ustawień: folder pobranych dłuższy niż 99 znaków")},
        {"inside the company's KSeF folder", app.config.DataPrefix + S + "02", false,
         pl("Nie zapisano ustawień: folder pobranych w folderze KSeF firmy")},
        {"the settings file unreadable", "E:" + S, true,
         pl("Błąd zapisu ustawień: nie można odczytać ") + app.config.IniFileName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all takes away either the file or the directory left by the previous case.
        fs::remove_all(dir.path() / "KSeF.INI");
        if (c.iniAsFolder) fs::create_directory(dir.path() / "KSeF.INI");
        use(dir.str());
        // With the tick count at 600, confirming sets the idle limit to 600 + 540 = 1140, counted
        // from now.
        app.shell.TickCount = 600;
        app.shell.IdleLimit = 540;
        // An enabled import button and a maroon form stand for an import that has switched itself
        // off. Confirming disables the button and restores BaseColour.
        f.BBimp.enabled = true;
        f.colour = clMaroon;
        przKlik(app);
        f.E1.caption = c.folder;
        potKlik(app);
        EXPECT_FALSE(f.BBimp.enabled);
        EXPECT_EQ(app.shell.IdleLimit, 600 + 540);
        EXPECT_EQ(f.colour, BaseColour);
        EXPECT_EQ(f.Psta.caption, c.said);
        const auto h = t.history();
        // The resume line is written, yet the status line still ends with the save's own result.
        EXPECT_NE(std::find(h.begin(), h.end(), pl("  Wznawiam import listy faktur.")), h.end());
    }
}

// A save that succeeds after a failed one replaces the error on the status line and in the history
// with the saved message.
TEST_F(Panel, ASaveAfterAFailedOneSaysTheSettingsWereSaved) {
    fs::create_directory(dir.path() / "KSeF.INI");
    przKlik(app);
    f.E1.caption = "typed";
    potKlik(app);
    ASSERT_TRUE(editorOpen());
    fs::remove(dir.path() / "KSeF.INI");
    potKlik(app);
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(f.Psta.caption, pl("Zapisano ustawienia w ") + app.config.IniFileName);
    EXPECT_EQ(t.history().back(), f.Psta.caption);
}

// Lines are matched by the key at its place: this company's NIP or this
// computer's key inside another computer's folder does not make that line ours.
TEST_F(Panel, OnlyTheKeyAtItsPlaceMakesALineOurs) {
    const std::string ours = "\r\n  " + key + "  D:" + S + "\r\n  " + kNip + "  1\r\n";
    // Each line has the key or the NIP outside its own place: inside the folder column, or in the
    // value place after another key.
    const std::string others[] = {
        "  111111111  E:" + S + key + S,
        "  111111111  E:" + S + kNip + S,
        "  111111111  " + key + "  4",
        "  9999999999  " + std::string(kNip) + "  3",
    };
    for (const std::string& other : others) {
        dir.write("KSeF.INI", ours + other + "\r\n");
        TestApp next;
        next.app.config.ProgramFolder = dir.str();
        next.app.config.CompanyNip = kNip;
        ReadSettings(next.app);
        EXPECT_EQ(next.app.form.L1.caption, "D:" + S) << other;
        EXPECT_EQ(next.app.form.CB.itemIndex, 1) << other;

        // The fixture's app saves its unchanged values. The other line must come through the save
        // unchanged.
        przKlik(app);
        potKlik(app);
        EXPECT_EQ(ini(), ours + other + "\r\n") << "kept on a save: " << other;
    }
}

// A real read-only and a real full file system under the program folder.
struct PanelOnSmallDisk : Panel {
    // Tries a save of "typed\" with layout 2 on a disk that refuses it. The error must be both the
    // last history line and the status, the editor must keep what was typed, and the file must
    // stay whole.
    void expectRefused(const SmallDisk& disk, const std::string& old, const std::string& reason) {
        przKlik(app);
        f.E1.caption = "typed" + S;
        f.CB.itemIndex = 2;
        potKlik(app);
        EXPECT_EQ(t.history().back(), pl("Błąd zapisu ustawień: ") + pl(reason));
        EXPECT_EQ(app.form.Psta.caption, t.history().back());
        EXPECT_TRUE(editorOpen()) << "the editor stays open with what was typed";
        EXPECT_EQ(f.E1.caption, "typed" + S);
        EXPECT_EQ(f.CB.itemIndex, 2);
        EXPECT_EQ(f.L1.caption, "D:" + S);
        EXPECT_EQ(readFile(disk.path() / "KSeF.INI"), old);
        EXPECT_FALSE(fs::exists(disk.path() / "KSeF.INIx"));
    }
};

TEST_F(PanelOnSmallDisk, FullDisk) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test, so the rest runs on Linux only.
    GTEST_SKIP() << "a small tmpfs is mounted on Linux only";
#endif
    // A 64 KiB tmpfs. The program folder moves onto it while the KSeF folder stays in dir.
    SmallDisk disk(dir.path() / "small", "size=64k");
    if (!disk.ok()) GTEST_SKIP() << "mounting a small file system is not allowed here";
    use(disk.path().string() + S);
    const std::string old = "\r\n  111111111  E:" + S + "\r\n";
    std::ofstream(disk.path() / "KSeF.INI", std::ios::binary) << old;
    // The old file is written before the disk is filled, so the save cannot get room for the new
    // one.
    disk.fill();
    expectRefused(disk, old, "brak miejsca na dysku");
}

TEST_F(PanelOnSmallDisk, ReadOnlyFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "a read-only tmpfs is mounted on Linux only";
#endif
    SmallDisk disk(dir.path() / "ro", "size=1m");
    if (!disk.ok()) GTEST_SKIP() << "mounting a file system is not allowed here";
    use(disk.path().string() + S);
    const std::string old = "\r\n  111111111  E:" + S + "\r\n";
    std::ofstream(disk.path() / "KSeF.INI", std::ios::binary) << old;
    // The old file is written first, and then the disk is remounted read-only.
    if (!disk.makeReadOnly()) GTEST_SKIP() << "remounting read-only is not allowed here";
    expectRefused(disk, old, "dysk tylko do odczytu");
}

// A folder in which no file may be made, renamed or removed, though its files
// may be written: what an ordinary user meets in the program folder of an
// installation for all users, where KSeF.INI alone is granted to users.
// `chattr +i` stands in for the missing right (the tests run as root).
class ClosedFolder {
  public:
    // ok_ is true only when chattr exits with 0. On Windows it stays false, so the tests skip.
    explicit ClosedFolder(const fs::path& folder) : folder_(folder) {
#ifndef _WIN32
        ok_ = std::system(("chattr +i '" + folder_.string() + "' 2>/dev/null").c_str()) == 0;
#endif
    }
    ~ClosedFolder() {
        // The flag is cleared only when it was set, so the temporary folder can be removed
        // afterwards.
        if (ok_) std::system(("chattr -i '" + folder_.string() + "' 2>/dev/null").c_str());
    }
    // Copying is disabled, so the flag is cleared exactly once.
    ClosedFolder(const ClosedFolder&) = delete;
    ClosedFolder& operator=(const ClosedFolder&) = delete;
    bool ok() const {
        return ok_;
    }

  private:
    fs::path folder_;
    bool ok_ = false;
};

// No new file or rename is possible in the closed folder, but KSeF.INI itself may still be
// written. The save must therefore rewrite the existing file in place.
TEST_F(Panel, AClosedProgramFolderStillSavesIntoItsKSeFIni) {
    const std::string other = "  222222222  F:" + S;
    dir.write("KSeF.INI", "\r\n  " + key + "  E:" + S + "\r\n" + other + "\r\n");
    ClosedFolder closed(dir.path());
    if (!closed.ok()) GTEST_SKIP() << "chattr +i is not allowed here";
    przKlik(app);
    f.E1.caption = "G:" + S + "Pobrane" + S;
    f.CB.itemIndex = 3;
    potKlik(app);
    EXPECT_EQ(app.form.Psta.caption, pl("Zapisano ustawienia w ") + dir.str() + "KSeF.INI");
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(ini(), "\r\n  " + key + "  G:" + S + "Pobrane" + S + "\r\n  " + kNip + "  3\r\n" +
                         other + "\r\n");
    EXPECT_FALSE(fs::exists(dir.path() / "KSeF.INIx"));

    // Shorter than the old file: nothing of the old one is left behind it.
    przKlik(app);
    f.E1.caption = "D:" + S;
    potKlik(app);
    EXPECT_EQ(ini(), "\r\n  " + key + "  D:" + S + "\r\n  " + kNip + "  3\r\n" + other + "\r\n");
}

TEST_F(Panel, AClosedProgramFolderWithoutKSeFIniSaysTheSaveFailed) {
    ClosedFolder closed(dir.path());
    if (!closed.ok()) GTEST_SKIP() << "chattr +i is not allowed here";
    przKlik(app);
    f.CB.itemIndex = 3;
    potKlik(app);
    // rfind with position 0 returning 0 is a test that the status begins with the error prefix.
    EXPECT_EQ(app.form.Psta.caption.rfind(pl("Błąd zapisu ustawień: "), 0), 0u)
        << app.form.Psta.caption;
    EXPECT_TRUE(editorOpen());
    EXPECT_FALSE(fs::exists(dir.path() / "KSeF.INI"));
}

// With an empty NIP the second line is "    1": two spaces, no key, two spaces and the layout. A
// later save does not take that line for its own, so it is kept after the new lines.
TEST(SettingsLines, EmptyNipWritesALineThatIsKeptLater) {
    const auto first = SettingsLines({}, "K", "D:", "", 1);
    EXPECT_EQ(first, (std::vector<std::string>{"", "  K  D:", "    1"}));
    const auto second = SettingsLines(first, "K", "E:", "", 2);
    EXPECT_EQ(second, (std::vector<std::string>{"", "  K  E:", "    2", "    1"}));
}

} // namespace
} // namespace ksef
