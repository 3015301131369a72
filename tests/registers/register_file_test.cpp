/*
 * Tests loading and saving the register file of fixed-size invoice records: byte-exact round
 * trips, trailing pieces and damaged length bytes, the entry limit, and refusal to overwrite a
 * register that could not be read or belongs to another kind. It also tests saves that stay
 * recoverable whichever step fails or where the program dies. RegisterFixture points the data
 * prefix at a temporary folder, so the files appear as KSeF-Z.OKS, its backup KSeB-Z.OKS and the
 * temporary KSeF.OKS, and it searches the app's log history. Save steps are steered through the
 * global saveStepHook, which tests set before SaveRegister and clear afterwards.
 */
#include "registers/register_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "core/status.h"
#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"
#include "registers/register_test_util.h"
#include "text/cp1250.h"
#include "text/paths.h"

namespace ksef {
namespace {

using test::addEntry;
using test::changeEntries;
using test::makeInvoice;
using test::recordBytes;
using test::recordsOf;
using test::TempDir;
using test::TestApp;

namespace fs = std::filesystem;

// One record written byte by byte from the offsets of the format, with
// leftovers behind the lengths as another program may leave them.
std::string handMadeRecord() {
    // Each record is 200 bytes and each field is a length byte followed by its fixed width. A
    // field at offset 0 with width 4 therefore ends at byte 4, and the next starts at 5. put fills
    // the whole width with the filler and then overlays the value, so filler stays behind the
    // value.
    std::string r(200, '\0');
    auto put = [&](size_t offset, size_t width, const std::string& value, char filler) {
        r[offset] = char(value.size());
        for (size_t i = 0; i < width; ++i)
            r[offset + 1 + i] = filler;
        r.replace(offset + 1, value.size(), value);
    };
    put(0, 4, "2612", '\0');
    put(5, 6, "261210", '\0');
    put(12, 10, "811569869", 'q');
    put(23, 50, "Muster Handel GmbH", ' ');
    put(74, 35, "5261040828-20261210-4F2A10B3C5D7-73", '\0');
    put(110, 20, "FV/2026/12/0412", 'x');
    put(131, 10, "10.12.2026", '\0');
    put(142, 10, "10.12.2026", '\0');
    put(153, 10, "1023,58", '9');
    put(164, 10, "1259,00", '\0');
    put(175, 10, "235,42", '\0');
    put(186, 10, "Online", '\0');
    // These single bytes are read back as vatClass and country; the final byte stays zero.
    r[197] = 'A';
    r[198] = 10;
    r[199] = 0;
    return r;
}

struct RegisterFixture : ::testing::Test {
    TempDir dir;
    TestApp t;
    App& app = t.app;

    void SetUp() override {
        // The prefix plus the kind suffix names the files: with code 2612Z the register is
        // KSeF-Z.OKS in this folder.
        app.config.DataPrefix = dir.str() + "KSeF";
        app.config.CompanyNip = "3330007771";
        app.shell.RegisterCode = "2612Z";
    }
    std::string file(const std::string& name) const { return dir.read(name); }
    bool has(const std::string& name) const { return fs::exists(dir.path() / name); }
    bool logged(const std::string& line) const {
        auto h = t.history();
        return std::find(h.begin(), h.end(), line) != h.end();
    }
    bool loggedStarting(const std::string& start) const {
        for (const std::string& line : t.history())
            if (line.starts_with(start)) return true;
        return false;
    }
};

TEST_F(RegisterFixture, ReadsAndWritesTheRecordLayoutByteForByte) {
    const std::string record = handMadeRecord();
    // The 120-byte piece is less than a record and does not load. It still reaches the backup,
    // because the save keeps the old file whole under the backup name.
    dir.write("KSeF-Z.OKS", record + record.substr(0, 120) /* a short trailing piece */);
    LoadRegister(app);
    ASSERT_EQ(app.reg.EntryCount(), 1);
    const TInvoice& e = app.reg.Entries[0];
    EXPECT_EQ(e.monthKey.str(), "2612");
    EXPECT_EQ(e.dayKey.str(), "261210");
    EXPECT_EQ(e.partyId.str(), "811569869");
    EXPECT_EQ(e.partyName.str(), "Muster Handel GmbH");
    EXPECT_EQ(e.ksefNo.str(), "5261040828-20261210-4F2A10B3C5D7-73");
    EXPECT_EQ(e.invoiceNo.str(), "FV/2026/12/0412");
    EXPECT_EQ(e.issueDate.str(), "10.12.2026");
    EXPECT_EQ(e.net.str(), "1023,58");
    EXPECT_EQ(e.sendMode.str(), "Online");
    EXPECT_EQ(e.vatClass, 'A');
    EXPECT_EQ(e.country, 10);
    // The log line names the file read and the number of records loaded.
    EXPECT_TRUE(logged("Odczyt: " + dir.str() + "KSeF-Z.OKS,   poz. 1"));

    SaveRegister(app);
    EXPECT_EQ(file("KSeF-Z.OKS"), record) << "the bytes behind the lengths travel unchanged";
    EXPECT_EQ(file("KSeB-Z.OKS"), record + record.substr(0, 120));
    // After a successful save no temporary file is left.
    EXPECT_FALSE(has("KSeF.OKS"));
    EXPECT_TRUE(logged("Zapis:  " + dir.str() + "KSeF-Z.OKS,   poz. 1"));
}

TEST_F(RegisterFixture, FixtureRegisterReadsAndWritesBackUnchanged) {
    std::ifstream in(std::string(KSEF_SAMPLES_DIR) + "/register-z.oks", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Three records of 200 bytes make the 600 bytes checked here.
    ASSERT_EQ(bytes.size(), 600u);
    dir.write("KSeF-Z.OKS", bytes);
    LoadRegister(app);
    ASSERT_EQ(app.reg.EntryCount(), 3);
    EXPECT_EQ(app.reg.Entries[1].partyName.str(), "Alza.cz a.s.");
    EXPECT_EQ(app.reg.Entries[1].country, 5);
    EXPECT_EQ(app.reg.Entries[1].mark, 1);
    SaveRegister(app);
    EXPECT_EQ(file("KSeF-Z.OKS"), bytes);
}

TEST_F(RegisterFixture, ThreeWholeRecordsAndAPiece) {
    std::vector<TInvoice> entries;
    for (int i = 0; i < 3; ++i)
        entries.push_back(makeInvoice("26121" + std::to_string(i), "K" + std::to_string(i)));
    // Fifty stray bytes after three records are less than one record and are ignored.
    dir.write("KSeF-Z.OKS", recordBytes(entries) + std::string(50, 'x'));
    LoadRegister(app);
    EXPECT_EQ(app.reg.EntryCount(), 3);
}

TEST_F(RegisterFixture, AbsentFileIsAnEmptyRegisterSilently) {
    // An entry left from earlier must go: a missing file loads as an empty register, not as the
    // previous entries.
    app.reg.Entries.push_back(makeInvoice("261201", "A"));
    LoadRegister(app);
    EXPECT_EQ(app.reg.EntryCount(), 0);
    EXPECT_TRUE(app.form.LBhis.items.empty());
}

TEST_F(RegisterFixture, EmptyRegisterIsNeverWritten) {
    // With nothing loaded the entry list is empty, so the save touches no file: the stale content
    // stays and neither backup nor temporary appears.
    dir.write("KSeF-Z.OKS", "old");
    SaveRegister(app);
    EXPECT_EQ(file("KSeF-Z.OKS"), "old");
    EXPECT_FALSE(has("KSeB-Z.OKS"));
    EXPECT_FALSE(has("KSeF.OKS"));
}

TEST_F(RegisterFixture, FourCharacterCodeUsesKindX) {
    // A code without the trailing kind letter selects the suffix x. The second save finds the
    // first file and keeps it under the backup name.
    app.shell.RegisterCode = "2602";
    LoadRegister(app);
    changeEntries(app, {makeInvoice("260201", "A")});
    SaveRegister(app);
    EXPECT_TRUE(has("KSeF-x.OKS"));
    changeEntries(app, {makeInvoice("260202", "B")});
    SaveRegister(app);
    EXPECT_TRUE(has("KSeB-x.OKS"));
}

TEST_F(RegisterFixture, DropsEntriesWithoutARegisterMonth) {
    // Only entries of the register's month 2612 survive; the entry of month 1912 and the one with
    // no month are dropped.
    std::vector<TInvoice> entries = {makeInvoice("261201", "A"), makeInvoice("191201", "B"),
                                     makeInvoice("", "C"), makeInvoice("261202", "D")};
    dir.write("KSeF-Z.OKS", recordBytes(entries));
    LoadRegister(app);
    ASSERT_EQ(app.reg.EntryCount(), 2);
    EXPECT_EQ(app.reg.Entries[0].ksefNo.str(), "A");
    EXPECT_EQ(app.reg.Entries[1].ksefNo.str(), "D");
}

TEST_F(RegisterFixture, DamagedRecordsLoadWithinTheirFields) {
    std::string record = handMadeRecord();
    record[0] = 4;
    // A length byte above its field's width is limited to the width when read, yet the raw record
    // is kept and written back byte for byte.
    record[23] = char(255); // partyName longer than its 50
    record[74] = char(200); // ksefNo longer than its 35
    record[198] = char(77); // no such country
    dir.write("KSeF-Z.OKS", record);
    LoadRegister(app);
    ASSERT_EQ(app.reg.EntryCount(), 1);
    EXPECT_EQ(app.reg.Entries[0].partyName.str().size(), 50u);
    EXPECT_EQ(app.reg.Entries[0].ksefNo.view().size(), 35u);
    EXPECT_EQ(euPrefixOf(app.reg.Entries[0].country), "");
    SaveRegister(app);
    EXPECT_EQ(file("KSeF-Z.OKS"), record) << "what was read is written back unchanged";
}

TEST_F(RegisterFixture, RegisterBeyondTheLimitIsRefusedAndNeverOverwritten) {
    // The file is one record longer than kMaxEntries records. It is refused as a whole, and the
    // register is marked Unreadable.
    const std::string big(size_t(kMaxEntries + 1) * 200, '\0');
    std::string bytes = big;
    bytes[0] = 4;
    bytes.replace(1, 4, "2612");
    dir.write("KSeF-Z.OKS", bytes);
    LoadRegister(app);
    EXPECT_EQ(app.reg.EntryCount(), 0);
    EXPECT_TRUE(app.reg.Unreadable);
    EXPECT_TRUE(loggedStarting(pl("Rejestr ponad 15000 pozycji, nie wczytany: ")));

    // Unreadable blocks the save even with entries present, so the oversized file is kept and no
    // backup is made.
    app.reg.Entries = {makeInvoice("261201", "A")};
    SaveRegister(app);
    EXPECT_EQ(file("KSeF-Z.OKS"), bytes);
    EXPECT_FALSE(has("KSeB-Z.OKS"));
    EXPECT_TRUE(logged(pl("Błąd zapisu rejestru: ") + dir.str() + "KSeF-Z.OKS"));
}

TEST_F(RegisterFixture, RegisterThatCannotBeReadIsNeverOverwritten) {
    // A folder in the register's place makes the read fail although the name exists, which marks
    // the register Unreadable.
    fs::create_directories(dir.path() / "KSeF-Z.OKS" / "inside");
    LoadRegister(app);
    EXPECT_TRUE(app.reg.Unreadable);
    EXPECT_TRUE(logged(pl("Błąd odczytu rejestru: ") + dir.str() + "KSeF-Z.OKS"));
    app.reg.Entries = {makeInvoice("261201", "A")};
    SaveRegister(app);
    EXPECT_TRUE(fs::exists(dir.path() / "KSeF-Z.OKS" / "inside"));
    EXPECT_TRUE(logged(pl("Błąd zapisu rejestru: ") + dir.str() + "KSeF-Z.OKS"));
}

TEST_F(RegisterFixture, ExactlyTheLimitLoads) {
    // Every entry gets its own number so that none is a duplicate; exactly kMaxEntries records
    // still load.
    std::vector<TInvoice> entries(size_t(kMaxEntries), makeInvoice("261201", ""));
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].ksefNo.set("K" + std::to_string(i));
    dir.write("KSeF-Z.OKS", recordBytes(entries));
    LoadRegister(app);
    EXPECT_EQ(app.reg.EntryCount(), kMaxEntries);
    EXPECT_FALSE(app.reg.Unreadable);
}

// Interrupting a save: each step fails as the system would refuse it, or the
// program dies there.
struct Interruption {
    // The save step at which the hook intervenes.
    SaveStep step;
    // true: the step throws Crash, as if the program died there; false: the step reports failure
    // and SaveRegister takes its error path.
    bool crash;
    // When set, LinkBackup always fails, so the save must keep its backup by moving the file.
    bool withoutLinks; // a file system that offers no hard links
};

// Globals read by failingStep, because saveStepHook takes a plain function, which cannot capture
// the test's parameters.
SaveStep g_failAt;
bool g_crash;
bool g_withoutLinks;
struct Crash {};

// Returning false refuses a step. LinkBackup is refused first when links are off; the chosen step
// is then refused or, for a crash, throws out of SaveRegister.
bool failingStep(SaveStep step) {
    if (g_withoutLinks && step == SaveStep::LinkBackup) return false;
    if (step != g_failAt) return true;
    if (g_crash) throw Crash{};
    return false;
}

struct InterruptedSave : RegisterFixture, ::testing::WithParamInterface<Interruption> {
    // Clears the hook even when an assertion ends the test early, so no later test runs with it.
    void TearDown() override { saveStepHook = nullptr; }
};

TEST_P(InterruptedSave, TheRegisterIsNeverLost) {
    const Interruption in = GetParam();
    std::vector<TInvoice> old = {makeInvoice("261201", "OLD1"), makeInvoice("261202", "OLD2")};
    std::vector<TInvoice> older = {makeInvoice("261101", "OLDER")};
    dir.write("KSeF-Z.OKS", recordBytes(old));
    dir.write("KSeB-Z.OKS", recordBytes(older));
    // fresh is old plus one entry, so whatever the interruption, the register loaded next must
    // equal one of the two whole lists.
    std::vector<TInvoice> fresh = old;
    fresh.push_back(makeInvoice("261203", "NEW"));

    LoadRegister(app);
    changeEntries(app, fresh);
    g_failAt = in.step;
    g_crash = in.crash;
    g_withoutLinks = in.withoutLinks;
    saveStepHook = failingStep;
    bool crashed = false;
    try {
        SaveRegister(app);
    } catch (const Crash&) {
        crashed = true;
    }
    saveStepHook = nullptr;
    EXPECT_EQ(crashed, in.crash);
    // A refused step must not log the success line and must leave the current file with the old
    // bytes.
    if (!in.crash) {
        EXPECT_TRUE(logged(pl("Błąd zapisu rejestru: ") + dir.str() + "KSeF-Z.OKS"));
        EXPECT_FALSE(loggedStarting("Zapis:"));
        EXPECT_EQ(file("KSeF-Z.OKS"), recordBytes(old)) << "a refused save leaves the register";
    }

    // The next start loads a whole register: the old one or the new one.
    TestApp next;
    next.app.config = app.config;
    next.app.shell.RegisterCode = "2612Z";
    LoadRegister(next.app);
    const std::string loaded = recordBytes(next.app.reg.Entries);
    EXPECT_TRUE(loaded == recordBytes(old) || loaded == recordBytes(fresh))
        << "entries loaded: " << next.app.reg.EntryCount();
    EXPECT_FALSE(next.app.reg.Unreadable);
    EXPECT_TRUE(has("KSeF-Z.OKS")) << "the recovered register is back under its name";
}

// Every step that can be refused runs once, RenameTemp with and without links; crashes run at each
// step after creation, including SyncFolder, which comes once the new register already has its
// name.
INSTANTIATE_TEST_SUITE_P(EachStep, InterruptedSave,
                         ::testing::Values(Interruption{SaveStep::CreateTemp, false, false},
                                           Interruption{SaveStep::WriteTemp, false, false},
                                           Interruption{SaveStep::SyncTemp, false, false},
                                           Interruption{SaveStep::EraseBackup, false, false},
                                           Interruption{SaveStep::MoveBackup, false, true},
                                           Interruption{SaveStep::RenameTemp, false, false},
                                           Interruption{SaveStep::RenameTemp, false, true},
                                           Interruption{SaveStep::WriteTemp, true, false},
                                           Interruption{SaveStep::SyncTemp, true, false},
                                           Interruption{SaveStep::EraseBackup, true, false},
                                           Interruption{SaveStep::LinkBackup, true, false},
                                           Interruption{SaveStep::MoveBackup, true, true},
                                           Interruption{SaveStep::RenameTemp, true, false},
                                           Interruption{SaveStep::RenameTemp, true, true},
                                           Interruption{SaveStep::SyncFolder, true, false}));

// The folder is made durable once the new register has its name: synced
// before the rename, a power cut could still bring the older register back.
struct StepsSeen {
    // Static members let the capture-free hook record into them: steps lists every step in order,
    // and atFolderSync holds the register file's bytes as they were when SyncFolder was called.
    static inline std::vector<SaveStep> steps;
    static inline std::string path;
    static inline std::string atFolderSync;
    static bool hook(SaveStep step) {
        steps.push_back(step);
        if (step == SaveStep::SyncFolder) {
            std::ifstream in(path, std::ios::binary);
            atFolderSync.assign(std::istreambuf_iterator<char>(in), {});
        }
        return true;
    }
};

TEST_F(RegisterFixture, TheFolderIsSyncedAfterTheRename) {
    const std::vector<TInvoice> old = {makeInvoice("261201", "OLD")};
    std::vector<TInvoice> fresh = old;
    fresh.push_back(makeInvoice("261202", "NEW"));
    for (bool withLinks : {true, false}) {
        SCOPED_TRACE(withLinks ? "the backup linked" : "the backup moved");
        dir.write("KSeF-Z.OKS", recordBytes(old));
        LoadRegister(app);
        changeEntries(app, fresh);
        StepsSeen::steps.clear();
        StepsSeen::atFolderSync.clear();
        StepsSeen::path = dir.str() + "KSeF-Z.OKS";
        // Without links, the wrapper still records each step but refuses LinkBackup, forcing the
        // moved backup; the unary plus turns the lambda into the plain function the hook takes.
        saveStepHook = withLinks ? StepsSeen::hook : +[](SaveStep step) {
            return StepsSeen::hook(step) && step != SaveStep::LinkBackup;
        };
        const SaveOutcome saved = SaveRegister(app);
        saveStepHook = nullptr;
        EXPECT_EQ(saved, SaveOutcome::Saved);
        ASSERT_GE(StepsSeen::steps.size(), 2u);
        EXPECT_EQ(StepsSeen::steps.back(), SaveStep::SyncFolder);
        // RenameTemp just before the single SyncFolder shows that the folder is synced once the
        // new file has its name.
        EXPECT_EQ(StepsSeen::steps[StepsSeen::steps.size() - 2], SaveStep::RenameTemp);
        EXPECT_EQ(
            std::count(StepsSeen::steps.begin(), StepsSeen::steps.end(), SaveStep::SyncFolder), 1);
        EXPECT_EQ(StepsSeen::atFolderSync, recordBytes(fresh)) << "the new register has its name";
    }
}

TEST_F(RegisterFixture, RecoveryAfterACrashBetweenTheRenamesTakesTheNewRegister) {
    std::vector<TInvoice> old = {makeInvoice("261201", "OLD")};
    std::vector<TInvoice> fresh = {makeInvoice("261201", "OLD"), makeInvoice("261202", "NEW")};
    // The state a crash leaves when the current file was moved aside and the
    // temporary file not yet renamed.
    dir.write("KSeB-Z.OKS", recordBytes(old));
    // The backup is dated an hour back, so it is older than the temporary file written next.
    fs::last_write_time(dir.path() / "KSeB-Z.OKS",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    dir.write("KSeF.OKS", recordBytes(fresh));
    LoadRegister(app);
    EXPECT_EQ(recordBytes(app.reg.Entries), recordBytes(fresh));
    EXPECT_EQ(file("KSeF-Z.OKS"), recordBytes(fresh));
    EXPECT_FALSE(has("KSeF.OKS"));
    // Loading puts the temporary file's records under the register's name, removes the temporary,
    // and logs which file it recovered from.
    EXPECT_TRUE(logged("Odtworzono rejestr z pliku: " + dir.str() + "KSeF.OKS"));

    // A temporary file of the other kind is not taken for this register.
    TempDir other;
    app.config.DataPrefix = other.str() + "KSeF";
    // This KSeF number begins with the configured company NIP, as a sale's would. Loading the
    // purchase register therefore returns the backup's entries, not these.
    std::vector<TInvoice> sales = {makeInvoice("261201", "3330007771-20261201-1")};
    other.write("KSeB-Z.OKS", recordBytes(old));
    fs::last_write_time(other.path() / "KSeB-Z.OKS",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    other.write("KSeF.OKS", recordBytes(sales));
    LoadRegister(app);
    EXPECT_EQ(recordBytes(app.reg.Entries), recordBytes(old));
}

// A small file system of its own, when the test may mount one.
struct Mount {
#ifdef _WIN32
    static constexpr const char* kCannot = "Windows cannot mount a small file system on a folder";
#else
    static constexpr const char* kCannot = "mounting a file system is not allowed here";
#endif
    fs::path point;
    bool ok = false;
    // Mounting needs privileges, so ok records whether it worked; tests skip on false, and the
    // destructor unmounts only what was mounted.
    explicit Mount(const fs::path& at, const std::string& options) : point(at) {
        fs::create_directories(point);
#ifndef _WIN32
        std::string command =
            "mount -t tmpfs -o " + options + " ksef-test " + point.string() + " 2>/dev/null";
        ok = std::system(command.c_str()) == 0;
#else
        (void)options;
#endif
    }
    // Lets a test turn the mount read-only after it has written the register there.
    bool remount(const std::string& options) {
        std::string command = "mount -o remount," + options + " " + point.string() + " 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }
    ~Mount() {
        if (ok) std::system(("umount " + point.string() + " 2>/dev/null").c_str());
    }
};

TEST_F(RegisterFixture, FullDiskKeepsTheOldRegisterAndSaysSo) {
    Mount disk(dir.path() / "small", "size=64k");
    if (!disk.ok) GTEST_SKIP() << Mount::kCannot;
    app.config.DataPrefix = (dir.path() / "small").string() + "/KSeF";
    std::vector<TInvoice> old(100, makeInvoice("261201", "OLD")); // 20 000 bytes
    { std::ofstream(disk.point / "KSeF-Z.OKS", std::ios::binary) << recordBytes(old); }
    LoadRegister(app);
    // The 400 new records need 80 000 bytes, more than the 64k mount holds, so writing the
    // temporary file fails and the old file must stay unchanged.
    changeEntries(app, std::vector<TInvoice>(400, makeInvoice("261202", "NEW"))); // 80 000 bytes
    SaveRegister(app);
    EXPECT_TRUE(logged(pl("Błąd zapisu rejestru: ") + app.config.DataPrefix + "-Z.OKS"));
    std::ifstream in(disk.point / "KSeF-Z.OKS", std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, recordBytes(old));
    EXPECT_FALSE(fs::exists(disk.point / "KSeF.OKS")) << "no half-written file is left";
}

TEST_F(RegisterFixture, ReadOnlyFolderKeepsTheOldRegisterAndSaysSo) {
    Mount disk(dir.path() / "ro", "size=1m");
    if (!disk.ok) GTEST_SKIP() << Mount::kCannot;
    app.config.DataPrefix = (dir.path() / "ro").string() + "/KSeF";
    std::vector<TInvoice> old = {makeInvoice("261201", "OLD")};
    { std::ofstream(disk.point / "KSeF-Z.OKS", std::ios::binary) << recordBytes(old); }
    // Remounting read-only after writing gives a register that still reads but whose folder
    // refuses the temporary file.
    if (!disk.remount("ro")) GTEST_SKIP() << "remounting read-only is not allowed here";
    LoadRegister(app);
    ASSERT_EQ(app.reg.EntryCount(), 1) << "a write-protected register still reads";
    // addEntry notes the added entry, so the save has a change to write.
    addEntry(app, makeInvoice("261202", "NEW"));
    SaveRegister(app);
    EXPECT_TRUE(logged(pl("Błąd zapisu rejestru: ") + app.config.DataPrefix + "-Z.OKS"));
    std::ifstream in(disk.point / "KSeF-Z.OKS", std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, recordBytes(old));
}

TEST_F(RegisterFixture, EntriesAreNeverSavedIntoTheOtherKindsFile) {
    const std::vector<TInvoice> purchases = {makeInvoice("261201", "A"),
                                             makeInvoice("261202", "B")};
    dir.write("KSeF-Z.OKS", recordBytes(purchases));
    LoadRegister(app);
    // Both a sales code and a kind-x code are tried after the purchase register was loaded. The
    // changed mark gives the save something to write, yet it is refused because the loaded file's
    // name differs from the current code's.
    for (const char* code : {"2612S", "2612"}) {
        app.shell.RegisterCode = code; // switched without loading
        app.reg.Entries[0].mark = 1;
        EXPECT_EQ(SaveRegister(app), SaveOutcome::Refused) << code;
    }
    EXPECT_FALSE(has("KSeF-S.OKS"));
    EXPECT_FALSE(has("KSeF-x.OKS"));
    EXPECT_EQ(file("KSeF-Z.OKS"), recordBytes(purchases));
    EXPECT_TRUE(logged(pl("Nie zapisano: wczytany jest rejestr KSeF-Z.OKS, nie KSeF-S.OKS")));
    app.shell.RegisterCode = "2612Z";
    // Back on the code that was loaded, the same entries save.
    EXPECT_EQ(SaveRegister(app), SaveOutcome::Saved);
}

} // namespace
} // namespace ksef
