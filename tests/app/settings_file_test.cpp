#include "app/settings_file.h"

#include <barrier>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/config.h"
#include "core/app.h"
#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"
#include "registers/durable_file.h"
#include "text/cp1250.h"
#include "text/file_lock.h"
#include "text/paths.h"

namespace ksef {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::TestApp;

const std::string S(1, kSep);

// What a start on a computer reads back for a company: the download folder
// and the filing layout.
struct Seen {
    std::string folder;
    int layout = 0;
    bool operator==(const Seen&) const = default;
};

Seen readBack(const TempDir& dir, const std::string& machineKey, const std::string& nip) {
    TestApp t;
    t.app.config.ProgramFolder = dir.str();
    t.app.config.CompanyNip = nip;
    ReadSettings(t.app, machineKey, machineKey);
    return {t.app.form.E1.caption, t.app.form.CB.itemIndex};
}

std::string text(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Rewritten in place (a folder that lets the user write KSeF.INI alone), a
// crash between any two steps leaves what a start reads as the old settings
// or the new ones, for this computer and company and for the others: never
// the new lines followed by the old file's tail, whose lines of this
// computer or company would win, being later.
TEST(SettingsInPlace, EveryStateACrashLeavesReadsAsTheOldOrTheNewSettings) {
    const std::string a = "500105216000", b = "255465615360";
    const std::string nipA = "3330007771", nipB = "5261040828";
    // As B's save left it: A's lines behind B's.
    const std::vector<std::string> oldLines = {
        "", "  " + b + "  F:" + S + "B" + S, "  " + nipB + "  2",
        "  " + a + "  E:" + S + "Bardzo" + S + "dluga" + S + "sciezka" + S, "  " + nipA + "  4"};
    const Seen oldA{"E:" + S + "Bardzo" + S + "dluga" + S + "sciezka" + S, 4};
    const Seen sameB{"F:" + S + "B" + S, 2};
    for (const std::string& newFolder :
         {"D:" + S, "D:" + S + "Pobrane" + S, "D:" + S + std::string(40, 'p') + S}) {
        const std::vector<std::string> newLines = SettingsLines(oldLines, a, newFolder, nipA, 1);
        const Seen newA{newFolder, 1};
        // The crash comes before the step asked for the n-th time (the write,
        // the sync, the cut, the sync), or never.
        for (int crashAt : {0, 1, 2, 3, 99}) {
            SCOPED_TRACE(newFolder + ", crash before step " + std::to_string(crashAt));
            TempDir dir;
            dir.write("KSeF.INI", text(oldLines));
            int asked = 0;
            std::error_code error;
            const bool done = rewriteTextInPlace(dir.path() / "KSeF.INI", text(newLines), error,
                                                 [&](DurableStep) { return asked++ < crashAt; });
            const Seen seenA = readBack(dir, a, nipA);
            EXPECT_TRUE(seenA == oldA || seenA == newA) << seenA.folder << " " << seenA.layout;
            EXPECT_EQ(readBack(dir, b, nipB), sameB);
            if (crashAt == 99) {
                EXPECT_TRUE(done) << failureReason(error);
                EXPECT_EQ(dir.read("KSeF.INI"), text(newLines));
            }
        }
    }
}

// Two windows, two companies on one computer, confirm their settings at the
// same moment, round after round: every save is said done, and each
// company's line is in the file with what its window saved last.
TEST(SettingsFile, TwoWindowsSavingAtOnceKeepEachOthersLines) {
    TempDir dir;
    const fs::path ini = dir.path() / "KSeF.INI";
    const std::string key = "500105216000";
    const std::string nips[2] = {"3330007771", "5261040828"};
    constexpr int kRounds = 60;
    std::barrier together(2);
    std::vector<std::string> failures[2];
    auto window = [&](int w) {
        for (int round = 0; round < kRounds; ++round) {
            together.arrive_and_wait();
            const SettingsSave saved =
                WriteSettingsFile(ini, key, "D:" + S + nips[w] + S, nips[w], (round + w) % 5);
            if (!saved.ok) failures[w].push_back(std::to_string(round) + ": " + saved.reason);
            together.arrive_and_wait(); // the first window checks the file meanwhile
        }
    };
    std::thread second([&] { window(1); });
    std::vector<std::string> lost;
    for (int round = 0; round < kRounds; ++round) {
        together.arrive_and_wait();
        const SettingsSave saved =
            WriteSettingsFile(ini, key, "D:" + S + nips[0] + S, nips[0], round % 5);
        if (!saved.ok) failures[0].push_back(std::to_string(round) + ": " + saved.reason);
        together.arrive_and_wait(); // both have saved
        for (int w = 0; w < 2; ++w)
            if (readBack(dir, key, nips[w]).layout != (round + w) % 5)
                lost.push_back("round " + std::to_string(round) + ", window " + std::to_string(w));
    }
    second.join();
    EXPECT_TRUE(lost.empty()) << lost.size() << " saves lost, first " << lost.front();
    EXPECT_TRUE(failures[0].empty()) << failures[0].front();
    EXPECT_TRUE(failures[1].empty()) << failures[1].front();
    EXPECT_FALSE(fs::exists(dir.path() / "KSeF.INIx"));
    const Seen seen = readBack(dir, key, nips[0]);
    EXPECT_TRUE(seen.folder == "D:" + S + nips[0] + S || seen.folder == "D:" + S + nips[1] + S);
}

// A save that finds another window's save running waits for it; one that
// outwaits it says so and leaves the file as it was.
TEST(SettingsFile, ASaveKeptWaitingByAnotherWindowSaysSo) {
    TempDir dir;
    const fs::path ini = dir.path() / "KSeF.INI";
    const std::string old = "\r\n  111111111  E:" + S + "\r\n";
    dir.write("KSeF.INI", old);
    {
        FileLock another = FileLock::take(SettingsLockPath(ini), FileLock::Mode::Exclusive,
                                          std::chrono::milliseconds(0));
        ASSERT_TRUE(another.held());
        const SettingsSave saved = WriteSettingsFile(ini, "500105216000", "D:" + S, "3330007771", 1,
                                                     {}, std::chrono::milliseconds(20));
        EXPECT_FALSE(saved.ok);
        EXPECT_EQ(saved.reason, pl("plik ustawień zapisuje teraz inne okno programu"));
        EXPECT_EQ(dir.read("KSeF.INI"), old);
        EXPECT_FALSE(fs::exists(dir.path() / "KSeF.INIx"));
    }
    EXPECT_TRUE(WriteSettingsFile(ini, "500105216000", "D:" + S, "3330007771", 1).ok)
        << "saved once the other window is done";
}

} // namespace
} // namespace ksef
