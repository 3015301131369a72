/*
 * Checks BackupFile, which moves a file to its .BAK name, and the probes FileMissing and
 * FileSizeOf, each test in a fresh temporary folder. An old backup strictly larger than the file
 * that replaces it is first moved to the first free numbered name from .B00 to .B99; a smaller or
 * equal one is dropped. When no numbered name is free the call fails and leaves both files in
 * place, and a .BAK that cannot be erased is passed over for .BAL and the names after it.
 */
#include "registers/backups.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/temp_dir.h"

namespace ksef {
namespace {

namespace fs = std::filesystem;

// Fixture helpers: file reads a name inside the temporary folder, and has tells whether anything,
// file or folder, exists there.
struct Backups : ::testing::Test {
    test::TempDir dir;

    std::string file(const std::string& name) const { return dir.read(name); }
    bool has(const std::string& name) const { return fs::exists(dir.path() / name); }
};

TEST_F(Backups, BackupFileMovesTheFileAsideAndKeepsLargerBackups) {
    // dir.str() ends with a separator, so plain concatenation gives a path inside the folder.
    const std::string path = dir.str() + "doc.pdf";
    EXPECT_TRUE(BackupFile(path)) << "nothing to move";
    EXPECT_FALSE(has("doc.BAK"));

    dir.write("doc.pdf", "0123456789");
    dir.write("doc.BAK", std::string(20, 'b'));
    dir.write("doc.B00", "taken");
    // The 20-byte old backup is larger than the 10-byte file, so it is kept; .B00 is already
    // taken, so it lands in .B01 and .B00 keeps its bytes.
    EXPECT_TRUE(BackupFile(path));
    EXPECT_FALSE(has("doc.pdf"));
    EXPECT_EQ(file("doc.BAK"), "0123456789");
    EXPECT_EQ(file("doc.B01"), std::string(20, 'b'));
    EXPECT_EQ(file("doc.B00"), "taken");

    // A smaller old backup is replaced.
    dir.write("doc.pdf", "0123456789ABCDEF");
    // 16 bytes against the 10-byte backup: the old one is erased rather than numbered, so no .B02
    // appears.
    EXPECT_TRUE(BackupFile(path));
    EXPECT_EQ(file("doc.BAK"), "0123456789ABCDEF");
    EXPECT_FALSE(has("doc.B02"));

    // A name without an extension, in a folder with a dot.
    fs::create_directories(dir.path() / "a.b");
    dir.write("a.b/plain", "x");
    // The dot in the folder name a.b is not taken for an extension, so .BAK is appended to the
    // whole name plain.
    EXPECT_TRUE(BackupFile(dir.str() + test::native("a.b/plain")));
    EXPECT_EQ(file("a.b/plain.BAK"), "x");
}

// Only an old backup strictly larger than the file that replaces it is kept
// under a numbered name; an absent file counts as the smallest of all.
TEST_F(Backups, BackupFileKeepsTheOldBackupOnlyWhenItIsLarger) {
    struct Case {
        const char* what;
        std::string file, oldBackup;
        bool numbered;
    } cases[] = {
        {"equal sizes", "new bytes!", "old bytes!", false},
        {"a smaller old backup", "new bytes!", "old", false},
        {"a larger old backup", "new", "old bytes!", true},
        {"no file, an old backup", "", "old", true},
    };
    for (const Case& c : cases) {
        test::TempDir here;
        if (!c.file.empty()) here.write("doc.pdf", c.file);
        here.write("doc.BAK", c.oldBackup);
        EXPECT_TRUE(BackupFile(here.str() + "doc.pdf")) << c.what;
        EXPECT_FALSE(fs::exists(here.path() / "doc.pdf")) << c.what;
        EXPECT_EQ(fs::exists(here.path() / "doc.B00"), c.numbered) << c.what;
        if (c.numbered) {
            EXPECT_EQ(here.read("doc.B00"), c.oldBackup) << c.what;
        }
        if (!c.file.empty()) {
            EXPECT_EQ(here.read("doc.BAK"), c.file) << c.what;
        }
    }
}

TEST_F(Backups, BackupFileKeepsEverythingWhenNoNumberedNameIsFree) {
    // Every numbered name from B00 to B99 is taken, so the larger old backup has nowhere to go.
    for (int n = 0; n <= 99; ++n)
        dir.write("doc.B" + std::string(n < 10 ? "0" : "") + std::to_string(n), "n");
    dir.write("doc.pdf", "short");
    dir.write("doc.BAK", "a longer old backup");
    EXPECT_FALSE(BackupFile(dir.str() + "doc.pdf"));
    EXPECT_EQ(file("doc.pdf"), "short");
    EXPECT_EQ(file("doc.BAK"), "a longer old backup");
}

TEST_F(Backups, BackupFilePassesOverABackupThatCannotBeErased) {
    // A folder in the backup's place cannot be erased like a file.
    fs::create_directories(dir.path() / "doc.BAK" / "inside");
    dir.write("doc.pdf", "new");
    // The folder in the .BAK place is skipped, and the file moves to .BAL.
    EXPECT_TRUE(BackupFile(dir.str() + "doc.pdf"));
    EXPECT_EQ(file("doc.BAL"), "new");
    fs::remove(dir.path() / "doc.BAL");
    for (const char* name : {"doc.BAL", "doc.BAM", "doc.BAN", "doc.BAO"})
        fs::create_directories(dir.path() / name / "inside");
    dir.write("doc.pdf", "again");
    // With .BAK and .BAL to .BAO all folders, the call fails and the file stays where it was.
    EXPECT_FALSE(BackupFile(dir.str() + "doc.pdf"));
    EXPECT_EQ(file("doc.pdf"), "again");
}

TEST_F(Backups, FileMissingAndFileSizeOf) {
    dir.write("a.txt", "12345");
    dir.write(".hidden", "1");
    fs::create_directories(dir.path() / "folder");
    EXPECT_FALSE(FileMissing(dir.str() + "a.txt"));
    EXPECT_TRUE(FileMissing(dir.str() + "b.txt"));
    // FileMissing counts a folder and a name starting with a dot as missing, yet FileSizeOf gives
    // 1 for the dot-file and -1 for a folder or an absent name.
    EXPECT_TRUE(FileMissing(dir.str() + "folder"));
    EXPECT_TRUE(FileMissing(dir.str() + ".hidden"));
    EXPECT_EQ(FileSizeOf(dir.str() + "a.txt"), 5);
    EXPECT_EQ(FileSizeOf(dir.str() + ".hidden"), 1);
    EXPECT_EQ(FileSizeOf(dir.str() + "b.txt"), -1);
    EXPECT_EQ(FileSizeOf(dir.str() + "folder"), -1);
}

} // namespace
} // namespace ksef
