#include "app/company.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "app/settings_panel.h"
#include "app/sheet_handlers.h"
#include "app/shell_cycle.h"
#include "core/app.h"
#include "fakes/fake_ports.h"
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

std::string sample(const std::string& name) {
    return readFile(fs::path(KSEF_SAMPLES_DIR) / name);
}

// Every file under a folder with its bytes.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).generic_string()] =
            entry.is_regular_file() ? readFile(entry.path()) : "(folder)";
    return files;
}

// An invoice PDF of a realistic size, named by its KSeF number.
std::string invoicePdf() {
    std::string pdf = "%PDF-1.7\n";
    while (pdf.size() < 40 * 1024)
        pdf += "0 0 0 RG 10 10 m 200 200 l S\n";
    return pdf + "%%EOF\n";
}

// The program started as a menu entry or a double click starts it: no
// arguments. Its folder, the current folder and the download folder hold
// what a computer holds: a settings file of another computer, a register
// left over by an older version's start without a company, a fresh download.
struct WithoutCompany : ::testing::Test {
    TempDir program, work, downloads;
    TestApp t;
    App& app = t.app;
    std::map<std::string, std::string> programBefore, workBefore, downloadsBefore;

    void SetUp() override {
        work.enter();
        work.write("-S.OKS", sample("register-z.oks"));
        downloads.write("3330007771-20261201-0123456789AB-01.pdf", invoicePdf());
        t.clipboard.setText(sample("purchases-table.txt"));
        t.clipboard.writes = 0;
        programBefore = contents(program.path());
        workBefore = contents(work.path());
        downloadsBefore = contents(downloads.path());
        FCreate(app, StartEnvironment{program.str() + "KSeF", {}});
        app.form.L1.caption = downloads.str();
    }
    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            TiTimer(app);
            t.clock.time += std::chrono::seconds(20);
        }
    }
    void expectNothingTouched() {
        EXPECT_EQ(contents(program.path()), programBefore) << "the program folder";
        EXPECT_EQ(contents(work.path()), workBefore) << "the current folder";
        EXPECT_EQ(contents(downloads.path()), downloadsBefore) << "the download folder";
        EXPECT_EQ(t.clipboard.content, sample("purchases-table.txt")) << "the copied table stays";
        EXPECT_EQ(t.clipboard.writes, 0);
        EXPECT_EQ(app.reg.Entries.size(), 0u);
    }
};

TEST_F(WithoutCompany, TouchesNoFileAndSaysHowTheProgramIsStarted) {
    run(5);
    expectNothingTouched();
    const auto h = t.history();
    ASSERT_GE(h.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(h.end() - 4, h.end()),
              (std::vector<std::string>{pl("Uruchomiono bez firmy: KSeF nie zapisuje"),
                                        pl("rejestrów ani ustawień i nie przenosi"),
                                        pl("pobranych faktur."),
                                        pl("Uruchom KSeF z programu ORV, dla firmy.")}));
    EXPECT_EQ(app.form.Psta.caption, h.back()) << "the status line keeps it";
    EXPECT_EQ(app.form.caption, "     Import danych KSeF     wersja 3.5     4     ");
}

TEST_F(WithoutCompany, ChoosingAnotherRegisterReadsNoRegister) {
    run(2);
    app.form.CBrej.itemIndex = app.form.CBrej.indexOf(" 2612S ");
    rejChan(app);
    usuKlik(app);
    run(2);
    expectNothingTouched();
    EXPECT_EQ(app.shell.RegisterCode, "2612S");
}

TEST_F(WithoutCompany, TheSettingsEditorStaysClosed) {
    run(2);
    przKlik(app);
    EXPECT_FALSE(app.form.BBpot.visible);
    EXPECT_EQ(app.form.Psta.caption, pl("Bez firmy nie zmieniam ustawień."));
    app.form.CB.itemIndex = 2;
    potKlik(app);
    run(1);
    expectNothingTouched();
}

TEST(WithCompany, TheHistoryAndTheCaptionSayNothingOfIt) {
    TestApp t;
    TempDir dir;
    dir.enter();
    FCreate(t.app, StartEnvironment{dir.str() + "KSeF",
                                    {"ORV", dir.str() + "26" + kSep + "KSeF", "2611", "3330007771",
                                     "Firma Demo Sp. z o.o."}});
    TiTimer(t.app);
    TiTimer(t.app);
    EXPECT_TRUE(HasCompany(t.app));
    for (const std::string& line : t.history())
        EXPECT_EQ(line.find("bez firmy"), std::string::npos) << line;
    EXPECT_EQ(t.app.form.caption, "     Import danych KSeF     wersja 3.5     1     ");
}

// A start for a company reads KSeF.INI but never makes it: the program's
// folder stays as it was, and nothing is left behind when the program goes.
TEST(WithCompany, AStartMakesNoFileBesideTheProgram) {
    TestApp t;
    TempDir program, data;
    data.enter();
    fs::create_directory(data.path() / "26");
    FCreate(t.app, StartEnvironment{program.str() + "KSeF",
                                    {"ORV", data.str() + "26" + kSep + "KSeF", "2611", "3330007771",
                                     "Firma Demo Sp. z o.o."}});
    for (int i = 0; i < 4; ++i) {
        TiTimer(t.app);
        t.clock.time += std::chrono::seconds(1);
    }
    EXPECT_TRUE(HasCompany(t.app));
    EXPECT_TRUE(fs::is_empty(program.path()));
}

} // namespace
} // namespace ksef
