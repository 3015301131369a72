/*
 * Tests how a start takes its parameters and its settings file. ReadCommandLine must run first: it
 * fills the config from the executable path and up to five arguments, and it replays or captures
 * them in a development folder. ReadSettings then opens KSeF.INI in the program's folder. It picks
 * the download folder from the line of this computer's key and the filing layout from the line of
 * the company NIP. ReportUnusableSettings speaks afterwards only when the file could not be read.
 */
#include "app/config.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "app/platform.h"
#include "app/settings_panel.h"
#include "core/app.h"
#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {
namespace {

using test::TempDir;
using test::TestApp;

// programFolder keeps its default here; a test that needs the file system's own spelling of the
// folder sets it afterwards.
StartEnvironment startWith(std::string exe, std::vector<std::string> args) {
    return StartEnvironment{std::move(exe), std::move(args)};
}

TEST(ReadCommandLine, WithoutArgumentsEverythingIsEmptyAndTheMonthIsDefault) {
    TestApp t;
    ReadCommandLine(t.app, startWith("/opt/ksef/KSeF", {}));
    EXPECT_EQ(t.app.config.DataPrefix, "");
    EXPECT_EQ(t.app.config.CompanyNip, "");
    EXPECT_EQ(t.app.config.CompanyName, "");
    EXPECT_EQ(t.app.config.StartMonth, "2601");
}

// Arguments are taken by position: the first, then data prefix, month, NIP and name. ProgramFolder
// is the executable path up to its last separator, which is kept.
TEST(ReadCommandLine, TakesTheFiveParameters) {
    TestApp t;
    ReadCommandLine(t.app,
                    startWith(test::native("/opt/ksef/KSeF"),
                              {"x", "/data/26/KSeF", "2611", "3330007771", "Firma Sp. z o.o."}));
    EXPECT_EQ(t.app.config.ProgramFolder, test::native("/opt/ksef/"));
    EXPECT_EQ(t.app.config.FirstParameter, "x");
    EXPECT_EQ(t.app.config.DataPrefix, "/data/26/KSeF");
    EXPECT_EQ(t.app.config.StartMonth, "2611");
    EXPECT_EQ(t.app.config.CompanyNip, "3330007771");
    EXPECT_EQ(t.app.config.CompanyName, "Firma Sp. z o.o.");
}

// Only a month of exactly four characters is taken. Longer ones such as 2601S are not cut down to
// four; they fall back to 2601, as shorter ones do.
TEST(ReadCommandLine, StartMonthMustHaveFourCharacters) {
    struct Case {
        const char* given;
        const char* taken;
    } cases[] = {
        {"2601S", "2601"}, {"261", "2601"}, {"", "2601"}, {"2611", "2611"}, {"2612345", "2601"}};
    for (const Case& c : cases) {
        TestApp t;
        ReadCommandLine(t.app, startWith("/p/KSeF", {"", "", c.given}));
        EXPECT_EQ(t.app.config.StartMonth, c.taken) << c.given;
    }
}

// A bare name gives an empty folder. A trailing separator does not count as the end of the folder:
// /a/b/ gives /a/.
TEST(ReadCommandLine, ProgramFolderKeepsItsTrailingSeparator) {
    struct Case {
        std::string exe;
        std::string folder;
    } cases[] = {{std::string("/C/Prog/KSeF/KSeF"), "/C/Prog/KSeF/"},
                 {"/KSeF", "/"},
                 {"KSeF", ""},
                 {"/a/b/", "/a/"}};
    for (const Case& c : cases) {
        TestApp t;
        ReadCommandLine(t.app, startWith(test::native(c.exe), {}));
        EXPECT_EQ(t.app.config.ProgramFolder, test::native(c.folder)) << c.exe;
    }
}

// The name is a short text and is cut to kShortTextLimit: 300 characters keep their first 250.
TEST(ReadCommandLine, LongArgumentsAreCutTo250) {
    TestApp t;
    ReadCommandLine(t.app, startWith("/p/KSeF", {"", "", "", "", std::string(300, 'n')}));
    EXPECT_EQ(t.app.config.CompanyName.size(), 250u);
}

TEST(ReadCommandLine, ReplaysParametersInTheDevelopmentFolder) {
    TempDir dir;
    dir.enter();
    dir.write("Par.pas", "first\r\n/replayed/KSeF\r\n2605Z\r\n1112223334\r\nReplay Co\r\n");
    TestApp t;
    ReadCommandLine(t.app, startWith(platformPath("F:\\Oxx\\Krotkie\\KSeF\\KSeF.exe"),
                                     {"a", "/given/KSeF", "2601", "999", "Given"}));
    EXPECT_EQ(t.app.config.FirstParameter, "first");
    EXPECT_EQ(t.app.config.DataPrefix, "/replayed/KSeF");
    EXPECT_EQ(t.app.config.StartMonth, "2601") << "five characters from the file, then the default";
    EXPECT_EQ(t.app.config.CompanyNip, "1112223334");
    EXPECT_EQ(t.app.config.CompanyName, "Replay Co");
}

// Without Par.pas the given month and name still count, but DataPrefix is emptied.
TEST(ReadCommandLine, ReplayWithoutParFileEmptiesOnlyTheDataPrefix) {
    TempDir dir;
    dir.enter();
    TestApp t;
    ReadCommandLine(t.app, startWith(platformPath("F:\\Oxx\\Krotkie\\KSeF\\KSeF.exe"),
                                     {"a", "/given/KSeF", "2603", "999", "Given"}));
    EXPECT_EQ(t.app.config.DataPrefix, "");
    EXPECT_EQ(t.app.config.StartMonth, "2603");
    EXPECT_EQ(t.app.config.CompanyName, "Given");
}

// Started from F:\ORV\!RV!\KSeF.exe, the arguments are written to Par.pas, one per CR LF line, up
// to and including the first empty one. Here the month is empty, so the NIP and the name are left
// out.
TEST(ReadCommandLine, CapturesParametersUpToTheFirstEmptyOne) {
    TempDir dir;
    dir.enter();
    // On Linux the development folder lies inside the current folder; on
    // Windows it is the fixed folder on drive F:.
#ifdef _WIN32
    if (!std::filesystem::exists("F:\\"))
        GTEST_SKIP() << "the capture goes to drive F:, which this computer lacks";
#endif
    const std::string capture = platformPath("F:\\Oxx\\Krotkie\\KSeF\\Par.pas");
    // The capture is only written into an existing development folder; an earlier capture is
    // removed so that the read sees this one alone.
    std::filesystem::create_directories(toFsPath(capture).parent_path());
    std::filesystem::remove(toFsPath(capture));
    TestApp t;
    ReadCommandLine(t.app, startWith(platformPath("F:\\ORV\\!RV!\\KSeF.exe"),
                                     {"a", "/d/KSeF", "", "999", "Co"}));
    EXPECT_EQ(dir.read(capture), "a\r\n/d/KSeF\r\n\r\n");
    std::filesystem::remove(toFsPath(capture));
}

// A capture that cannot be written is dropped silently: the arguments still count and nothing
// reaches the history.
TEST(ReadCommandLine, CaptureThatCannotBeWrittenIsSkipped) {
    TempDir dir;
    dir.enter(); // no development folder here
    TestApp t;
    ReadCommandLine(t.app, startWith(platformPath("F:\\ORV\\!RV!\\KSeF.exe"), {"a", "/d/KSeF"}));
    EXPECT_EQ(t.app.config.DataPrefix, "/d/KSeF");
    EXPECT_TRUE(t.history().empty());
}

class ReadSettingsTest : public ::testing::Test {
  protected:
    // ProgramFolder ends with a separator, as ReadCommandLine leaves it, so that KSeF.INI is
    // appended directly to it.
    void SetUp() override {
        t.app.config.ProgramFolder = dir.str();
        t.app.config.DataPrefix = test::native("/data/26/KSeF");
        t.app.config.CompanyNip = "1234567890";
    }
    TempDir dir;
    TestApp t;
};

// The first "Potwierdzam" makes the file: a start leaves the program's folder
// as it found it, so that nothing stays behind when the program is removed.
TEST_F(ReadSettingsTest, MissingFileIsNotMadeAndDefaultsApply) {
    ReadSettings(t.app);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // IniFileName is the shown text and IniPath the path the file is opened by. Both are set even
    // when no file exists.
    EXPECT_EQ(t.app.config.IniFileName, dir.str() + "KSeF.INI");
    EXPECT_EQ(t.app.config.IniPath, dir.path() / "KSeF.INI");
    EXPECT_EQ(t.app.form.E1.caption, defaultDownloadFolder());
    EXPECT_EQ(t.app.form.L1.caption, defaultDownloadFolder());
    EXPECT_EQ(t.app.form.L2.caption, "... NrKSeF ...");
    EXPECT_EQ(t.app.form.CB.itemIndex, 1);
    EXPECT_EQ(t.app.form.L3.caption, test::native("/data/26/KSeF/MM/"));
    EXPECT_FALSE(t.app.config.SettingsUnusable);
    ReportUnusableSettings(t.app);
    EXPECT_TRUE(t.history().empty());
}

// The data prefix is followed by one of five suffixes, in the order the layout index counts them:
// 0 the prefix itself, 1 MM, 2 MMR, 3 YYMM, 4 YYMMR.
TEST_F(ReadSettingsTest, FilingFolderListHoldsTheFivePlaces) {
    ReadSettings(t.app);
    std::vector<std::string> places = {"/data/26/KSeF/", "/data/26/KSeF/MM/", "/data/26/KSeF/MMR/",
                                       "/data/26/KSeF/YYMM/", "/data/26/KSeF/YYMMR/"};
    for (std::string& place : places)
        place = test::native(place);
    EXPECT_EQ(t.app.form.CB.items, places);
}

// A company line is two spaces, the NIP, two spaces and a digit. A later line of the same NIP
// wins, so 0 then 4 gives 4. A 7 gives index -1 and an empty L3, while x or no digit gives 0. A
// single leading space or another NIP matches nothing and leaves the default 1.
TEST_F(ReadSettingsTest, CompanyLineChoosesTheLayoutOfThatCompanyOnly) {
    struct Case {
        std::string content;
        int layout;
        std::string l3;
    } cases[] = {
        {"\r\n  1234567890  3\r\n", 3, "/data/26/KSeF/YYMM/"},
        {"\r\n  9999999999  3\r\n", 1, "/data/26/KSeF/MM/"},
        {"  1234567890  0\r\n  1234567890  4\r\n", 4, "/data/26/KSeF/YYMMR/"},
        {"  1234567890  7\r\n", -1, ""},
        {"  1234567890  x\r\n", 0, "/data/26/KSeF/"},
        {"  1234567890\r\n", 0, "/data/26/KSeF/"},
        {" 1234567890  3\r\n", 1, "/data/26/KSeF/MM/"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh app with only the config copied, so no earlier choice on the form
        // carries over.
        TestApp fresh;
        fresh.app.config = t.app.config;
        dir.write("KSeF.INI", c.content);
        ReadSettings(fresh.app);
        EXPECT_EQ(fresh.app.form.CB.itemIndex, c.layout) << c.content;
        EXPECT_EQ(fresh.app.form.L3.caption, test::native(c.l3)) << c.content;
    }
}

// The machine line has the same shape, with the key in place of the NIP. A line whose key merely
// ends with this key, such as 1 followed by it, is skipped.
TEST_F(ReadSettingsTest, MachineLineSetsTheDownloadFolderOfThisComputer) {
    const std::string key = ComputeMachineKey();
    dir.write("KSeF.INI", "\r\n  " + key + "  /home/u/Pobrane/\r\n  1" + key + "  /other/\r\n");
    ReadSettings(t.app);
    EXPECT_EQ(t.app.config.MachineKey, key);
    EXPECT_EQ(t.app.form.E1.caption, "/home/u/Pobrane/");
    EXPECT_EQ(t.app.form.L1.caption, "/home/u/Pobrane/");
}

// On Windows without drive D: earlier versions keyed this computer by the size
// of drive C:, as every settings file written so far holds it.
TEST_F(ReadSettingsTest, TheOldKeysLineIsReadWhereNoLineHoldsTheNewKey) {
    // This ReadSettings overload takes the new and the old key directly, so the cases do not
    // depend on this computer's drives. MachineKey is the new key even when the folder comes from
    // the old key's line.
    const std::string key = "C1234ABCD0BADF00D", old = "255465615360";
    const std::string newLine = "  " + key + "  F:\\Nowe\\", oldLine = "  " + old + "  E:\\Stare\\";
    const std::string fallback = defaultDownloadFolder();
    struct Case {
        std::vector<std::string> lines;
        std::string oldKey;
        std::string folder;
    } cases[] = {
        {{"", oldLine, "  1234567890  3"}, old, "E:\\Stare\\"},
        {{"", oldLine, newLine}, old, "F:\\Nowe\\"},
        {{"", newLine, oldLine}, old, "F:\\Nowe\\"}, // the new key wins wherever it stands
        {{"", "  " + key + "  ", oldLine}, old, ""}, // an empty folder saved anew is the user's
        {{"", "  " + old + "  E:\\", oldLine}, old, "E:\\Stare\\"}, // the last one
        {{"", "  1" + old + "  G:\\"}, old, fallback},              // another computer's
        {{"", "  -1  E:\\"}, "-1", fallback},                       // no size of C: was ever a key
        {{"", "  " + key + "  F:\\"}, key, "F:\\"},
        {{""}, old, fallback},
    };
    for (const Case& c : cases) {
        std::string content;
        for (const std::string& line : c.lines)
            content += line + "\r\n";
        dir.write("KSeF.INI", content);
        TestApp fresh;
        fresh.app.config = t.app.config;
        ReadSettings(fresh.app, key, c.oldKey);
        EXPECT_EQ(fresh.app.config.MachineKey, key);
        EXPECT_EQ(fresh.app.form.E1.caption, c.folder) << content;
        EXPECT_EQ(fresh.app.form.L1.caption, c.folder) << content;
    }
}

// This computer as the system answers (under Wine: an English Windows
// without drive D:): a line written by an earlier version is read.
TEST_F(ReadSettingsTest, ThisComputersLineFromAnEarlierVersionIsRead) {
    // Under Windows without drive D:, the old key is the capacity of C: in decimal and differs
    // from the new key.
    const std::string old = ComputeOldMachineKey();
#ifdef _WIN32
    std::error_code noDriveD;
    (void)std::filesystem::space(L"D:\\", noDriveD);
    if (noDriveD) {
        EXPECT_EQ(old, std::to_string(std::filesystem::space(L"C:\\").capacity));
        EXPECT_NE(old, ComputeMachineKey());
    }
#endif
    ASSERT_GE(old.size(), 3u);
    dir.write("KSeF.INI", "\r\n  " + old + "  E:\\Pobrane\\\r\n");
    ReadSettings(t.app);
    EXPECT_EQ(t.app.form.L1.caption, "E:\\Pobrane\\");
}

// The folder of a machine line is limited to 99 characters, not 250: 120 d's give 99.
TEST_F(ReadSettingsTest, DownloadFolderIsReadAsAtMost99Characters) {
    const std::string key = ComputeMachineKey();
    dir.write("KSeF.INI", "  " + key + "  " + std::string(120, 'd') + "\r\n");
    ReadSettings(t.app);
    EXPECT_EQ(t.app.form.E1.caption, std::string(99, 'd'));
}

// The line of four spaces and a 3 would fit an empty NIP between the separators; it must not
// match, so the layout stays 1.
TEST_F(ReadSettingsTest, EmptyCompanyNipNeverMatches) {
    t.app.config.CompanyNip = "";
    dir.write("KSeF.INI", "    3\r\n");
    ReadSettings(t.app);
    EXPECT_EQ(t.app.form.CB.itemIndex, 1);
}

// A folder named KSeF.INI exists but cannot be read as a file. ReadSettings keeps the defaults
// silently. ReportUnusableSettings then writes an empty line, the message, the name indented by
// three spaces, and the defaults notice.
TEST_F(ReadSettingsTest, UnusableSettingsFileStartsWithDefaultsAndSaysSo) {
    std::filesystem::create_directory(dir.path() / "KSeF.INI"); // there, but no file to read
    ReadSettings(t.app);
    EXPECT_EQ(t.app.form.CB.itemIndex, 1);
    EXPECT_EQ(t.app.form.E1.caption, defaultDownloadFolder());
    EXPECT_TRUE(t.history().empty()) << "said at the end of the start-up screen";
    ReportUnusableSettings(t.app);
    EXPECT_EQ(t.history(), (std::vector<std::string>{"", pl("Nie można odczytać pliku ustawień:"),
                                                     "   " + dir.str() + "KSeF.INI",
                                                     pl("Obowiązują ustawienia domyślne.")}));
}

// A missing program folder counts as a missing file: defaults apply and no folder or file is made.
TEST_F(ReadSettingsTest, MissingProgramFolderStartsWithDefaults) {
    t.app.config.ProgramFolder = dir.str() + "absent" + kSep;
    ReadSettings(t.app);
    EXPECT_EQ(t.app.form.CB.itemIndex, 1);
    EXPECT_FALSE(t.app.config.SettingsUnusable) << "no file is no fault";
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A Windows user whose name CP1250 cannot hold ("Олена") has the program in
// C:\Users\Олена\AppData\Local\Programs\KSeF: its folder is opened as the
// system names it, while the program shows it with "?" for those letters.
TEST_F(ReadSettingsTest, TheProgramsFolderIsOpenedAsTheSystemNamesIt) {
    const std::filesystem::path folder = dir.path() / std::filesystem::path(u8"Олена") / "KSeF";
    std::filesystem::create_directories(folder);
    const std::string key = ComputeMachineKey();
    std::ofstream(folder / "KSeF.INI", std::ios::binary)
        << "\r\n  " + key + "  E:" + kSep + "Pobrane" + kSep + "\r\n  1234567890  3\r\n";
    // The executable path is the CP1250 text, with a question mark for each of the five Cyrillic
    // letters. programFolder carries the real path, and it is the one opened.
    StartEnvironment environment{fromFsPath(folder / "KSeF"),
                                 {"ORV", test::native("/data/26/KSeF"), "2611", "1234567890", "F"}};
    environment.programFolder = folder;
    TestApp started;
    ReadCommandLine(started.app, environment);
    ReadSettings(started.app);
    EXPECT_EQ(started.app.config.ProgramFolder, dir.str() + "?????" + kSep + "KSeF" + kSep);
    EXPECT_EQ(started.app.config.IniFileName,
              dir.str() + "?????" + kSep + "KSeF" + kSep + "KSeF.INI");
    EXPECT_EQ(started.app.form.L1.caption, "E:" + std::string(1, kSep) + "Pobrane" + kSep);
    EXPECT_EQ(started.app.form.CB.itemIndex, 3);
    EXPECT_FALSE(started.app.config.SettingsUnusable);

    // Saved there too, CP1250 inside.
    const std::string polish = "F:" + std::string(1, kSep) + pl("Łąki") + kSep;
    // Confirming an edited download folder rewrites the file where it was read. The empty first
    // line and the company line are kept unchanged.
    przKlik(started.app);
    started.app.form.E1.caption = polish;
    potKlik(started.app);
    EXPECT_EQ(started.app.form.Psta.caption,
              pl("Zapisano ustawienia w ") + started.app.config.IniFileName);
    std::ifstream in(folder / "KSeF.INI", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, "\r\n  " + key + "  " + polish + "\r\n  1234567890  3\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "?????")) << "nothing under the shown name";
}

// Two calls agree. Under Windows with drive D:, the key is D:'s capacity in decimal; without D:,
// it is 'C' and 16 upper-case hex digits. Elsewhere it is three or more decimal digits.
TEST(ComputeMachineKey, IsThisComputersStableKey) {
    const std::string key = ComputeMachineKey();
    EXPECT_EQ(ComputeMachineKey(), key);
#ifdef _WIN32
    // Drive D: keys the computer by its size, as in every settings file so far.
    std::error_code error;
    const auto d = std::filesystem::space(L"D:\\", error);
    if (!error) {
        EXPECT_EQ(key, std::to_string(d.capacity));
        return;
    }
    ASSERT_EQ(key.size(), 17u) << key;
    EXPECT_EQ(key[0], 'C');
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF", 1), std::string::npos) << key;
#else
    ASSERT_GE(key.size(), 3u);
    EXPECT_EQ(key.find_first_not_of("0123456789"), std::string::npos) << key;
#endif
}

} // namespace
} // namespace ksef
