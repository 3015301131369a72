// Two windows on one company: no save may lose what the other window saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "app/import.h"
#include "app/sheet_handlers.h"
#include "core/app.h"
#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"
#include "registers/register_file.h"
#include "registers/register_test_util.h"
#include "sheet/sheet_builder.h"
#include "text/cp1250.h"
#include "text/file_lock.h"

namespace ksef {
namespace {

using test::makeInvoice;
using test::recordBytes;
using test::recordsOf;
using test::TempDir;
using test::TestApp;

std::string sample(const std::string& name) {
    std::ifstream in(std::string(KSEF_SAMPLES_DIR) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A window past its start-up on the purchases of December.
struct Window : TestApp {
    explicit Window(const std::string& dataPrefix) {
        app.config.DataPrefix = dataPrefix;
        app.config.CompanyNip = "3330007771";
        app.shell.RegisterCode = "2612Z";
        app.shell.TickCount = 5;
        app.shell.IdleLimit = 540;
        app.shell.SheetPixelHeight = 560;
        app.form.A2.height = 561;
        app.form.BBimp.enabled = false;
        app.form.Pusu.visible = false;
        LoadRegister(app);
        app.sheet.CurrentSheet = 0;
        BuildSheet(app);
    }
    bool logged(const std::string& start) const {
        const auto h = history();
        return std::any_of(h.begin(), h.end(),
                           [&](const std::string& line) { return line.starts_with(start); });
    }
};

struct TwoWindows : ::testing::Test {
    TempDir dir;
    std::string prefix = dir.str() + "KSeF";
    void SetUp() override {
        // Ten purchases of November, the first of them marked.
        std::vector<TInvoice> ten;
        for (int n = 1; n <= 10; ++n)
            ten.push_back(makeInvoice("2611" + std::string(n < 10 ? "0" : "") +
                                          std::to_string(n),
                                      "5261040828-202611" + std::string(n < 10 ? "0" : "") +
                                          std::to_string(n) + "-00000000000" +
                                          std::to_string(n % 10) + "-00"));
        ten[0].mark = 1;
        dir.write("KSeF-Z.OKS", recordBytes(ten));
    }
    std::vector<TInvoice> file() const { return recordsOf(dir.read("KSeF-Z.OKS")); }
    // The first window imports the six sample purchases of December.
    void importSample(Window& w) {
        w.clipboard.content = sample("purchases-table.txt");
        w.clipboard.holdsText = true;
        ImportClipboard(w.app);
        ASSERT_EQ(file().size(), 16u);
    }
};

TEST_F(TwoWindows, ClearingMarksInTheOtherWindowKeepsTheImportedEntries) {
    Window first(prefix), second(prefix);
    importSample(first);
    // The save reads the register again: the hint list is then written anew,
    // as after a plain save, also where the other window's list is missing.
    const std::string listed = dir.read("KSeF-Z.TXT");
    std::filesystem::remove(dir.path() / "KSeF-Z.TXT");

    second.app.reg.Entries[0].mark = 1;
    zazKlik(second.app);

    const std::vector<TInvoice> saved = file();
    ASSERT_EQ(saved.size(), 16u) << "the six imported entries stay";
    for (const TInvoice& e : saved)
        EXPECT_EQ(e.mark, 0) << "the marks are cleared on the register as it is now";
    EXPECT_TRUE(second.logged(pl("Rejestr zmieniony w innym oknie")));
    EXPECT_EQ(second.app.reg.EntryCount(), 16);
    const std::string hints = dir.read("KSeF-Z.TXT");
    EXPECT_EQ(std::count(hints.begin(), hints.end(), '\n'), 16) << "the list follows the register";
    EXPECT_EQ(hints, listed);
}

TEST_F(TwoWindows, DeletingInTheOtherWindowKeepsTheImportedEntries) {
    Window first(prefix), second(prefix);
    importSample(first);
    std::vector<std::string> expected;
    for (const TInvoice& e : file())
        expected.push_back(e.ksefNo.str());

    second.window.pointerY = 13 * 1 + 35; // the second row: an unmarked entry
    second.app.sheet.CurrentSheet = 0;
    second.app.shell.RegisterCode = "2611Z";
    BuildSheet(second.app);
    A4de(second.app);
    usuKlik(second.app);

    std::vector<std::string> kept;
    for (const TInvoice& e : file())
        kept.push_back(e.ksefNo.str());
    ASSERT_EQ(kept.size(), 15u);
    std::erase(expected, "5261040828-20261102-000000000002-00");
    EXPECT_EQ(kept, expected) << "only the entry asked for is gone";
}

TEST_F(TwoWindows, AnImportMergesIntoWhatTheOtherWindowSavedMeanwhile) {
    Window first(prefix), second(prefix);
    // While the second window imports, the first clears its marks.
    second.window.onPump = [&] {
        // After the merge, before the save.
        if (file()[0].mark == 1 && second.logged(pl("W pliku KSeF-Z"))) {
            first.app.reg.Entries[0].mark = 1;
            zazKlik(first.app);
        }
    };
    second.clipboard.content = sample("purchases-table.txt");
    second.clipboard.holdsText = true;
    ImportClipboard(second.app);
    second.window.onPump = nullptr;

    const std::vector<TInvoice> saved = file();
    ASSERT_EQ(saved.size(), 16u);
    EXPECT_EQ(saved[0].mark, 0) << "the other window's change stays";
    EXPECT_EQ(saved.back().mark, 1) << "new entries are marked";
    EXPECT_TRUE(second.logged(pl("Rejestr zmieniony w innym oknie")));
}

TEST_F(TwoWindows, ASaveWithNothingToRedoIsRefusedAndTheFreshRegisterLoaded) {
    Window first(prefix), second(prefix);
    importSample(first);
    const std::string before = dir.read("KSeF-Z.OKS");
    second.app.reg.Entries.pop_back();
    EXPECT_EQ(SaveRegister(second.app), SaveOutcome::Refused);
    EXPECT_EQ(dir.read("KSeF-Z.OKS"), before);
    EXPECT_EQ(second.app.reg.EntryCount(), 16);
    EXPECT_TRUE(second.logged(pl("Zmiany z tego okna nie zapisano.")));
}

TEST_F(TwoWindows, ASaveWaitsForTheOtherWindowsSaveAndGivesUpWhenItLasts) {
    Window w(prefix);
    const auto wait = registerLockWait;
    const std::string before = dir.read("KSeF-Z.OKS");
    {
        FileLock other = FileLock::take(RegisterLockName(prefix), FileLock::Mode::Exclusive,
                                        std::chrono::milliseconds(0));
        ASSERT_TRUE(other.held());
        registerLockWait = std::chrono::milliseconds(50);
        w.app.reg.Entries[1].mark = 1;
        EXPECT_EQ(SaveRegister(w.app), SaveOutcome::Refused);
        EXPECT_EQ(dir.read("KSeF-Z.OKS"), before);
        EXPECT_TRUE(w.logged(pl("Rejestr zapisywany w innym oknie")));

        // The same while the other save ends within the wait (a long one, as
        // the other thread may start late on a loaded machine).
        registerLockWait = std::chrono::milliseconds(60000);
        std::thread done([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            other.release();
        });
        EXPECT_EQ(SaveRegister(w.app), SaveOutcome::Saved);
        done.join();
    }
    registerLockWait = wait;
    EXPECT_EQ(file()[1].mark, 1);
}

// A change of the entry's mark, done again on a register read anew.
RegisterRedo markEntry(size_t n) {
    return [n](std::vector<TInvoice>& fresh) {
        if (fresh.size() <= n) return false;
        fresh[n].mark = 1;
        return true;
    };
}

TEST_F(TwoWindows, AChangeThatKeepsTheFilesSizeAndTimeIsSeen) {
    Window w(prefix);
    // The other window's save within one tick of the file system's clock:
    // other bytes, the same size and the same time.
    const std::filesystem::path path = dir.path() / "KSeF-Z.OKS";
    const auto time = std::filesystem::last_write_time(path);
    std::vector<TInvoice> other = file();
    other[3].mark = 1;
    dir.write("KSeF-Z.OKS", recordBytes(other));
    std::filesystem::last_write_time(path, time);
    ASSERT_EQ(std::filesystem::last_write_time(path), time);

    w.app.reg.Entries[5].mark = 1;
    EXPECT_EQ(SaveRegister(w.app, markEntry(5)), SaveOutcome::SavedAfterReload);
    EXPECT_EQ(file()[3].mark, 1) << "the other window's change stays";
    EXPECT_EQ(file()[5].mark, 1);
}

// The other window's save stops inside the company's lock, its temporary
// file written, until it is let go.
struct HeldSave {
    static inline thread_local bool mine = false;
    static inline std::promise<void> inside;
    static inline std::shared_future<void> go;
    static bool hook(SaveStep step) {
        if (mine && step == SaveStep::RenameTemp) {
            inside.set_value();
            go.wait();
        }
        return true;
    }
};

TEST_F(TwoWindows, TwoSavesAtOnceAreSerialisedAndKeepBothChanges) {
    Window first(prefix), second(prefix);
    const std::string before = dir.read("KSeF-Z.OKS");
    const auto hook = saveStepHook;
    const auto wait = registerLockWait;
    std::promise<void> letGo;
    HeldSave::inside = {};
    HeldSave::go = letGo.get_future().share();
    std::future<void> inside = HeldSave::inside.get_future();
    saveStepHook = HeldSave::hook;

    first.app.reg.Entries[1].mark = 1;
    second.app.reg.Entries[2].mark = 1;
    SaveOutcome firstSaved{}, secondSaved{};
    std::thread other([&] {
        HeldSave::mine = true;
        firstSaved = SaveRegister(first.app, markEntry(1));
    });
    const bool held = inside.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (held) {
        // While the other save holds the lock, this one cannot take it.
        registerLockWait = std::chrono::milliseconds(50);
        EXPECT_EQ(SaveRegister(second.app, markEntry(2)), SaveOutcome::Refused);
        EXPECT_EQ(dir.read("KSeF-Z.OKS"), before);
    }
    // Begun while the other still holds the lock, it waits for it and then
    // saves onto the other's register.
    registerLockWait = std::chrono::seconds(60);
    std::thread waiting([&] { secondSaved = SaveRegister(second.app, markEntry(2)); });
    letGo.set_value();
    other.join();
    waiting.join();
    saveStepHook = hook;
    registerLockWait = wait;

    ASSERT_TRUE(held) << "the other save never reached its rename";
    EXPECT_EQ(firstSaved, SaveOutcome::Saved);
    EXPECT_EQ(secondSaved, SaveOutcome::SavedAfterReload);
    const std::vector<TInvoice> saved = file();
    ASSERT_EQ(saved.size(), 10u);
    EXPECT_EQ(saved[0].mark, 1);
    EXPECT_EQ(saved[1].mark, 1) << "the first save's change stays";
    EXPECT_EQ(saved[2].mark, 1);
}

TEST_F(TwoWindows, ASecondWindowIsToldOnceAndACrashedOneBlocksNothing) {
    // A lock file left behind by a window that ended without tidying up.
    dir.write("KSeF.OKN", "");
    TestApp first, second, third;
    for (TestApp* t : {&first, &second, &third})
        t->app.config.DataPrefix = prefix;
    EXPECT_FALSE(OpenCompanyWindow(first.app));
    EXPECT_TRUE(OpenCompanyWindow(second.app));
    first.app.reg.WindowPresence.release();
    second.app.reg.WindowPresence.release();
    EXPECT_FALSE(OpenCompanyWindow(third.app));
}

} // namespace
} // namespace ksef
