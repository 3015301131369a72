/*
 * Exercises OwnedFile, a temporary file that is created only under a name no other file has, then
 * written, synced, read back from its end, and either renamed into place or discarded. It also
 * exercises removeIfAbandoned, which deletes a leftover temporary file only when no live owner
 * holds it. The tests check three things: creation never opens an existing file, an owner that
 * ends unfinished takes its file with it while a renamed file stays, and a write failure on a full
 * disk persists so later writes and sync fail too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "fakes/small_disk.h"
#include "fakes/temp_dir.h"
#include "registers/durable_file.h"
#include "text/paths.h"

namespace ksef {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(OwnedFile, TakesOnlyANameNobodyHas) {
    TempDir dir;
    dir.write("taken.tmp", "someone's");
    OwnedFile file;
    std::error_code error;
    // create fails with file_exists instead of opening the other file, and the unchanged content
    // shows the file was not truncated.
    EXPECT_FALSE(file.create(dir.str() + "taken.tmp", error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(dir.read("taken.tmp"), "someone's");

    ASSERT_TRUE(file.create(dir.str() + "mine.tmp", error));
    OwnedFile second;
    EXPECT_FALSE(second.create(dir.str() + "mine.tmp", error));
    EXPECT_EQ(error, std::errc::file_exists);
}

// A file held by a running program stays; one whose program is gone, or that
// nobody holds, goes; a finished file keeps its new name.
TEST(OwnedFile, OnlyFilesNobodyHoldsAreAbandoned) {
    TempDir dir;
    const std::string held = dir.str() + "held.tmp";
    {
        OwnedFile file;
        std::error_code error;
        ASSERT_TRUE(file.create(held, error));
        ASSERT_TRUE(file.write("%PDF", 4));
        // While this owner still holds the file, removeIfAbandoned keeps it and reports false.
        EXPECT_FALSE(removeIfAbandoned(held));
        EXPECT_TRUE(fs::exists(toFsPath(held)));
        ASSERT_TRUE(file.sync());
        // tail(n) gives the last n bytes and is limited by the file's size: asking 100 of the 4
        // bytes written returns all 4.
        EXPECT_EQ(file.tail(2), "DF");
        EXPECT_EQ(file.tail(100), "%PDF");
        ASSERT_TRUE(file.renameTo(dir.str() + "done.PDF"));
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(dir.read("done.PDF"), "%PDF") << "kept after the owner ends";
    EXPECT_FALSE(fs::exists(toFsPath(held)));

    dir.write("left.tmp", "x");
    // This file was written by TempDir, not by an OwnedFile, so nobody holds it and it is removed;
    // a name that does not exist reports false.
    EXPECT_TRUE(removeIfAbandoned(dir.str() + "left.tmp"));
    EXPECT_FALSE(fs::exists(dir.path() / "left.tmp"));
    EXPECT_FALSE(removeIfAbandoned(dir.str() + "never.tmp"));

    // An owner that ends without finishing takes its file along.
    {
        OwnedFile file;
        std::error_code error;
        ASSERT_TRUE(file.create(held, error));
    }
    EXPECT_FALSE(fs::exists(toFsPath(held)));
}

TEST(OwnedFile, FullDiskFailsTheWriteAndSaysWhy) {
#ifdef _WIN32
    GTEST_SKIP() << "a small tmpfs is mounted on Linux only";
#endif
    TempDir dir;
    test::SmallDisk disk(dir.path() / "small", "size=64k");
    if (!disk.ok()) GTEST_SKIP() << "mounting a small file system is not allowed here";
    OwnedFile file;
    std::error_code error;
    ASSERT_TRUE(file.create(fromFsPath(disk.path() / "big.tmp"), error));
    // Eight blocks of 16 KiB make 128 KiB, twice the 64k mount, so one write must fail before the
    // loop ends.
    const std::string block(16 * 1024, 'x');
    bool written = true;
    for (int i = 0; i < 8 && written; ++i)
        written = file.write(block.data(), block.size());
    EXPECT_FALSE(written);
    EXPECT_EQ(file.error(), std::errc::no_space_on_device);
    EXPECT_FALSE(file.write("more", 4)) << "failed for good";
    EXPECT_FALSE(file.sync());
    file.discard();
    EXPECT_FALSE(fs::exists(disk.path() / "big.tmp"));
}

} // namespace
} // namespace ksef
