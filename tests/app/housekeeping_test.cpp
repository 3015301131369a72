#include "app/housekeeping.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "app/config.h"
#include "app/shell_cycle.h"
#include "app/system_folder_watch.h"
#include "core/busy.h"
#include "fakes/fake_ports.h"
#include "fakes/small_disk.h"
#include "fakes/temp_dir.h"
#include "registers/downloads.h"
#include "registers/register_code.h"
#include "registers/register_file.h"
#include "registers/register_test_util.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {
namespace {

namespace fs = std::filesystem;
using test::makeInvoice;
using test::recordBytes;
using test::SmallDisk;
using test::TempDir;
using test::TestApp;

const std::string S(1, kSep);
constexpr const char* kNip = "3330007771";
// A purchase of 21 February 2026 as some servers name its PDF, in lower case.
constexpr const char* kOnDisk = "5261040828-20260221-0f1e2d3c4b5a-21.pdf";
constexpr const char* kNumber = "5261040828-20260221-0F1E2D3C4B5A-21";
const std::string kU = std::string(kNumber) + ".PDF";
const std::string kPdf = "%PDF-1.7 invoice 0F1E2D3C4B5A\n%%EOF\n";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An invoice PDF of `size` bytes: its header, streams of compressed (random)
// bytes, and the end-of-file marker.
std::string invoicePdf(unsigned seed, size_t size) {
    std::mt19937 random(seed);
    std::string pdf = "%PDF-1.7\n";
    const std::string end = "\n%%EOF\n";
    while (pdf.size() + end.size() < size)
        pdf.push_back(char(random()));
    return pdf + end;
}

// A company whose purchase register holds the invoice, a download folder and
// the filing layout "...\KSeF\YYMM\"; the program past its start-up.
struct Housekeeper : ::testing::Test {
    TempDir dir;
    TestApp t;
    App& app = t.app;
    FormModel& f = app.form;
    fs::path downloads;

    void SetUp() override {
        downloads = dir.path() / "Pobrane";
        fs::create_directories(downloads);
        fs::create_directories(dir.path() / "26");
        app.config.CompanyNip = kNip;
        app.config.StartMonth = "2601";
        useDataPrefix(dir.str() + "26" + S + "KSeF");
        f.L1.caption = fromFsPath(downloads); // typed without its closing separator
        FillRegisterList(app);
        app.shell.RegisterCode = "2612Z";
        SelectRegisterItem(app);
        app.shell.TickCount = 10;
        app.shell.IdleLimit = 600;
        f.BBimp.enabled = false; // the import is on

        std::vector<TInvoice> purchases = {
            makeInvoice("260221", kNumber),
            makeInvoice("261201", test::ksefNumber("5261040828", "20261201", 1))};
        writeRegister('Z', purchases);
        std::vector<TInvoice> sales = {
            makeInvoice("260305", std::string(kNip) + "-20260305-00000000000A-11")};
        writeRegister('S', sales);
        LoadRegister(app);
        t.app.form.LBhis.items.clear();
    }
    void useDataPrefix(const std::string& prefix) {
        app.config.DataPrefix = prefix;
        f.CB.items = FilingFolderItems(prefix);
        f.CB.itemIndex = 3;
        f.L3.caption = f.CB.items[3];
        app.reg.FilingFolderCache.clear();
    }
    void writeRegister(char kind, const std::vector<TInvoice>& entries) {
        std::ofstream(toFsPath(RegisterFileName(app.config.DataPrefix, kind)), std::ios::binary)
            << recordBytes(entries);
    }
    fs::path filingFolder(const std::string& month = "2602") const {
        return toFsPath(app.config.DataPrefix) / month;
    }
    // A download that last changed `age` seconds before the program's now.
    void download(const std::string& name, const std::string& bytes, int age,
                  const fs::path& folder = {}) {
        const fs::path path = (folder.empty() ? downloads : folder) / name;
        std::ofstream(path, std::ios::binary) << bytes;
        touch(path, age);
    }
    void touch(const fs::path& path, int age) {
        touchAt(path, t.clock.time - std::chrono::seconds(age));
    }
    void touchAt(const fs::path& path, std::chrono::system_clock::time_point when) {
        fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
    }
    // One tick later, one scan.
    void tick() {
        t.clock.time += std::chrono::seconds(1);
        app.shell.TickCount += 1;
        Housekeeping(app);
    }
    bool logged(const std::string& line) const {
        const auto h = t.history();
        return std::find(h.begin(), h.end(), line) != h.end();
    }
    int count(const std::string& line) const {
        const auto h = t.history();
        return int(std::count(h.begin(), h.end(), line));
    }
    std::string filedReport() const {
        return pl("Widzę i przenoszę do ") + fromFsPath(filingFolder()) + S;
    }
    std::vector<std::string> downloadFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(downloads))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Housekeeper, AFreshDocumentIsFiledUnderItsUpperCaseNameAndShownOnItsSheet) {
    download(kOnDisk, kPdf, 3);
    tick();
    EXPECT_TRUE(fs::exists(downloads / kOnDisk)) << "seen once: it may still be arriving";
    EXPECT_TRUE(app.form.LBhis.items.empty());
    EXPECT_TRUE(app.shell.BusyTag.empty());

    tick();
    const std::string folder = app.config.DataPrefix + S + "2602" + S;
    EXPECT_EQ(readFile(filingFolder() / kU), kPdf);
    EXPECT_FALSE(fs::exists(downloads / kOnDisk));
    EXPECT_TRUE(downloadFolder().empty()) << "nothing else is left behind";
    EXPECT_EQ(t.history(), (std::vector<std::string>{
                               pl("Tworzę ") + app.config.DataPrefix + S, pl("Tworzę ") + folder,
                               "", pl("Widzę i przenoszę do ") + folder, kU,
                               "Odczyt: " + app.config.DataPrefix + "-Z.OKS,   poz. 2"}));
    EXPECT_EQ(f.L2.caption, kU);
    EXPECT_EQ(f.colour, kFiledColour);
    EXPECT_EQ(app.shell.ColourBackTick, app.shell.TickCount + 3);
    EXPECT_EQ(app.shell.RegisterCode, "2602Z");
    EXPECT_EQ(f.CBrej.selectedText(), " 2602Z ");
    ASSERT_EQ(app.sheet.PointedEntry, 1);
    EXPECT_EQ(app.sheet.SheetEntries[0].ksefNo.str(), kNumber);
    EXPECT_EQ(app.sheet.CurrentSheet, 1);
    EXPECT_TRUE(app.shell.BusyTag.empty()) << "the import goes on without a click";

    // The sheet marks the document as present.
    const std::string box = "K  32  41   3  13 D0 C0 D0 Gray";
    EXPECT_NE(std::find(app.sheet.SheetLines.begin(), app.sheet.SheetLines.end(), box),
              app.sheet.SheetLines.end());
}

TEST_F(Housekeeper, TheSameDocumentDownloadedAgainGoesToTheArchive) {
    fs::create_directories(filingFolder());
    std::ofstream(filingFolder() / kU, std::ios::binary) << kPdf;
    download(kOnDisk, kPdf, 2);
    tick();
    tick();
    EXPECT_EQ(count(pl("Już wcześniej była")), 1);
    EXPECT_TRUE(fs::is_directory(downloads / "old-KSeF")) << "the first tick only creates it";
    EXPECT_TRUE(fs::exists(downloads / kOnDisk));
    EXPECT_TRUE(app.shell.BusyTag.empty());

    tick();
    EXPECT_EQ(count(pl("Już wcześniej była")), 2);
    EXPECT_EQ(readFile(downloads / "old-KSeF" / kU), kPdf);
    EXPECT_FALSE(fs::exists(downloads / kOnDisk));
    EXPECT_EQ(readFile(filingFolder() / kU), kPdf);
    EXPECT_EQ(app.shell.RegisterCode, "2602Z");
    EXPECT_EQ(app.sheet.PointedEntry, 1);
}

TEST_F(Housekeeper, OldDocumentsAreArchivedWithoutReplacingAnArchivedCopy) {
    fs::create_directories(downloads / "old-KSeF");
    std::ofstream(downloads / "old-KSeF" / kU, std::ios::binary) << "first";
    const std::string other = "5261040828-20260110-AAAAAAAAAAAA-01.PDF";
    download(kOnDisk, "second", 11);
    download(other, kPdf, 3600);
    tick();
    EXPECT_TRUE(downloadFolder() == std::vector<std::string>{"old-KSeF"});
    EXPECT_EQ(readFile(downloads / "old-KSeF" / kU), "first");
    EXPECT_EQ(readFile(downloads / "old-KSeF" / (std::string(kNumber) + " (1).PDF")), "second");
    EXPECT_EQ(readFile(downloads / "old-KSeF" / other), kPdf);
    EXPECT_TRUE(app.form.LBhis.items.empty()) << "archiving is silent";
    EXPECT_FALSE(fs::exists(filingFolder()));
    EXPECT_EQ(app.shell.RegisterCode, "2612Z");
}

TEST_F(Housekeeper, NamesThatCannotBeFiledWaitForTheArchive) {
    const std::string blank = "5261040828-20260221-0F1E2D3C4B5A-21 (1).pdf";
    const std::string noMonth = "5261040828-20261399-0F1E2D3C4B5A-21.pdf";
    download(blank, kPdf, 3);
    download(noMonth, kPdf, 3);
    tick();
    tick();
    EXPECT_EQ(downloadFolder().size(), 2u);
    EXPECT_TRUE(app.form.LBhis.items.empty());
    t.clock.time += std::chrono::seconds(10);
    tick(); // creates the archive
    tick();
    EXPECT_TRUE(downloadFolder() == std::vector<std::string>{"old-KSeF"});
    EXPECT_TRUE(fs::exists(downloads / "old-KSeF" / UpperCaseAscii(blank)));
    EXPECT_TRUE(fs::exists(downloads / "old-KSeF" / UpperCaseAscii(noMonth)));
}

TEST_F(Housekeeper, UnfinishedDownloadsAreNeverTouched) {
    fs::create_directories(downloads / "old-KSeF");
    std::vector<std::string> names;
    int serial = 0;
    for (const char* ending : {".part", ".crdownload", ".download", ".tmp", ".partial", ".PART"})
        for (int age : {3, 60}) {
            names.push_back(test::ksefNumber("5261040828", "20260221", ++serial) + ".pdf" + ending);
            download(names.back(), kPdf.substr(0, 9), age);
        }
    // The empty file some browsers create first under the final name.
    download(kOnDisk, "", 2);
    names.push_back(kOnDisk);
    std::sort(names.begin(), names.end());
    names.push_back("old-KSeF");
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(downloadFolder(), names);
    EXPECT_TRUE(fs::is_empty(downloads / "old-KSeF"));
    EXPECT_TRUE(app.form.LBhis.items.empty());
}

TEST_F(Housekeeper, ADocumentIsFiledOnlyOnceItStopsChanging) {
    download(kOnDisk, kPdf.substr(0, 10), 0);
    tick();
    std::ofstream(downloads / kOnDisk, std::ios::binary | std::ios::app) << kPdf.substr(10, 10);
    touch(downloads / kOnDisk, 0);
    tick();
    EXPECT_TRUE(fs::exists(downloads / kOnDisk));
    std::ofstream(downloads / kOnDisk, std::ios::binary | std::ios::app) << kPdf.substr(20);
    touch(downloads / kOnDisk, 0);
    tick();
    EXPECT_TRUE(fs::exists(downloads / kOnDisk));
    EXPECT_FALSE(fs::exists(filingFolder() / kU));
    tick();
    EXPECT_EQ(readFile(filingFolder() / kU), kPdf) << "the whole file, not a piece";
    EXPECT_FALSE(fs::exists(downloads / kOnDisk));
}

TEST_F(Housekeeper, OnlyPlainFilesDirectlyInTheFolderAreHandled) {
    fs::create_directories(downloads / "5261040828-20260221-FOLDER000000-21.pdf");
    fs::create_directories(downloads / "inner");
    download(kOnDisk, kPdf, 3, downloads / "inner");
    download("5261040828-20260101-OLDINNER0000-21.pdf", kPdf, 600, downloads / "inner");
#ifndef _WIN32
    const fs::path elsewhere = dir.path() / "elsewhere.pdf";
    std::ofstream(elsewhere, std::ios::binary) << kPdf;
    fs::create_symlink(elsewhere, downloads / "5261040828-20260221-LINK00000000-21.pdf");
    fs::create_symlink(elsewhere, downloads / "5261040828-20260101-OLDLINK00000-21.pdf");
#endif
    const std::vector<std::string> before = downloadFolder();
    for (int i = 0; i < 3; ++i)
        tick();
    for (int i = 0; i < 20; ++i)
        t.clock.time += std::chrono::seconds(1);
    tick();
    EXPECT_EQ(downloadFolder(), before);
    EXPECT_EQ(fs::directory_iterator(downloads / "inner")->path().parent_path(),
              downloads / "inner");
    EXPECT_TRUE(fs::exists(downloads / "inner" / kOnDisk));
    EXPECT_FALSE(fs::exists(filingFolder()));
    EXPECT_TRUE(app.form.LBhis.items.empty());
}

TEST_F(Housekeeper, NoDocumentsLeaveEverythingAsItWas) {
    download("photo.jpg", "x", 3);
    download("5261040828-20260221.txt", "x", 3);
    download("faktura.pdf", "x", 3);
    tick();
    tick();
    EXPECT_TRUE(app.form.LBhis.items.empty());
    EXPECT_FALSE(fs::exists(downloads / "old-KSeF"));

    app.shell.BusyTag = "xS";
    download(kOnDisk, kPdf, 2);
    tick();
    tick();
    EXPECT_EQ(app.shell.BusyTag, "xS") << "another long operation runs: the scan waits";
    EXPECT_TRUE(fs::exists(downloads / kOnDisk));

    ClearBusy(app);
    f.L1.caption.clear(); // no download folder: the current folder is not searched
    dir.enter();
    fs::copy_file(downloads / kOnDisk, dir.path() / kOnDisk);
    tick();
    tick();
    EXPECT_TRUE(fs::exists(dir.path() / kOnDisk));
    EXPECT_TRUE(app.form.LBhis.items.empty());
}

TEST_F(Housekeeper, ACopyOfAnotherSizeReplacesTheFiledOneWhichIsKept) {
    fs::create_directories(filingFolder());
    std::ofstream(filingFolder() / kU, std::ios::binary) << "older";
    download(kOnDisk, kPdf, 1);
    tick();
    tick();
    EXPECT_EQ(readFile(filingFolder() / kU), kPdf);
    EXPECT_EQ(readFile(filingFolder() / (std::string(kNumber) + ".BAK")), "older");
    EXPECT_FALSE(fs::exists(downloads / kOnDisk));
}

TEST_F(Housekeeper, FilingNeedsTheCompanysKSeFFolderInTheSetting) {
    f.L3.caption = dir.str() + "elsewhere" + S + "YYMM" + S;
    download(kOnDisk, kPdf, 1);
    tick();
    tick();
    EXPECT_TRUE(logged("Zablokowana"));
    EXPECT_EQ(t.history().back(), f.L3.caption);
    EXPECT_TRUE(fs::exists(downloads / kOnDisk));
    EXPECT_TRUE(app.shell.BusyTag.empty());

    // A data prefix relative to the current folder names the company's too.
    dir.enter();
    useDataPrefix("KSeF");
    tick();
    EXPECT_EQ(readFile(dir.path() / "KSeF" / "2602" / kU), kPdf);
}

// Filing a sales document while the purchase register is loaded: whenever
// other code can run, the register code names the kind of the loaded entries,
// and a tick inside a report does not scan again.
TEST_F(Housekeeper, TheRegisterCodeAlwaysNamesTheLoadedKind) {
    const std::string sale = std::string(kNip) + "-20260305-00000000000A-11";
    download(sale + ".pdf", kPdf, 1);
    tick();
    int pumps = 0;
    t.window.onPump = [&] {
        ++pumps;
        for (const TInvoice& e : app.reg.Entries)
            ASSERT_EQ(DocumentRegisterCode(e.ksefNo.view(), kNip).back(), KindLetter(app))
                << app.shell.RegisterCode;
        Housekeeping(app);
    };
    tick();
    t.window.onPump = nullptr;
    EXPECT_GT(pumps, 0);
    EXPECT_EQ(count(pl("Widzę i przenoszę do ") + app.config.DataPrefix + S + "2603" + S), 1);
    EXPECT_EQ(app.shell.RegisterCode, "2603S");
    EXPECT_EQ(app.reg.EntryCount(), 1);
    EXPECT_EQ(app.sheet.PointedEntry, 1);
}

TEST_F(Housekeeper, TheSheetOfTheEntryIsShown) {
    std::vector<TInvoice> many;
    for (int i = 1; i <= 45; ++i)
        many.push_back(makeInvoice("260221", test::ksefNumber("5261040828", "20260221", i)));
    writeRegister('Z', many);
    LoadRegister(app);
    ShowDocumentEntry(app, test::ksefNumber("5261040828", "20260221", 43) + ".PDF");
    EXPECT_EQ(app.shell.RegisterCode, "2602Z");
    EXPECT_EQ(app.sheet.PointedEntry, 43);
    EXPECT_EQ(app.sheet.CurrentSheet, 2);
    EXPECT_EQ(f.CBark.itemIndex, 1);

    ShowDocumentEntry(app, "5261040828-20261399-000000000000-21.PDF"); // no such month
    EXPECT_EQ(app.shell.RegisterCode, "2602Z");
    EXPECT_EQ(app.sheet.PointedEntry, 43);

    ShowDocumentEntry(app, "5261040828-20260228-NOTINREGISTE-21.PDF");
    EXPECT_EQ(app.sheet.PointedEntry, 0) << "an entry the register does not hold";
    EXPECT_EQ(app.sheet.CurrentSheet, 2);
}

// The folder is read whole only when it changed; a download arriving in a
// folder that has not changed for long is still found at once.
TEST_F(Housekeeper, AListedFolderIsReadAgainWhenAFileArrives) {
    download("photo.jpg", "x", 3);
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code ec;
    fs::last_write_time(downloads, longAgo, ec);
    if (ec) GTEST_SKIP() << "this system cannot date a folder back";
    FolderListing& listing = app.downloads.listing;
    std::vector<FoundDocument> found;
    ASSERT_TRUE(FindDocuments(downloads, listing, false, found));
    EXPECT_TRUE(found.empty());
    ASSERT_TRUE(listing.valid);

    download(kOnDisk, kPdf, 1); // the folder changes with it
    tick();
    tick();
    EXPECT_TRUE(fs::exists(filingFolder() / kU));
    EXPECT_FALSE(fs::exists(downloads / kOnDisk));

    // A listed document gone while the folder looks unchanged is passed over.
    download(kOnDisk, kPdf, 1);
    fs::last_write_time(downloads, longAgo);
    ASSERT_TRUE(FindDocuments(downloads, listing, false, found));
    ASSERT_EQ(found.size(), 1u);
    fs::remove(downloads / kOnDisk);
    fs::last_write_time(downloads, longAgo);
    ASSERT_TRUE(FindDocuments(downloads, listing, false, found));
    EXPECT_TRUE(found.empty());
}

// A listing is used again only when the folder's time lay a step of the file
// system's clock before it: a file made later in that same step leaves the
// folder's time as it was (FAT counts in two seconds, network shares late).
TEST_F(Housekeeper, AListingMadeWithinTheFoldersClockStepIsNotUsedAgain) {
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(downloads, now - std::chrono::hours(1), ec);
    if (ec) GTEST_SKIP() << "this system cannot date a folder";
    struct Case {
        std::chrono::seconds folderAge; // at the listing
        bool readWhole;
        bool found;
    } cases[] = {
        {std::chrono::seconds(1), false, true},     // within the step: read again
        {std::chrono::seconds(3600), false, false}, // settled: the listing stands
        {std::chrono::seconds(3600), true, true},   // unless told to read it whole
    };
    for (const Case& c : cases) {
        fs::remove(downloads / kOnDisk);
        const auto folderTime = fs::file_time_type::clock::now() - c.folderAge;
        fs::last_write_time(downloads, folderTime);
        FolderListing listing;
        std::vector<FoundDocument> found;
        ASSERT_TRUE(FindDocuments(downloads, listing, false, found));
        EXPECT_TRUE(found.empty());
        download(kOnDisk, kPdf, 0);
        fs::last_write_time(downloads, folderTime); // the folder keeps its time
        ASSERT_TRUE(FindDocuments(downloads, listing, c.readWhole, found));
        EXPECT_EQ(found.size(), c.found ? 1u : 0u) << c.folderAge.count() << " " << c.readWhole;
    }
    FolderListing listing;
    std::vector<FoundDocument> found{FoundDocument{}};
    EXPECT_FALSE(FindDocuments(downloads / "absent", listing, false, found));
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(listing.valid);
}

// Written under its final name with a pause, as command-line downloaders,
// download managers and browsers saving to network folders write: three
// blocks of 40000 bytes, a pause longer than any wait, then the rest.
TEST_F(Housekeeper, ADownloadPausedHalfWayWaitsUntouchedUntilItIsWhole) {
    tick(); // the program watches the empty folder
    const std::string pdf = invoicePdf(6, 200016);
    download(kOnDisk, pdf.substr(0, 120000), 0);
    const auto written = fs::last_write_time(downloads / kOnDisk);
    for (int i = 0; i < 15; ++i)
        tick();
    EXPECT_EQ(readFile(downloads / kOnDisk), pdf.substr(0, 120000));
    EXPECT_EQ(fs::last_write_time(downloads / kOnDisk), written);
    EXPECT_FALSE(fs::exists(filingFolder() / kU));
    EXPECT_FALSE(fs::exists(downloads / "old-KSeF"));
    EXPECT_TRUE(app.form.LBhis.items.empty());

    std::ofstream(downloads / kOnDisk, std::ios::binary | std::ios::app) << pdf.substr(120000);
    touch(downloads / kOnDisk, 0);
    tick();
    tick();
    EXPECT_EQ(readFile(filingFolder() / kU), pdf);
    EXPECT_FALSE(fs::exists(downloads / kOnDisk));
}

// Fifteen invoices saved within 1.5 s, while the program watches: every one is
// filed in the tick that sees it whole, and none goes to the archive.
TEST_F(Housekeeper, ABurstOfDownloadsIsFiledInTheTickThatSeesItWhole) {
    tick();
    std::vector<std::pair<std::string, std::string>> burst; // filed name, bytes
    for (int i = 1; i <= 15; ++i) {
        const std::string number = test::ksefNumber("5261040828", "20260221", i);
        burst.emplace_back(number + ".PDF", invoicePdf(unsigned(i), size_t(20000 + 12000 * i)));
        download(number + ".pdf", burst.back().second, 0);
        touchAt(downloads / (number + ".pdf"), t.clock.time - std::chrono::milliseconds(100 * i));
    }
    tick();
    EXPECT_EQ(downloadFolder().size(), 15u) << "seen once: they may still be arriving";
    tick();
    EXPECT_TRUE(downloadFolder().empty());
    EXPECT_EQ(count(filedReport()), 15);
    for (const auto& [name, pdf] : burst)
        EXPECT_EQ(readFile(filingFolder() / name), pdf) << name;
    for (int i = 0; i < 12; ++i)
        tick();
    EXPECT_FALSE(fs::exists(downloads / "old-KSeF"));
    EXPECT_TRUE(app.shell.BusyTag.empty());
}

// Filing that takes long (a slow disk, large registers) leaves the rest to the
// next ticks; waiting there never makes a fresh document old.
TEST_F(Housekeeper, AScanFilesForAtMostItsBudgetAndTheRestLater) {
    tick();
    std::vector<std::pair<std::string, std::string>> burst;
    for (int i = 1; i <= 6; ++i) {
        const std::string number = test::ksefNumber("5261040828", "20260221", i);
        burst.emplace_back(number + ".PDF", invoicePdf(unsigned(i), 30000));
        download(number + ".pdf", burst.back().second, 0);
    }
    tick();
    // Every report takes a third of a second.
    t.window.onPump = [&] { t.clock.time += std::chrono::milliseconds(300); };
    tick();
    const int first = count(filedReport());
    EXPECT_GE(first, 1);
    EXPECT_LT(first, 6) << "the scan went on past its time";
    for (int i = 0; i < 12; ++i)
        tick();
    t.window.onPump = nullptr;
    EXPECT_EQ(count(filedReport()), 6);
    for (const auto& [name, pdf] : burst)
        EXPECT_EQ(readFile(filingFolder() / name), pdf) << name;
    EXPECT_TRUE(downloadFolder().empty());
}

// What was in the folder when the program started is fresh up to an age of
// ten seconds, ten included (the rounding of parts of a second is pinned by
// DocumentAge: file times under Wine do not keep them).
TEST_F(Housekeeper, WhatWasThereAtTheStartIsFreshUpToTenSecondsInclusive) {
    fs::create_directories(downloads / "old-KSeF");
    struct Case {
        int ageMs; // at the first scan
        bool filed;
    } cases[] = {{10000, true}, {11000, false}};
    int serial = 0;
    for (const Case& c : cases) {
        const std::string name = test::ksefNumber("5261040828", "20260221", ++serial) + ".pdf";
        download(name, kPdf, 0);
        touchAt(downloads / name,
                t.clock.time + std::chrono::seconds(1) - std::chrono::milliseconds(c.ageMs));
    }
    tick();
    tick();
    serial = 0;
    for (const Case& c : cases) {
        const std::string name = test::ksefNumber("5261040828", "20260221", ++serial) + ".PDF";
        EXPECT_EQ(fs::exists(filingFolder() / name), c.filed) << c.ageMs;
        EXPECT_EQ(fs::exists(downloads / "old-KSeF" / name), !c.filed) << c.ageMs;
    }
}

TEST_F(Housekeeper, ADocumentOfManyReadBlocksIsFiledByteForByte) {
    const std::string pdf = invoicePdf(16, 150000);
    download(kOnDisk, pdf, 1);
    tick();
    tick();
    EXPECT_EQ(readFile(filingFolder() / kU), pdf);
}

// Old downloads of one name with other bytes each, found at three starts of
// the program: every archived copy stays.
TEST_F(Housekeeper, NoArchivedCopyIsEverErased) {
    const fs::path archive = downloads / "old-KSeF";
    fs::create_directories(archive);
    const std::string copies[] = {invoicePdf(1, 30000), invoicePdf(2, 30000), invoicePdf(3, 30000)};
    for (const std::string& pdf : copies) {
        app.downloads = {}; // a new start
        download(kOnDisk, pdf, 60);
        tick();
        EXPECT_FALSE(fs::exists(downloads / kOnDisk));
    }
    EXPECT_EQ(readFile(archive / kU), copies[0]);
    EXPECT_EQ(readFile(archive / (std::string(kNumber) + " (1).PDF")), copies[1]);
    EXPECT_EQ(readFile(archive / (std::string(kNumber) + " (2).PDF")), copies[2]);

    // The same bytes as an archived copy: the download is needless.
    app.downloads = {};
    download(kOnDisk, copies[1], 60);
    tick();
    EXPECT_FALSE(fs::exists(downloads / kOnDisk));
    EXPECT_EQ(std::distance(fs::directory_iterator(archive), fs::directory_iterator()), 3);
    EXPECT_TRUE(app.form.LBhis.items.empty()) << "archiving is silent";
}

// A download folder inside the company's KSeF folder (set while another
// company was open, or by an earlier version) holds filed documents: none is
// taken for a download.
TEST_F(Housekeeper, ADownloadFolderInsideTheCompanysKSeFFolderIsLeftAlone) {
    f.CB.itemIndex = 0;
    f.L3.caption = f.CB.items[0];
    const fs::path filed = toFsPath(app.config.DataPrefix);
    fs::create_directories(filed);
    download(kU, kPdf, 3600, filed);
    f.L1.caption = app.config.DataPrefix;
    for (int i = 0; i < 15; ++i)
        tick();
    EXPECT_EQ(readFile(filed / kU), kPdf);
    EXPECT_FALSE(fs::exists(filed / "old-KSeF"));
    EXPECT_EQ(count(pl("Nie przenoszę dokumentów: folder pobranych w folderze KSeF firmy")), 1);
    const auto h = t.history();
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.back(), DownloadFolderOf(app.config.DataPrefix));
    EXPECT_TRUE(app.shell.BusyTag.empty());
}

// Whole as PDF readers take it: a blank, a NUL or a second section behind
// "%%EOF" keeps nothing waiting.
TEST_F(Housekeeper, APdfWithBytesBehindItsEndMarkerIsFiled) {
    const std::string endings[] = {" ", std::string(1, '\0'), "\n%%EOF\n "};
    int serial = 0;
    std::vector<std::pair<std::string, std::string>> filed;
    for (const std::string& ending : endings) {
        const std::string number = test::ksefNumber("5261040828", "20260221", ++serial);
        filed.emplace_back(number + ".PDF", invoicePdf(unsigned(serial), 30000) + ending);
        download(number + ".pdf", filed.back().second, 1);
    }
    tick();
    tick();
    for (const auto& [name, pdf] : filed)
        EXPECT_EQ(readFile(filingFolder() / name), pdf) << name;
    EXPECT_TRUE(downloadFolder().empty());
}

// A document that is not a whole PDF waits, never archived unfiled; once it
// has waited unchanged for longer than a minute the history says why, once.
TEST_F(Housekeeper, ADocumentWaitingUnchangedForAMinuteIsReportedOnceWithItsReason) {
    tick(); // the program watches the folder
    const std::string halfName = test::ksefNumber("5261040828", "20260221", 1) + ".pdf";
    const std::string xmlName = test::ksefNumber("5261040828", "20260221", 2) + ".pdf";
    const std::string emptyName = test::ksefNumber("5261040828", "20260221", 3) + ".pdf";
    const std::string arrivingName = test::ksefNumber("5261040828", "20260221", 4) + ".pdf";
    const std::string pdf = invoicePdf(7, 40000);
    download(halfName, pdf.substr(0, 20000), 0);
    download(xmlName, "<?xml version=\"1.0\"?><Faktura/>", 0);
    download(emptyName, "", 0);
    download(arrivingName, "", 0); // Firefox's name for what it writes into ".part"
    download(arrivingName + ".part", pdf.substr(0, 9000), 0);
    const auto seen = t.clock.time;
    while (t.clock.time - seen < std::chrono::seconds(60))
        tick();
    EXPECT_TRUE(app.form.LBhis.items.empty()) << t.history().back();
    for (int i = 0; i < 70; ++i)
        tick();
    const std::vector<std::string> said = {
        "",
        pl("Czeka nieprzeniesiony: niepełny plik PDF, bez %%EOF na końcu"),
        halfName,
        "",
        pl("Czeka nieprzeniesiony: to nie jest plik PDF"),
        xmlName,
        "",
        pl("Czeka nieprzeniesiony: pusty plik"),
        emptyName};
    EXPECT_EQ(t.history(), said);
    EXPECT_EQ(downloadFolder().size(), 5u) << "nothing archived, nothing filed";
    EXPECT_FALSE(fs::exists(filingFolder()));

    // Finished at last: filed, and said so.
    std::ofstream(downloads / halfName, std::ios::binary | std::ios::app) << pdf.substr(20000);
    touch(downloads / halfName, 0);
    tick();
    tick();
    EXPECT_EQ(readFile(filingFolder() / UpperCaseAscii(halfName)), pdf);
    EXPECT_EQ(count(filedReport()), 1);
}

// A drive that cannot be listed for a moment (a network drive that hiccups, a
// USB drive unplugged), or one document whose size and time cannot be read in
// one scan, makes the housekeeping forget nothing it has seen: a fresh
// download seen once is filed afterwards, not judged by its age and archived;
// a document waiting unfiled, said once, is not said again; and an old one
// waiting for the archive (here a file stands in its way) is not filed as
// fresh.
TEST_F(Housekeeper, WhatWasSeenSurvivesAMomentWithoutTheFolderOrADocumentsLook) {
    enum class Moment { FolderUnreachable, AttributesUnreadable };
    for (const Moment moment : {Moment::FolderUnreachable, Moment::AttributesUnreadable}) {
        SCOPED_TRACE(moment == Moment::FolderUnreachable ? "folder" : "attributes");
        Housekeeper::SetUp();
        t.app.downloads = {};
        fs::remove_all(downloads);
        fs::remove_all(filingFolder());
        fs::create_directories(downloads);
        std::ofstream(downloads / "old-KSeF") << "in the archive's way";
        const std::string old = test::ksefNumber("5261040828", "20260221", 1) + ".pdf";
        const std::string half = test::ksefNumber("5261040828", "20260221", 2) + ".pdf";
        download(old, kPdf, 3600);
        tick(); // the program starts watching: the old document waits for the archive
        download(half, kPdf.substr(0, 12), 0);
        const auto arrived = t.clock.time;
        while (t.clock.time - arrived <= kWaitReported + std::chrono::seconds(1))
            tick();
        const std::string waits =
            pl("Czeka nieprzeniesiony: niepełny plik PDF, bez %%EOF na końcu");
        ASSERT_EQ(count(waits), 1);
        download(kOnDisk, kPdf, 3);
        tick(); // seen once: it may still be arriving

        if (moment == Moment::FolderUnreachable) {
            const fs::path away = dir.path() / "unplugged";
            fs::rename(downloads, away);
            tick();
            fs::rename(away, downloads);
        } else {
            const AttributeReader unreadable = [](const fs::path&, uintmax_t&,
                                                  fs::file_time_type&) { return false; };
            t.clock.time += std::chrono::seconds(1);
            app.shell.TickCount += 1;
            Housekeeping(app, ReadDownload, unreadable);
        }
        t.clock.time += std::chrono::seconds(20);
        for (int i = 0; i < 3; ++i)
            tick();
        EXPECT_EQ(readFile(filingFolder() / kU), kPdf) << "the fresh download";
        const auto back = t.clock.time;
        while (t.clock.time - back <= kWaitReported + std::chrono::seconds(10))
            tick();
        EXPECT_EQ(count(waits), 1) << "said again";
        EXPECT_FALSE(fs::exists(filingFolder() / UpperCaseAscii(old))) << "filed as fresh";
        EXPECT_EQ(count(filedReport()), 1);
        std::vector<std::string> left = {half, old, "old-KSeF"};
        std::sort(left.begin(), left.end());
        EXPECT_EQ(downloadFolder(), left);
    }
}

// FAT and exFAT volumes under Windows keep the folder's time when a file is
// made in it: the system's change notification says it, and a full read every
// few seconds backs both up. Either way the download is filed, with the
// notification within two ticks.
TEST_F(Housekeeper, ADownloadIsFoundInAFolderThatKeepsItsTime) {
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code ec;
    fs::last_write_time(downloads, longAgo, ec);
    if (ec) GTEST_SKIP() << "this system cannot date a folder back";
    test::FakeFolderWatch watch;
    for (const bool notified : {true, false}) {
        app.ports.folderWatch = notified ? &watch : nullptr;
        app.downloads = {};
        fs::last_write_time(downloads, longAgo);
        for (int i = 0; i < 6; ++i) // past the backstop's read of the folder
            tick();
        const std::string number = test::ksefNumber("5261040828", "20260221", notified ? 1 : 2);
        const std::string name = number + ".pdf";
        download(name, kPdf, 0);
        fs::last_write_time(downloads, longAgo);
        watch.pending = true;
        int ticks = 0;
        while (!fs::exists(filingFolder() / (number + ".PDF")) && ticks < 10) {
            tick();
            ++ticks;
        }
        EXPECT_FALSE(fs::exists(downloads / name)) << notified;
        if (notified) {
            EXPECT_EQ(watch.watched, downloads);
            EXPECT_LE(ticks, 2);
        } else {
            EXPECT_GT(ticks, 2) << "found without a change of the folder's time";
            EXPECT_LE(ticks, 1 + int(kListingBackstop.count()));
        }
    }
    EXPECT_TRUE(downloadFolder().empty());
}

#ifndef _WIN32
// A document moved in from another folder keeps its old time, and on a volume
// that keeps the folder's time (FAT, exFAT) nothing else tells of it: the
// system's own notification finds it at once, not the backstop's full read
// seconds later. (Windows may answer a moment late; its watch is pinned in
// system_folder_watch_test.)
TEST_F(Housekeeper, ADocumentMovedInIsFoundByTheSystemsNotificationAtOnce) {
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code ec;
    fs::last_write_time(downloads, longAgo, ec);
    if (ec) GTEST_SKIP() << "this system cannot date a folder back";
    SystemFolderWatch watch;
    app.ports.folderWatch = &watch;
    for (int i = 0; i < 6; ++i) // past the backstop's read of the folder
        tick();
    const fs::path other = dir.path() / "Inne";
    fs::create_directories(other);
    download(kOnDisk, kPdf, 3600, other);
    fs::rename(other / kOnDisk, downloads / kOnDisk);
    fs::last_write_time(downloads, longAgo);
    tick();
    tick();
    EXPECT_EQ(readFile(filingFolder() / kU), kPdf);
    EXPECT_TRUE(downloadFolder().empty());
}
#endif

// A download that appears while the folder is watched is fresh from the scan
// that first sees it whole, whatever time the file carries: a copy that kept
// an old time is filed, and one whose name cannot be filed waits ten seconds
// for the archive like any other.
TEST_F(Housekeeper, ADownloadSeenWhileWatchedIsFreshWhateverTimeItCarries) {
    tick();
    const std::string old = test::ksefNumber("5261040828", "20260221", 1) + ".pdf";
    const std::string blank = test::ksefNumber("5261040828", "20260221", 2) + " (1).pdf";
    download(old, kPdf, 3600);
    download(blank, kPdf, 3600);
    tick();
    tick(); // seen whole: from here its ten seconds count
    EXPECT_TRUE(fs::exists(filingFolder() / UpperCaseAscii(old)));
    const auto whole = t.clock.time;
    while (t.clock.time - whole < std::chrono::seconds(kFreshSeconds)) {
        tick();
        ASSERT_TRUE(fs::exists(downloads / blank))
            << "archived " << (t.clock.time - whole).count() << " after it was seen whole";
    }
    tick(); // makes the archive
    tick();
    tick();
    EXPECT_TRUE(fs::exists(downloads / "old-KSeF" / UpperCaseAscii(blank)));
    EXPECT_EQ(downloadFolder(), std::vector<std::string>{"old-KSeF"});
}

// The budget ends a scan only after it has filed a document: a download that
// takes long to fail (held by another program on a slow disk) in front of
// another never keeps that other from being filed.
TEST_F(Housekeeper, TheFilingBudgetNeverEndsAScanBeforeItHasFiledOne) {
    tick();
    const std::string held = test::ksefNumber("5261040828", "20260221", 1) + ".pdf";
    const std::string free = test::ksefNumber("5261040828", "20260221", 2) + ".pdf";
    download(held, kPdf, 0);
    download(free, kPdf, 0);
    int tries = 0;
    const DownloadReader slowDisk = [&](const fs::path& path, std::string& bytes,
                                        FileStamp& stamp) {
        if (path.filename() != held) return ReadDownload(path, bytes, stamp);
        ++tries;
        t.clock.time += kFilingBudget + std::chrono::milliseconds(100);
        return false;
    };
    for (int i = 0; i < 2; ++i) {
        t.clock.time += std::chrono::seconds(1);
        app.shell.TickCount += 1;
        Housekeeping(app, slowDisk);
    }
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(readFile(filingFolder() / UpperCaseAscii(free)), kPdf);
    EXPECT_EQ(count("Zablokowana"), 1);
    EXPECT_TRUE(fs::exists(downloads / held));
}

// The bytes read for filing are checked again: a download written anew
// between its check and its read is not filed half, and is filed whole once
// it is whole again.
TEST_F(Housekeeper, ADownloadChangedBetweenItsCheckAndItsReadIsNotFiledHalf) {
    const std::string pdf = invoicePdf(9, 60000);
    download(kOnDisk, pdf, 1);
    tick();
    bool rewritten = false;
    const DownloadReader rewrittenMeanwhile = [&](const fs::path& path, std::string& bytes,
                                                  FileStamp& stamp) {
        if (!rewritten) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << pdf.substr(0, 30000);
            rewritten = true;
        }
        return ReadDownload(path, bytes, stamp);
    };
    t.clock.time += std::chrono::seconds(1);
    app.shell.TickCount += 1;
    Housekeeping(app, rewrittenMeanwhile);
    ASSERT_TRUE(rewritten);
    EXPECT_FALSE(fs::exists(filingFolder() / kU)) << "half of it filed";
    EXPECT_EQ(readFile(downloads / kOnDisk), pdf.substr(0, 30000));

    std::ofstream(downloads / kOnDisk, std::ios::binary | std::ios::app) << pdf.substr(30000);
    touch(downloads / kOnDisk, 0);
    tick();
    tick();
    EXPECT_EQ(readFile(filingFolder() / kU), pdf);
    EXPECT_FALSE(fs::exists(downloads / kOnDisk));
}

// The browser saves the invoice again under the same name (a whole new file
// renamed into place) while the first one is filed: only the file that was
// read leaves the download folder; the new one is filed by the next scans, the
// copy filed first kept as its backup.
TEST_F(Housekeeper, ADownloadSavedAgainWhileItIsFiledStaysUntilItIsFiledItself) {
    const std::string first = invoicePdf(11, 50000), second = invoicePdf(12, 64000);
    download(kOnDisk, first, 1);
    tick();
    bool replaced = false;
    const DownloadReader savedAgain = [&](const fs::path& path, std::string& bytes,
                                          FileStamp& stamp) {
        const bool read = ReadDownload(path, bytes, stamp);
        if (!replaced) {
            std::ofstream(downloads / "saved.part", std::ios::binary) << second;
            fs::rename(downloads / "saved.part", path);
            replaced = true;
        }
        return read;
    };
    t.clock.time += std::chrono::seconds(1);
    app.shell.TickCount += 1;
    Housekeeping(app, savedAgain);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(readFile(filingFolder() / kU), first);
    EXPECT_EQ(readFile(downloads / kOnDisk), second) << "removed unfiled";
    EXPECT_EQ(count(filedReport()), 1);

    for (int i = 0; i < 3 && fs::exists(downloads / kOnDisk); ++i)
        tick();
    EXPECT_EQ(readFile(filingFolder() / kU), second);
    EXPECT_EQ(readFile(filingFolder() / (std::string(kNumber) + ".BAK")), first);
    EXPECT_EQ(count(filedReport()), 2);
    EXPECT_TRUE(downloadFolder().empty());
}

// The identity of a file is its size, its time and the file itself: removal
// asks for all three, and leaves any other file in the name's place.
TEST(DownloadIdentity, OnlyTheFileStampedIsRemoved) {
    TempDir dir;
    const fs::path path = dir.path() / kOnDisk;
    const fs::path other = dir.path() / "other.pdf";
    struct Case {
        const char* what;
        std::function<void()> change; // after the stamp
        bool removed;
    } cases[] = {
        {"unchanged", [] {}, true},
        {"written again", [&] { std::ofstream(path, std::ios::binary | std::ios::app) << "more"; },
         false},
        {"another file of the same size and time put in its place",
         [&] {
             std::ofstream(other, std::ios::binary) << kPdf;
             fs::last_write_time(other, fs::last_write_time(path));
             fs::rename(other, path);
         },
         false},
        {"gone", [&] { fs::remove(path); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << kPdf;
        std::string bytes;
        FileStamp stamp;
        ASSERT_TRUE(ReadDownload(path, bytes, stamp));
        EXPECT_EQ(bytes, kPdf);
        EXPECT_EQ(stamp.size, kPdf.size());
        FileStamp now;
        ASSERT_TRUE(StampOf(path, now));
        EXPECT_TRUE(now == stamp) << "the same file, named or read";
        c.change();
        std::error_code error;
        EXPECT_EQ(RemoveIfSame(path, stamp, error), c.removed);
        EXPECT_FALSE(error) << error.message();
        EXPECT_EQ(fs::exists(path), !c.removed && std::string(c.what) != "gone");
    }
}

// A profile named in another alphabet: the system's default download folder
// is shown with "?" for its letters, is watched under its own name and said
// once; a typed name with "?" for such letters names no folder, and is said.
TEST_F(Housekeeper, ADefaultDownloadFolderThatCP1250CannotHoldIsWatchedAndSaid) {
    const fs::path olena = dir.path() / fs::path(u8"Олена") / "Downloads";
    fs::create_directories(olena);
    app.downloads.defaultAsked = true;
    app.downloads.defaultPath = olena / "";
    f.L1.caption = fromFsPath(olena / "");
    ASSERT_NE(f.L1.caption.find("?????"), std::string::npos) << f.L1.caption;
    download(kOnDisk, kPdf, 3, olena);
    tick();
    tick();
    EXPECT_EQ(readFile(filingFolder() / kU), kPdf);
    EXPECT_FALSE(fs::exists(olena / kOnDisk));
    for (int i = 0; i < 3; ++i)
        tick();
    const std::string unheld = pl("Folder pobranych ma w nazwie znaki spoza strony kodowej 1250:");
    EXPECT_EQ(count(unheld), 1);
    EXPECT_TRUE(logged("   " + f.L1.caption));
    EXPECT_TRUE(logged(pl("Pilnuję go, ale KSeF.INI go nie zapisze.")));

    // The same name typed on a computer whose default is another folder: "?"
    // stands for the letters, and names no folder.
    app.downloads = {};
    app.downloads.defaultAsked = true;
    app.downloads.defaultPath = downloads / "";
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(count(unheld), 2);
    EXPECT_EQ(t.history().back(), pl("Nie ma takiego folderu: wpisz inny w ustawieniach."));
}

TEST(DownloadFolderOf, AddsTheClosingSeparatorOnlyWhenMissing) {
    EXPECT_EQ(DownloadFolderOf(""), "");
    EXPECT_EQ(DownloadFolderOf("Pobrane"), "Pobrane" + S);
    EXPECT_EQ(DownloadFolderOf("Pobrane" + S), "Pobrane" + S);
#ifdef _WIN32
    // As Windows users type them: drive letters, either slash, a bare drive.
    struct Case {
        const char* typed;
        const char* folder;
    } cases[] = {
        {"D:\\", "D:\\"},
        {"D:", "D:"}, // the drive's current folder, as Windows reads it
        {"D:\\Pobrane", "D:\\Pobrane\\"},
        {"C:/Users/Jan/Downloads/", "C:/Users/Jan/Downloads/"},
        {"\\\\serwer\\pobrane", "\\\\serwer\\pobrane\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadFolderOf(c.typed), c.folder) << c.typed;
#endif
}

TEST(DocumentNames, MatchTheDownloadPatternWithoutRegardToCase) {
    struct Case {
        const char* name;
        bool document;
        bool unfinished;
    } cases[] = {
        {"5261040828-20260221-0F1E2D3C4B5A-21.PDF", true, false},
        {"5261040828-20260221-0f1e2d3c4b5a-21.pdf", true, false},
        {"5261040828-20260221-0F1E2D3C4B5A-21.pdf.part", true, true},
        {"5261040828-20260221-0F1E2D3C4B5A-21.pdf.crdownload", true, true},
        {"5261040828-20260221-0F1E2D3C4B5A-21.Pdf.TMP", true, true},
        {"abcdefghij-20.pdf", true, false},
        {"5261040828-19991231-0F1E2D3C4B5A-21.pdf", false, false},
        {"526104082-20260221-0F1E2D3C4B5A-21.pdf", false, false},
        {"5261040828-20260221-0F1E2D3C4B5A-21.xml", false, false},
        {"5261040828-20.pd", false, false},
        {"faktura.pdf", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDocumentName(c.name), c.document) << c.name;
        EXPECT_EQ(IsUnfinishedDownload(c.name), c.unfinished) << c.name;
    }
}

// As PDF readers take it: the marker anywhere in the last 1024 bytes.
TEST(CompletePdf, BeginsWithItsHeaderAndHoldsItsMarkerInItsLastKilobyte) {
    TempDir dir;
    const std::string body = "%PDF-1.7\n" + std::string(3000, 'x') + "\n";
    struct Case {
        std::string bytes;
        PdfState state;
    } cases[] = {
        {body + "%%EOF", PdfState::Whole},
        {body + "%%EOF\n", PdfState::Whole},
        {body + "%%EOF\r\n\r\n", PdfState::Whole},
        {body + "%%EOF ", PdfState::Whole},
        {body + "%%EOF \n", PdfState::Whole},
        {body + "%%EOF" + std::string(1, '\0'), PdfState::Whole},
        {body + "%%EOF\n2 0 obj\n<<>>\nendobj\nstartxref\n3100\n%%EOF\n ", PdfState::Whole},
        {body + "%%EOF" + std::string(1019, 'y'),
         PdfState::Whole}, // the marker's start: 1024 from the end
        {body + "%%EOF" + std::string(1020, 'y'), PdfState::NoEnd},
        {body + "%%EOF\n" + std::string(1500, 'y'), PdfState::NoEnd}, // written on after an update
        {body + "%%EO", PdfState::NoEnd},
        {body, PdfState::NoEnd},
        {"%PDF-", PdfState::NoEnd},
        {"%PDF-%%EOF", PdfState::Whole},
        {"%PDF%%EOF", PdfState::NotPdf},
        {"x" + body + "%%EOF", PdfState::NotPdf},
        {"%pdf-1.7\n%%EOF", PdfState::NotPdf},
        {"", PdfState::Empty},
    };
    for (const Case& c : cases) {
        const std::string end = c.bytes.substr(c.bytes.size() > 10 ? c.bytes.size() - 10 : 0);
        EXPECT_EQ(CheckPdf(c.bytes), c.state) << c.bytes.size() << " " << end;
        dir.write("doc.pdf", c.bytes);
        EXPECT_EQ(CheckPdfFile(dir.path() / "doc.pdf"), c.state) << c.bytes.size() << " " << end;
    }
    EXPECT_FALSE(IsCompletePdfFile(dir.path() / "absent.pdf"));
}

TEST(DocumentAge, RoundsToWholeSecondsHalvesToEven) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1797508800));
    auto at = [&](std::chrono::milliseconds before) {
        return std::chrono::file_clock::from_sys(now - before);
    };
    EXPECT_EQ(AgeInSeconds(now, at(std::chrono::milliseconds(10400))), 10);
    EXPECT_EQ(AgeInSeconds(now, at(std::chrono::milliseconds(10500))), 10);
    EXPECT_EQ(AgeInSeconds(now, at(std::chrono::milliseconds(10600))), 11);
    EXPECT_EQ(AgeInSeconds(now, at(std::chrono::milliseconds(11500))), 12);
    EXPECT_EQ(AgeInSeconds(now, at(std::chrono::milliseconds(-3000))), -3);
}

// Each step of a filing refused in turn: the filed copy stays as it was and
// no partial copy is left.
TEST(FileDocument, AnyFailedStepKeepsTheFiledCopy) {
    TempDir dir;
    const std::string target = dir.str() + "DOC.PDF";
    for (FilingStep failing : {FilingStep::Create, FilingStep::Write, FilingStep::Sync,
                               FilingStep::Backup, FilingStep::Rename}) {
        dir.write("DOC.PDF", "filed");
        const Filing filing =
            FileDocument("new content", target, [&](FilingStep step) { return step != failing; });
        EXPECT_FALSE(filing.ok) << int(failing);
        EXPECT_EQ(filing.kept, failing == FilingStep::Backup) << int(failing);
        EXPECT_EQ(filing.reason.empty(), filing.kept) << int(failing);
        const bool movedAside = failing == FilingStep::Rename;
        EXPECT_EQ(dir.read(movedAside ? "DOC.BAK" : "DOC.PDF"), "filed") << int(failing);
        EXPECT_FALSE(fs::exists(dir.path() / "DOC.PDF.tmp")) << int(failing);
        fs::remove(dir.path() / "DOC.BAK");
    }
}

// The filing folder on a real full and a real read-only file system.
struct HousekeeperOnSmallDisk : Housekeeper {
    void expectKept(const std::string& last) {
        EXPECT_EQ(t.history().back(), last);
        EXPECT_EQ(readFile(downloads / kOnDisk), kPdf) << "the download copy stays";
        EXPECT_FALSE(fs::exists(filingFolder() / kU));
        EXPECT_FALSE(fs::exists(filingFolder() / (kU + ".tmp"))) << "no partial copy is left";
        EXPECT_TRUE(app.shell.BusyTag.empty());
    }
};

TEST_F(HousekeeperOnSmallDisk, FullDisk) {
#ifdef _WIN32
    GTEST_SKIP() << "a small tmpfs is mounted on Linux only";
#endif
    SmallDisk disk(dir.path() / "small", "size=64k");
    if (!disk.ok()) GTEST_SKIP() << "mounting a small file system is not allowed here";
    useDataPrefix(fromFsPath(disk.path()) + S + "KSeF");
    fs::create_directories(filingFolder());
    disk.fill();
    download(kOnDisk, kPdf, 1);
    tick();
    tick();
    EXPECT_TRUE(logged(pl("Błąd kopiowania: brak miejsca na dysku")));
    expectKept(fromFsPath(filingFolder()) + S + kU);
}

TEST_F(HousekeeperOnSmallDisk, ReadOnlyFilingFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "a read-only tmpfs is mounted on Linux only";
#endif
    SmallDisk disk(dir.path() / "ro", "size=1m");
    if (!disk.ok()) GTEST_SKIP() << "mounting a file system is not allowed here";
    useDataPrefix(fromFsPath(disk.path()) + S + "KSeF");
    fs::create_directories(filingFolder("2602"));
    fs::create_directories(toFsPath(app.config.DataPrefix)); // no 2603 for the sale
    if (!disk.makeReadOnly()) GTEST_SKIP() << "remounting read-only is not allowed here";
    download(kOnDisk, kPdf, 1);
    tick();
    tick();
    EXPECT_TRUE(logged(pl("Błąd kopiowania: dysk tylko do odczytu")));
    expectKept(fromFsPath(filingFolder()) + S + kU);

    // A folder that cannot be made: "Zablokowana" with the folder.
    fs::remove(downloads / kOnDisk);
    const std::string sale = std::string(kNip) + "-20260305-00000000000A-11.PDF";
    download(sale, kPdf, 1);
    tick();
    tick();
    const auto h = t.history();
    ASSERT_GE(h.size(), 2u);
    EXPECT_EQ(h[h.size() - 2], "Zablokowana");
    EXPECT_EQ(h.back(), fromFsPath(filingFolder("2603")) + S);
    EXPECT_TRUE(fs::exists(downloads / sale));
}

// A month folder on a read-only disk: the failure is said once, and again
// only when its reason changes; the download stays and is filed as soon as
// the disk takes it.
TEST_F(HousekeeperOnSmallDisk, AFailedFilingIsSaidOnceRetriedAndNeverArchived) {
#ifdef _WIN32
    GTEST_SKIP() << "a read-only tmpfs is mounted on Linux only";
#endif
    SmallDisk disk(dir.path() / "ro", "size=1m");
    if (!disk.ok()) GTEST_SKIP() << "mounting a file system is not allowed here";
    useDataPrefix(fromFsPath(disk.path()) + S + "KSeF");
    fs::create_directories(filingFolder());
    if (!disk.makeReadOnly()) GTEST_SKIP() << "remounting read-only is not allowed here";
    download(kOnDisk, kPdf, 1);
    for (int i = 0; i < 15; ++i)
        tick();
    const std::string readOnly = pl("Błąd kopiowania: dysk tylko do odczytu");
    EXPECT_EQ(count(readOnly), 1);
    EXPECT_EQ(readFile(downloads / kOnDisk), kPdf);
    EXPECT_FALSE(fs::exists(downloads / "old-KSeF"));

    const std::string setting = f.L3.caption;
    f.L3.caption = dir.str() + "elsewhere" + S;
    tick();
    EXPECT_EQ(t.history().back(), f.L3.caption) << "another reason is said";
    f.L3.caption = setting;
    tick();
    tick();
    EXPECT_EQ(count(readOnly), 2);

    ASSERT_TRUE(disk.makeWritable());
    tick();
    EXPECT_EQ(readFile(filingFolder() / kU), kPdf);
    EXPECT_FALSE(fs::exists(downloads / kOnDisk));
    EXPECT_EQ(count(readOnly), 2);
    EXPECT_EQ(count(filedReport()), 1);
}

// A download folder on a read-only disk: the document is filed, its download
// cannot go, and that is said once.
TEST_F(HousekeeperOnSmallDisk, ADownloadThatCannotBeRemovedIsSaidOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "a read-only tmpfs is mounted on Linux only";
#endif
    SmallDisk disk(dir.path() / "ro-downloads", "size=1m");
    if (!disk.ok()) GTEST_SKIP() << "mounting a file system is not allowed here";
    downloads = disk.path();
    f.L1.caption = fromFsPath(downloads);
    download(kOnDisk, kPdf, 1);
    if (!disk.makeReadOnly()) GTEST_SKIP() << "remounting read-only is not allowed here";
    for (int i = 0; i < 15; ++i)
        tick();
    EXPECT_EQ(readFile(filingFolder() / kU), kPdf);
    EXPECT_EQ(readFile(downloads / kOnDisk), kPdf);
    EXPECT_EQ(count(filedReport()), 1);
    EXPECT_EQ(count(pl("Nie można usunąć z folderu pobranych")), 1);
    EXPECT_EQ(count(pl("Już wcześniej była")), 0);
    EXPECT_TRUE(app.shell.BusyTag.empty());
}

} // namespace
} // namespace ksef
