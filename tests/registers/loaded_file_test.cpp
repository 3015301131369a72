// The register file as the loaded entries describe it: a save finds the file
// as it was read whatever this window changed in the entries since, and finds
// any byte another window changed, though the file keeps its size and time.
#include "registers/loaded_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "core/app.h"
#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"
#include "registers/duplicates.h"
#include "registers/hint_list.h"
#include "registers/merge.h"
#include "registers/register_file.h"
#include "registers/register_test_util.h"

namespace ksef {
namespace {

using test::makeInvoice;
using test::recordBytes;
using test::recordsOf;
using test::TempDir;
using test::TestApp;

// A register in day order whose records carry classes, marks and countries.
std::vector<TInvoice> sixEntries() {
    std::vector<TInvoice> entries;
    for (int n = 1; n <= 6; ++n) {
        TInvoice e = makeInvoice("26120" + std::to_string(n), "K" + std::to_string(n));
        e.vatClass = n % 2 ? 'A' : 0;
        e.mark = n == 2;
        e.country = uint8_t(n == 4 ? 10 : 0);
        entries.push_back(e);
    }
    return entries;
}

// What this window does to its entries between the load and the save.
struct LocalChange {
    const char* what;
    std::function<void(App&)> change;
};

void mergeRows(App& app, const std::vector<TInvoice>& rows) {
    const size_t before = app.reg.Entries.size();
    const MergeResult m = MergeRows(app.reg.Entries, rows, 'Z');
    NoteEntriesAdded(app.reg, before, m.addedAt);
}

const LocalChange kLocalChanges[] = {
    {"nothing", [](App&) {}},
    {"marks set and cleared",
     [](App& app) {
         app.reg.Entries[1].mark = 0;
         app.reg.Entries[4].mark = 1;
     }},
    {"classified", [](App& app) { ClassifyEntries(app.reg.Entries, 'Z'); }},
    {"rows added before, between and after",
     [](App& app) {
         mergeRows(app, {makeInvoice("261130", "N1"), makeInvoice("261203", "N2"),
                         makeInvoice("261203", "N3"), makeInvoice("261231", "N4")});
     }},
    {"all of it, twice",
     [](App& app) {
         mergeRows(app, {makeInvoice("261202", "N1"), makeInvoice("261231", "N4")});
         for (TInvoice& e : app.reg.Entries)
             e.mark = 1;
         ClassifyEntries(app.reg.Entries, 'Z');
         mergeRows(app, {makeInvoice("261201", "N5")});
         app.reg.Entries[0].mark = 0;
     }},
};

// Another window's save that keeps the file's size and time: one byte of one
// record changed, or none.
struct OtherSave {
    const char* what;
    int record = -1; // none
    size_t offset = 0;
};
const OtherSave kOtherSaves[] = {
    {"none"},
    {"a class", 2, offsetof(TInvoice, vatClass)},
    {"a mark", 0, offsetof(TInvoice, mark)},
    {"a country", 3, offsetof(TInvoice, country)},
    {"a KSeF number", 5, offsetof(TInvoice, ksefNo) + 2},
    {"a byte behind a length", 1, offsetof(TInvoice, partyName) + 40},
};

TEST(LoadedFile, ASaveFindsTheFileAsReadAndEveryByteAnotherWindowChanged) {
    for (const LocalChange& local : kLocalChanges) {
        for (const OtherSave& other : kOtherSaves) {
            SCOPED_TRACE(std::string(local.what) + ", the other window changed " + other.what);
            TempDir dir;
            TestApp t;
            App& app = t.app;
            app.config.DataPrefix = dir.str() + "KSeF";
            app.shell.RegisterCode = "2612Z";
            const std::vector<TInvoice> read = sixEntries();
            dir.write("KSeF-Z.OKS", recordBytes(read));
            LoadRegister(app);
            ASSERT_EQ(app.reg.EntryCount(), 6);
            local.change(app);

            const std::filesystem::path path = dir.path() / "KSeF-Z.OKS";
            if (other.record >= 0) {
                const auto time = std::filesystem::last_write_time(path);
                std::string bytes = recordBytes(read);
                bytes[size_t(other.record) * sizeof(TInvoice) + other.offset] ^= 0x21;
                dir.write("KSeF-Z.OKS", bytes);
                std::filesystem::last_write_time(path, time);
            }
            const std::vector<TInvoice> mine = app.reg.Entries;
            const SaveOutcome saved =
                SaveRegister(app, [](std::vector<TInvoice>&) { return true; });
            if (other.record < 0) {
                EXPECT_EQ(saved, SaveOutcome::Saved);
                EXPECT_EQ(dir.read("KSeF-Z.OKS"), recordBytes(mine));
            } else {
                EXPECT_EQ(saved, SaveOutcome::SavedAfterReload);
            }

            // Saved, the file is described anew: the next save finds it too.
            if (saved == SaveOutcome::Saved) {
                local.change(app);
                const std::vector<TInvoice> again = app.reg.Entries;
                EXPECT_EQ(SaveRegister(app), SaveOutcome::Saved);
                EXPECT_EQ(dir.read("KSeF-Z.OKS"), recordBytes(again));
            }
        }
    }
}

// A change of the entries that the description cannot follow (entries dropped
// for their month) keeps the file's records whole: the save still finds the
// file as it was read.
TEST(LoadedFile, EntriesDroppedKeepTheRecordsWhole) {
    TempDir dir;
    TestApp t;
    App& app = t.app;
    app.config.DataPrefix = dir.str() + "KSeF";
    app.shell.RegisterCode = "2612Z";
    std::vector<TInvoice> read = sixEntries();
    read.insert(read.begin() + 2, makeInvoice("191201", "OLD")); // no register month
    dir.write("KSeF-Z.OKS", recordBytes(read));
    LoadRegister(app);
    EXPECT_EQ(app.reg.EntryCount(), 6);
    mergeRows(app, {makeInvoice("261203", "N1"), makeInvoice("", "NO MONTH")});
    app.reg.Entries[0].mark = 1;
    const std::vector<TInvoice> expected = [&] {
        std::vector<TInvoice> e = app.reg.Entries;
        std::erase_if(e, [](const TInvoice& x) { return x.ksefNo.view() == "NO MONTH"; });
        return e;
    }();
    EXPECT_EQ(SaveRegister(app), SaveOutcome::Saved);
    EXPECT_EQ(dir.read("KSeF-Z.OKS"), recordBytes(expected));
}

// The check of the entries added gives what the check of all gives, on
// registers whose other entries hold no repeated number and no entry without a
// month (as a load or a save leaves them).
TEST(DuplicatesOfAdded, FindWhatTheWholeCheckFinds) {
    std::mt19937 random(20261231);
    for (int round = 0; round < 400; ++round) {
        const int size = 1 + int(random() % 40);
        std::vector<TInvoice> entries;
        std::vector<size_t> added;
        std::vector<std::string> numbers;
        for (int i = 0; i < size; ++i) {
            const bool isAdded = random() % 4 == 0;
            std::string number;
            // Checked entries have numbers of their own; added ones may take
            // any number seen, or one of another length with the same end.
            if (isAdded && !numbers.empty() && random() % 3 == 0)
                number = numbers[random() % numbers.size()];
            else if (isAdded && random() % 5 == 0)
                number = "X" + std::to_string(random() % 3) + "-00";
            else
                number = "5261040828-20261201-" + std::to_string(1000 + i) + "-00";
            if (!isAdded) numbers.push_back(number);
            TInvoice e = makeInvoice(isAdded && random() % 9 == 0 ? "" : "261201", number);
            e.mark = uint8_t(random() % 2);
            if (isAdded) added.push_back(entries.size());
            entries.push_back(e);
        }
        std::vector<TInvoice> whole = entries, ofAdded = entries;
        const DuplicateCheck expected = markDuplicates(whole);
        const DuplicateCheck found = markDuplicatesOfAdded(ofAdded, added);
        EXPECT_EQ(found.repeated, expected.repeated) << round;
        EXPECT_EQ(found.dropped, expected.dropped) << round;
        EXPECT_EQ(recordBytes(ofAdded), recordBytes(whole)) << round;
    }
}

} // namespace
} // namespace ksef
