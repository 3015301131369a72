#include "app/system_folder_watch.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "fakes/temp_dir.h"

namespace ksef {
namespace {

namespace fs = std::filesystem;

// The system answers at once on Linux; Windows (and Wine's server) may answer
// a moment later. Waits for the answer itself, and fails when none comes.
bool saysChanged(SystemFolderWatch& watch) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!watch.changed()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Names made, renamed and removed in the folder are told, once each time;
// a folder that goes away ends the watch, and a new one is watched again.
TEST(SystemFolderWatch, TellsOfNamesMadeRenamedAndRemoved) {
    test::TempDir dir;
    const fs::path folder = dir.path() / "Pobrane";
    fs::create_directories(folder);
    SystemFolderWatch watch;
    ASSERT_TRUE(watch.watch(folder));
    EXPECT_FALSE(watch.changed()) << "nothing happened yet";
    EXPECT_TRUE(watch.watch(folder)) << "asked again for the same folder";

    std::ofstream(folder / "a.pdf.part") << "%PDF-";
    EXPECT_TRUE(saysChanged(watch));
    fs::rename(folder / "a.pdf.part", folder / "a.pdf");
    EXPECT_TRUE(saysChanged(watch));
    fs::remove(folder / "a.pdf");
    EXPECT_TRUE(saysChanged(watch));
    // Nothing new: quiet. (A file written in place changes no name.)
    std::ofstream(dir.path() / "elsewhere.pdf") << "x";
    std::ofstream(dir.path() / "inner.txt") << "x";
    EXPECT_FALSE(watch.changed());

#ifndef _WIN32
    // (Windows keeps a folder that a program holds open until it lets go.)
    fs::remove_all(folder);
    EXPECT_TRUE(saysChanged(watch));
    fs::create_directories(folder);
    ASSERT_TRUE(watch.watch(folder));
    std::ofstream(folder / "b.pdf") << "%PDF-";
    EXPECT_TRUE(saysChanged(watch));
#endif

    const fs::path other = dir.path() / "Inne";
    fs::create_directories(other);
    ASSERT_TRUE(watch.watch(other));
    std::ofstream(other / "c.pdf") << "%PDF-";
    EXPECT_TRUE(saysChanged(watch));
    EXPECT_FALSE(watch.watch(dir.path() / "absent"));
    EXPECT_TRUE(watch.changed()) << "without a watch, anything may have changed";
}

// A document moved in from another folder (the user's own move, a download
// manager's) or moved out to one is a name made or removed here: it is told
// at once, not left to the housekeeping's full read every few seconds.
TEST(SystemFolderWatch, TellsOfNamesMovedInFromAndOutToAnotherFolder) {
    test::TempDir dir;
    const fs::path folder = dir.path() / "Pobrane";
    const fs::path other = dir.path() / "Inne";
    fs::create_directories(folder);
    fs::create_directories(other);
    std::ofstream(other / "a.pdf") << "%PDF-";
    SystemFolderWatch watch;
    ASSERT_TRUE(watch.watch(folder));
    ASSERT_FALSE(watch.changed());
    fs::rename(other / "a.pdf", folder / "a.pdf");
    EXPECT_TRUE(saysChanged(watch)) << "moved in";
    fs::rename(folder / "a.pdf", other / "a.pdf");
    EXPECT_TRUE(saysChanged(watch)) << "moved out";
    EXPECT_FALSE(watch.changed());
}

} // namespace
} // namespace ksef
