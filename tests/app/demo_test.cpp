#include "app/demo.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "app/company.h"
#include "app/settings_panel.h"
#include "app/shell_cycle.h"
#include "core/app.h"
#include "fakes/fake_ports.h"
#include "fakes/small_disk.h"
#include "fakes/temp_dir.h"
#include "text/cp1250.h"
#include "text/paths.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace ksef {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::TestApp;

const std::string S(1, kSep);

std::string demoTable() {
    return readFile(fs::path(KSEF_SAMPLES_DIR) / "../../demo/OLD.pas");
}

// Every file under a folder with its bytes, links as their targets.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).generic_string();
        else
            files[name] = entry.is_regular_file() ? readFile(entry.path()) : "(folder)";
    }
    return files;
}

// An invoice PDF of a realistic size.
std::string invoicePdf(char fill) {
    return "%PDF-1.7\n" + std::string(60 * 1024, fill) + "\n%%EOF\n";
}

void run(TestApp& t, int ticks) {
    for (int i = 0; i < ticks; ++i) {
        TiTimer(t.app);
        t.clock.time += std::chrono::seconds(1);
    }
}

bool said(const TestApp& t, const std::string& line) {
    const auto h = t.history();
    return std::find(h.begin(), h.end(), line) != h.end();
}

// The demo of the menu entries, in a temporary folder of the test's own.
struct Demo : ::testing::Test {
    TempDir temporary;
    TempDir program; // the program's folder, which is also where it was started
    fs::path folder = temporary.path() / "ksef-demo";
    StartEnvironment environment{"", {std::string(kDemoArgument)}};
    void SetUp() override {
        program.enter();
        environment.executablePath = program.str() + "KSeF";
    }
    // The demo prepared in the temporary folder and started, past its first ticks.
    void start(TestApp& t, const fs::path& temporaryFolder, int ticks) {
        PrepareDemo(environment, temporaryFolder);
        ASSERT_EQ(environment.demoFailure, "");
        FCreate(t.app, environment);
        run(t, ticks);
    }
    // The demo's entry as the demo's own filing folder holds it: layout 1, its month.
    fs::path filedInvoice() const {
        std::string name(DemoInvoiceName());
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
        return folder / "26" / "KSeF" / "12" / name;
    }
};

TEST_F(Demo, OnlyTheDemoArgumentAloneStartsIt) {
    EXPECT_TRUE(IsDemoStart(environment));
    EXPECT_FALSE(IsDemoStart(StartEnvironment{"", {}}));
    EXPECT_FALSE(IsDemoStart(StartEnvironment{"", {"--demo", "x"}}));
    EXPECT_FALSE(IsDemoStart(StartEnvironment{"", {"ORV", "--demo"}}));
}

TEST_F(Demo, IsMadeAfreshAndStartedAsTheDemoCompany) {
    fs::create_directories(folder / "26");
    std::ofstream(folder / "26" / "KSeF-Z.OKS", std::ios::binary) << "an earlier run's register";
    PrepareDemo(environment, temporary.path());
    ASSERT_EQ(environment.demoFailure, "");
    EXPECT_TRUE(environment.demo);
    EXPECT_EQ(environment.demoFolder, folder);
    const std::string prefix = fromFsPath(folder) + S + "26" + S + "KSeF";
    EXPECT_EQ(environment.arguments, (std::vector<std::string>{"ORV", prefix, "2611", "3330007771",
                                                               "Firma Demo Sp. z o.o."}));
    EXPECT_EQ(contents(folder),
              (std::map<std::string, std::string>{
                  {"26", "(folder)"}, {"OLD.pas", demoTable()}, {"Pobrane", "(folder)"}}));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), folder)) << "OLD.pas is read from there";
#ifndef _WIN32
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
#endif

    TestApp t;
    FCreate(t.app, environment);
    EXPECT_EQ(t.clipboard.content, demoTable());
    EXPECT_EQ(t.app.config.IniPath, folder / "KSeF.INI") << "the demo's own settings";
    EXPECT_EQ(t.app.form.L1.caption, fromFsPath(folder / "Pobrane") + S) << "its own downloads";
    run(t, 2);
    EXPECT_EQ(t.app.form.caption, pl("     Import danych KSeF  –  DEMO     wersja 3.5     1     "));
    EXPECT_TRUE(said(t, "   " + fromFsPath(folder)));
    EXPECT_TRUE(fs::exists(folder / "26" / "KSeF-Z.OKS")) << "the table is imported";
}

// Nothing outside the demo's folder is read as a setting, listed, moved,
// archived or made: not the program's folder, not the user's downloads, an
// old invoice waiting there nor one downloaded while the demo runs. The demo
// shows the filing with an invoice of its own that arrives in its own
// download folder.
TEST_F(Demo, KeepsToItsOwnFolder) {
    TempDir home;
    const fs::path downloads = home.path() / "Downloads";
    fs::create_directories(downloads);
    const std::string older = "5261040828-20261105-0123456789AB-01.pdf";
    std::ofstream(downloads / older, std::ios::binary) << invoicePdf('o');
    fs::last_write_time(downloads / older,
                        fs::file_time_type::clock::now() - std::chrono::hours(48));
    program.write("KSeF", "the program");
#ifndef _WIN32
    // Where the user's default download folder would be found.
    const char* oldHome = std::getenv("HOME");
    const std::string keptHome = oldHome ? oldHome : "";
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1);
#endif
    const auto programBefore = contents(program.path());
    const auto homeBefore = contents(home.path());

    TestApp t;
    ASSERT_NO_FATAL_FAILURE(start(t, temporary.path(), 4));
    const std::string fresh = "5261040828-20261106-0123456789AB-02.pdf";
    std::ofstream(downloads / fresh, std::ios::binary) << invoicePdf('f');
    auto homeWithDownload = homeBefore;
    homeWithDownload["Downloads/" + fresh] = invoicePdf('f');
    run(t, 12);
#ifndef _WIN32
    if (oldHome)
        setenv("HOME", keptHome.c_str(), 1);
    else
        unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
#endif

    EXPECT_EQ(contents(program.path()), programBefore) << "the program's folder";
    EXPECT_EQ(contents(home.path()), homeWithDownload) << "the user's downloads";
    EXPECT_EQ(readFile(filedInvoice()), std::string(DemoInvoice())) << "the demo's own, filed";
    EXPECT_TRUE(fs::is_empty(folder / "Pobrane"));
    EXPECT_TRUE(said(t, pl("Pokaz: pobrano fakturę do folderu pobranych:")));
    EXPECT_TRUE(
        said(t, pl("Widzę i przenoszę do ") + fromFsPath(filedInvoice().parent_path()) + S));
    EXPECT_EQ(t.app.form.L2.caption, fromFsPath(filedInvoice().filename()));
}

// The demo's settings are its own: saved in its folder, never beside the
// program; a download folder outside the demo's folder is refused.
TEST_F(Demo, SavesItsSettingsInItsOwnFolder) {
    TestApp t;
    ASSERT_NO_FATAL_FAILURE(start(t, temporary.path(), 3));
    FormModel& f = t.app.form;
    struct Case {
        std::string folder;
        bool refused;
    } cases[] = {
        {program.str(), true},
        {fromFsPath(temporary.path()) + S, true},
        {fromFsPath(folder / "Pobrane") + S + ".." + S + ".." + S, true},
        {fromFsPath(folder / "Inne") + S, false},
        {"Pobrane" + S, false}, // the demo runs in its folder
    };
    for (const Case& c : cases) {
        przKlik(t.app);
        f.E1.caption = c.folder;
        f.CB.itemIndex = 3;
        potKlik(t.app);
        if (c.refused) {
            EXPECT_EQ(f.Psta.caption, pl("Nie zapisano ustawień: w pokazie folder pobranych musi "
                                         "leżeć w folderze pokazu"))
                << c.folder;
            endKlik(t.app);
        } else {
            EXPECT_EQ(f.Psta.caption,
                      pl("Zapisano ustawienia w ") + fromFsPath(folder / "KSeF.INI"));
            EXPECT_NE(readFile(folder / "KSeF.INI").find("  " + c.folder + "\r\n"),
                      std::string::npos);
        }
    }
    EXPECT_TRUE(fs::is_empty(program.path())) << "no KSeF.INI beside the program";
}

// A temporary folder whose name CP1250 cannot hold (the profile of a Windows
// user "Олена"): the demo runs in its folder and names its files from there.
TEST_F(Demo, RunsInATemporaryFolderCP1250CannotName) {
    const fs::path olena = temporary.path() / fs::path(u8"Олена") / "Temp";
    fs::create_directories(olena);
    folder = olena / "ksef-demo";
    TestApp t;
    ASSERT_NO_FATAL_FAILURE(start(t, olena, 12));
    EXPECT_EQ(environment.arguments[1], "26" + S + "KSeF");
    EXPECT_EQ(t.app.form.L1.caption, "Pobrane" + S);
    EXPECT_TRUE(fs::exists(folder / "26" / "KSeF-Z.OKS")) << "the table is imported";
    EXPECT_TRUE(fs::exists(folder / "26" / "KSeF-Z.TXT"));
    EXPECT_EQ(readFile(filedInvoice()), std::string(DemoInvoice()));
    EXPECT_TRUE(said(t, "   " + fromFsPath(folder)));

    przKlik(t.app);
    t.app.form.CB.itemIndex = 2;
    potKlik(t.app);
    EXPECT_EQ(t.app.form.Psta.caption,
              pl("Zapisano ustawienia w ") + fromFsPath(folder / "KSeF.INI"));
    EXPECT_NE(readFile(folder / "KSeF.INI").find("  3330007771  2\r\n"), std::string::npos);
    EXPECT_EQ(contents(temporary.path() / fs::path(u8"Олена")).size(), contents(olena).size() + 1)
        << "nothing under a name with \"?\"";
}

TEST_F(Demo, AFileOrALinkOfThatNameIsLeftAlone) {
    TempDir elsewhere;
    elsewhere.write("keep", "a file of the user's");
    struct Case {
        const char* what;
        std::function<bool()> make;
        std::string failure;
    } cases[] = {
        {"a file", [&] { return bool(std::ofstream(folder) << "x"); },
         pl("w folderze tymczasowym jest już plik ") + fromFsPath(folder)},
        {"a link to another folder",
         [&] {
             std::error_code refused; // Windows lets only some users make links
             fs::create_directory_symlink(elsewhere.path(), folder, refused);
             return !refused;
         },
         pl("w folderze tymczasowym jest już łącze ") + fromFsPath(folder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        if (!c.make()) continue;
        StartEnvironment e = environment;
        PrepareDemo(e, temporary.path());
        EXPECT_EQ(e.demoFailure, c.failure);
        EXPECT_TRUE(e.arguments.empty());
        EXPECT_EQ(elsewhere.read("keep"), "a file of the user's");
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder)));

        // Started without a company, saying why.
        TestApp t;
        FCreate(t.app, e);
        TiTimer(t.app);
        EXPECT_TRUE(said(t, pl("Nie przygotowano pokazu:")));
        EXPECT_TRUE(said(t, "   " + e.demoFailure));
        EXPECT_FALSE(HasCompany(t.app));
    }
    fs::remove_all(folder);
}

// In the temporary folder other users share, a ksef-demo of another user's
// is never removed, whatever it holds; the demo then does not start.
TEST_F(Demo, AnotherUsersFolderIsNeverRemoved) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows user's temporary folder is the user's own";
#else
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user here";
    fs::create_directories(folder / "26");
    std::ofstream(folder / "26" / "KSeF-Z.OKS", std::ios::binary) << "another user's register";
    const std::string owner = "'" + folder.string() + "'";
    ASSERT_EQ(std::system(("chown -R 65534:65534 " + owner).c_str()), 0);
    const auto before = contents(folder);
    PrepareDemo(environment, temporary.path());
    EXPECT_EQ(environment.demoFailure,
              pl("folder ") + fromFsPath(folder) + pl(" należy do innego użytkownika"));
    EXPECT_TRUE(environment.arguments.empty());
    EXPECT_EQ(contents(folder), before);
#endif
}

// The folder of a demo that still runs (its window holds the company) stays:
// a second demo would pull its registers away from under it.
TEST_F(Demo, AStillRunningDemosFolderStays) {
    TestApp first;
    ASSERT_NO_FATAL_FAILURE(start(first, temporary.path(), 3));
    ASSERT_TRUE(fs::exists(folder / "26" / "KSeF-Z.OKS"));
    const auto before = contents(folder);

    StartEnvironment second{environment.executablePath, {std::string(kDemoArgument)}};
    PrepareDemo(second, temporary.path());
    EXPECT_EQ(second.demoFailure, pl("pokaz jest już otwarty w innym oknie programu"));
    EXPECT_EQ(contents(folder), before);
}

// The older demo folder goes, and nothing past it: a link inside it goes as
// a link, what it points to stays; a file system mounted inside it is never
// entered, and the demo, which cannot make its folder afresh, says why.
TEST_F(Demo, AnOlderFolderGoesWithoutReachingPastIt) {
    TempDir outside;
    outside.write("keep", "a file of the user's");
    fs::create_directories(folder / "26" / "KSeF" / "12");
    std::ofstream(folder / "26" / "KSeF-Z.OKS", std::ios::binary) << "an earlier run's register";
    std::ofstream(folder / "26" / "KSeF" / "12" / "A.PDF", std::ios::binary) << invoicePdf('a');
    std::error_code refused; // Windows lets only some users make links
    fs::create_directory_symlink(outside.path(), folder / "26" / "folder-link", refused);
    if (!refused) fs::create_symlink(outside.path() / "keep", folder / "file-link", refused);
    const bool links = !refused;

    PrepareDemo(environment, temporary.path());
    EXPECT_EQ(environment.demoFailure, "");
    EXPECT_EQ(contents(folder),
              (std::map<std::string, std::string>{
                  {"26", "(folder)"}, {"OLD.pas", demoTable()}, {"Pobrane", "(folder)"}}));
    EXPECT_EQ(contents(outside.path()),
              (std::map<std::string, std::string>{{"keep", "a file of the user's"}}))
        << (links ? "" : "(without links: they may not be made here)");

#ifdef _WIN32
    GTEST_SKIP() << "Windows cannot mount a file system on a folder here";
#else
    // A file system mounted inside, of another device or bound from this one.
    struct Mount {
        const char* what;
        std::function<bool(const fs::path&)> make;
    } mounts[] = {
        {"a tmpfs",
         [](const fs::path& at) {
             return std::system(
                        ("mount -t tmpfs -o size=1m ksef-test '" + at.string() + "' 2>/dev/null")
                            .c_str()) == 0;
         }},
        {"a bind mount of a folder on the same disk",
         [&](const fs::path& at) {
             return std::system(("mount --bind '" + outside.path().string() + "' '" + at.string() +
                                 "' 2>/dev/null")
                                    .c_str()) == 0;
         }},
    };
    fs::current_path(temporary.path()); // not inside what goes
    for (const Mount& m : mounts) {
        SCOPED_TRACE(m.what);
        const fs::path point = folder / "26" / "mounted";
        fs::create_directories(point);
        std::ofstream(folder / "26" / "KSeF-Z.OKS", std::ios::binary) << "an earlier register";
        if (!m.make(point)) GTEST_SKIP() << "mounting is not allowed here";
        std::ofstream(point / "inside", std::ios::binary) << "on the mounted file system";
        const auto mounted = contents(point);

        StartEnvironment e = environment;
        PrepareDemo(e, temporary.path());
        const int unmounted = std::system(("umount '" + point.string() + "'").c_str());
        EXPECT_EQ(e.demoFailure, pl("nie można usunąć starego folderu ") + fromFsPath(folder) +
                                     pl(": w nim jest inny system plików, ") + fromFsPath(point));
        EXPECT_TRUE(e.arguments.empty());
        EXPECT_EQ(mounted.at("inside"), "on the mounted file system");
        ASSERT_EQ(unmounted, 0);
        EXPECT_TRUE(fs::exists(folder / "26")) << "the folders around it stay";
        EXPECT_EQ(outside.read("keep"), "a file of the user's");
        if (std::string(m.what).starts_with("a bind")) {
            EXPECT_EQ(outside.read("inside"), "on the mounted file system");
        }
        fs::remove_all(folder);
    }
#endif
}

} // namespace
} // namespace ksef
