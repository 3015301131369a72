/*
 * Checks the two clipboard writers against the fake clipboard. CopyToClipboard puts a text there
 * and reports it in the history. LoadOldText copies OLD.pas from the current folder with every
 * line end made CR LF. Both leave the clipboard closed and change nothing when another program
 * holds it.
 */
#include "core/clipboard_ops.h"

#include <gtest/gtest.h>

#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"

namespace ksef {
namespace {

using test::TempDir;
using test::TestApp;

TEST(CopyToClipboard, ReplacesTheTextAndReportsIt) {
    TestApp t;
    CopyToClipboard(t.app, "1234567890");
    EXPECT_EQ(t.clipboard.content, "1234567890");
    EXPECT_FALSE(t.clipboard.isOpen) << "released after use";
    EXPECT_EQ(t.history(), (std::vector<std::string>{"", "Zapisany do schowka", "   1234567890"}));
}

TEST(CopyToClipboard, EmptyTextEmptiesSilently) {
    TestApp t;
    t.clipboard.content = "table";
    CopyToClipboard(t.app, "");
    EXPECT_EQ(t.clipboard.content, "");
    // An empty text still counts as one write, because it clears what was there, yet no notice is
    // shown.
    EXPECT_EQ(t.clipboard.writes, 1);
    EXPECT_TRUE(t.history().empty());
}

TEST(CopyToClipboard, CutsTo250Characters) {
    TestApp t;
    CopyToClipboard(t.app, std::string(300, 'a'));
    EXPECT_EQ(t.clipboard.content, std::string(250, 'a'));
    // The history line is the three-space indent plus the text, cut as a whole to 250, which
    // leaves 247 letters.
    EXPECT_EQ(t.history().back(), "   " + std::string(247, 'a')) << "the line is cut at 250 too";
}

TEST(CopyToClipboard, BusyClipboardIsLeftAloneSilently) {
    TestApp t;
    t.clipboard.heldByOther = true;
    t.clipboard.content = "theirs";
    CopyToClipboard(t.app, "1234567890");
    EXPECT_EQ(t.clipboard.content, "theirs");
    EXPECT_EQ(t.clipboard.writes, 0);
    EXPECT_TRUE(t.history().empty());
}

TEST(LoadOldText, GivesCrLfRowsWhateverTheLineEnds) {
    struct Case {
        const char* name;
        std::string file;
        std::string clipboard;
    } cases[] = {
        {"CR LF", "A\r\nB\r\n", "A\r\nB\r\n"},
        {"LF", "A\nB\n", "A\r\nB\r\n"},
        {"no last line end", "A\r\nB", "A\r\nB\r\n"},
        {"mixed", "A\nB\r\nC", "A\r\nB\r\nC\r\n"},
        {"empty line kept", "A\r\n\r\nB\r\n", "A\r\n\r\nB\r\n"},
        {"CR CR LF of a double conversion", "A\r\r\nB\r\r\n", "A\r\nB\r\n"},
        {"tabs and CP1250", "Identyfikator\tNazwa \xB3\r\n", "Identyfikator\tNazwa \xB3\r\n"},
    };
    // Each case gets its own folder, entered so that LoadOldText finds OLD.pas by its bare name;
    // the TempDir puts the previous current folder back when it is destroyed.
    for (const Case& c : cases) {
        TempDir dir;
        dir.enter();
        dir.write("OLD.pas", c.file);
        TestApp t;
        LoadOldText(t.app);
        EXPECT_EQ(t.clipboard.content, c.clipboard) << c.name;
        // A CR CR LF pair must not leave a stray CR behind, whichever case produced it.
        EXPECT_EQ(t.clipboard.content.find("\r\r"), std::string::npos) << c.name;
        EXPECT_TRUE(t.history().empty()) << c.name;
        EXPECT_FALSE(t.clipboard.isOpen);
    }
}

TEST(LoadOldText, SampleTableKeepsItsRows) {
    TempDir dir;
    dir.enter();
    std::ifstream in(std::string(KSEF_SAMPLES_DIR) + "/purchases-table.txt", std::ios::binary);
    std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dir.write("OLD.pas", table);
    TestApp t;
    LoadOldText(t.app);
    // The sample table must come back byte for byte, so none of its rows is lost or altered by the
    // conversion.
    EXPECT_EQ(t.clipboard.content, table);
}

TEST(LoadOldText, MissingFileOrBusyClipboardDoNothing) {
    TempDir dir;
    dir.enter();
    TestApp t;
    t.clipboard.content = "before";
    LoadOldText(t.app);
    EXPECT_EQ(t.clipboard.content, "before");
    EXPECT_EQ(t.clipboard.writes, 0);

    // Now the file exists, but the clipboard cannot be opened, so the earlier text stays and
    // nothing is reported.
    dir.write("OLD.pas", "A\r\n");
    t.clipboard.heldByOther = true;
    LoadOldText(t.app);
    EXPECT_EQ(t.clipboard.content, "before");
    EXPECT_TRUE(t.history().empty());
}

} // namespace
} // namespace ksef
