/*
 * Tests OpenInvoicePdf, which looks for an invoice's PDF below the data prefix and either opens it
 * through the shell fake and puts its full path on the clipboard, or, when no regular file is
 * found or the number cannot form a path, puts the number itself on the clipboard. The fixture
 * enters a temporary folder, makes its "26" subfolder and points a relative DataPrefix of
 * "26/KSeF" at it with register code 2601Z. Each test then lays out files below the current folder
 * and checks what was opened, what the clipboard holds and what the history reports.
 */
#include "app/open_invoice.h"
#include "registers/documents.h"

#include <gtest/gtest.h>

#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"
#include "text/paths.h"

namespace ksef {
namespace {

// A number that IsSafeDocumentName accepts, used as the file stem of every document here.
constexpr const char* kNumber = "5260000000-20260115-ABCDEF000001-01";

struct OpenInvoiceTest : ::testing::Test {
    test::TempDir dir;
    test::TestApp t;
    std::string prefix;
    OpenInvoiceTest() {
        dir.enter();
        std::filesystem::create_directories(dir.path() / "26");
        // Kept relative so that the folder argument of OpenInvoicePdf is what completes it to a
        // full path.
        prefix = test::native("26/KSeF"); // relative to the current folder
        t.app.config.DataPrefix = prefix;
        t.app.shell.RegisterCode = "2601Z";
    }
    // Makes any missing parent folders, then writes a minimal "%PDF" body under the relative path.
    void file(const std::string& relative) {
        std::filesystem::create_directories((dir.path() / relative).parent_path());
        dir.write(relative, "%PDF");
    }
    // The base folder passed to OpenInvoicePdf; a relative prefix is joined to it, as the full
    // paths on the clipboard show.
    std::string folder() const { return fromFsPath(dir.path()); }
};

// Both the prefix's own folder and 01/ hold the document, and the prefix's own folder is the one
// opened. The shell gets the relative path, not the full one.
TEST_F(OpenInvoiceTest, FirstPlaceInTheFixedOrderWins) {
    file("26/KSeF/" + std::string(kNumber) + ".PDF");
    file("26/KSeF/01/" + std::string(kNumber) + ".PDF");
    OpenInvoicePdf(t.app, kNumber, "", folder());
    ASSERT_EQ(t.shell.opened.size(), 1u);
    EXPECT_EQ(t.shell.opened[0], test::native("26/KSeF/") + kNumber + ".PDF");
}

TEST_F(OpenInvoiceTest, EachFilingPlaceIsFound) {
    const std::string places[] = {"01/", "01Z/", "2601/", "2601Z/"};
    // Each place gets a fresh folder and app, so a file left from an earlier place cannot be found
    // first.
    for (const std::string& place : places) {
        test::TempDir d;
        d.enter();
        std::filesystem::create_directories(d.path() / "26/KSeF" / place);
        d.write("26/KSeF/" + place + kNumber + ".PDF", "%PDF");
        test::TestApp app;
        app.app.config.DataPrefix = test::native("26/KSeF");
        app.app.shell.RegisterCode = "2601Z";
        OpenInvoicePdf(app.app, kNumber, "", fromFsPath(d.path()));
        ASSERT_EQ(app.shell.opened.size(), 1u) << place;
        EXPECT_EQ(app.shell.opened[0], test::native("26/KSeF/" + place) + kNumber + ".PDF");
        // d.str() already ends with a separator, so the full path is a plain concatenation.
        EXPECT_EQ(app.clipboard.content,
                  d.str() + test::native("26/KSeF/" + place) + kNumber + ".PDF");
    }
}

TEST_F(OpenInvoiceTest, YearMonthFolderPutsTheFullPathOnTheClipboard) {
    file("26/KSeF/2601/" + std::string(kNumber) + ".PDF");
    OpenInvoicePdf(t.app, kNumber, "", folder());
    ASSERT_EQ(t.shell.opened.size(), 1u);
    const std::string full = dir.str() + test::native("26/KSeF/2601/") + kNumber + ".PDF";
    EXPECT_EQ(t.clipboard.content, full);
    // The history holds a blank line, the clipboard report and the full path indented by three
    // spaces.
    EXPECT_EQ(t.history(), (std::vector<std::string>{"", "Zapisany do schowka", "   " + full}));
}

TEST_F(OpenInvoiceTest, AbsolutePrefixIsNotPrefixedAgain) {
    t.app.config.DataPrefix = dir.str() + test::native("26/KSeF");
    file("26/KSeF/" + std::string(kNumber) + ".PDF");
    // The folder argument points nowhere real: an absolute prefix is used as it stands and still
    // finds the file.
    OpenInvoicePdf(t.app, kNumber, "", "/somewhere/else");
    ASSERT_EQ(t.shell.opened.size(), 1u);
    EXPECT_EQ(t.clipboard.content, dir.str() + test::native("26/KSeF/") + kNumber + ".PDF");
}

TEST_F(OpenInvoiceTest, NoDocumentPutsTheNumberOnTheClipboard) {
    // The second call asks for the "o" document, which is missing too. Yet the clipboard is
    // written once and the history holds a single report.
    OpenInvoicePdf(t.app, kNumber, "", folder());
    OpenInvoicePdf(t.app, kNumber, "o", folder());
    EXPECT_TRUE(t.shell.opened.empty());
    EXPECT_EQ(t.clipboard.content, kNumber);
    EXPECT_EQ(t.clipboard.writes, 1);
    EXPECT_EQ(t.history(),
              (std::vector<std::string>{"", "Zapisany do schowka", "   " + std::string(kNumber)}));
}

TEST_F(OpenInvoiceTest, OnlyTheSecondDocument) {
    // Only the "o" document exists; the suffix goes before ".PDF".
    file("26/KSeF/01Z/" + std::string(kNumber) + "o.PDF");
    OpenInvoicePdf(t.app, kNumber, "", folder());
    EXPECT_EQ(t.clipboard.content, kNumber);
    OpenInvoicePdf(t.app, kNumber, "o", folder());
    ASSERT_EQ(t.shell.opened.size(), 1u);
    EXPECT_EQ(t.shell.opened[0], test::native("26/KSeF/01Z/") + kNumber + "o.PDF");
    EXPECT_EQ(t.clipboard.content, dir.str() + test::native("26/KSeF/01Z/") + kNumber + "o.PDF");
}

TEST_F(OpenInvoiceTest, NumbersThatLeaveTheFolderNeverBuildAPath) {
    // A file that such a number would reach.
    file("26/secret.PDF");
    file("26/KSeF/x.PDF");
    // Parent steps, a backslash, absolute and drive forms and the empty string. Real files exist
    // above and inside the prefix, so any path that was built would be found and opened.
    const std::string numbers[] = {"../secret", "..", "01/../../secret", "a\\b", "/etc/passwd",
                                   "C:x",       ""};
    for (const std::string& number : numbers) {
        // Cleared for each number, so a failure names the number that caused it.
        t.shell.opened.clear();
        OpenInvoicePdf(t.app, number, "", folder());
        EXPECT_TRUE(t.shell.opened.empty()) << number;
        // Even a rejected number, the empty one included, is what the clipboard ends up holding.
        EXPECT_EQ(t.clipboard.content, number) << number;
        OpenInvoicePdf(t.app, number, "o", folder());
        EXPECT_TRUE(t.shell.opened.empty()) << number;
    }
    EXPECT_TRUE(IsSafeDocumentName(kNumber));
}

TEST_F(OpenInvoiceTest, AFolderNamedLikeTheDocumentIsNotOpened) {
    // A directory carrying the document's exact name must not count as the document.
    std::filesystem::create_directories(dir.path() / "26/KSeF" / (std::string(kNumber) + ".PDF"));
    OpenInvoicePdf(t.app, kNumber, "", folder());
    EXPECT_TRUE(t.shell.opened.empty());
    EXPECT_EQ(t.clipboard.content, kNumber);
}

} // namespace
} // namespace ksef
