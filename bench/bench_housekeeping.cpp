// One scan of the download folder, as every tick runs it for as long as the
// program is open: a real folder holds thousands of unrelated files.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/housekeeping.h"
#include "app/system_folder_watch.h"
#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"
#include "text/paths.h"

namespace {

using namespace ksef;

// Photos, PDFs of other kinds, names with "-20" in them, and names with both.
std::string unrelatedName(int i) {
    const std::string n = std::to_string(100000 + i);
    switch (i % 4) {
    case 0:
        return "IMG_" + n + ".jpg";
    case 1:
        return "faktura-" + n + ".pdf";
    case 2:
        return "raport-2026-01-" + n + ".xlsx";
    default:
        return "skan-2026-01-05-" + n + ".pdf";
    }
}

struct Folder {
    test::TempDir dir;
    Folder() {
        for (int i = 0; i < 20000; ++i)
            std::ofstream(dir.path() / unrelatedName(i), std::ios::binary) << "x";
        // Settled: the last download arrived a while ago.
        std::error_code ignored;
        std::filesystem::last_write_time(
            dir.path(), std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1),
            ignored);
    }
};

// Scans of the folder, tick after tick, by the program's clock standing
// still: `readWhole` forgets the listing before each, as a change does.
void scans(benchmark::State& state, FolderWatch* watch, bool readWhole) {
    Folder folder;
    test::TestApp t;
    App& app = t.app;
    app.ports.folderWatch = watch;
    app.form.L1.caption = fromFsPath(folder.dir.path());
    app.config.DataPrefix = fromFsPath(folder.dir.path() / "26" / "KSeF"); // a company's
    app.shell.TickCount = 5;
    app.shell.IdleLimit = 540;
    for (auto _ : state) {
        if (readWhole) app.downloads.listing = {};
        Housekeeping(app);
    }
    if (!app.form.LBhis.items.empty() || !app.shell.BusyTag.empty())
        state.SkipWithError("the scan found a document");
}

// Every tick while nothing arrives: the folder has not changed.
void BM_HousekeepingScan20000Unrelated(benchmark::State& state) {
    scans(state, nullptr, false);
}
BENCHMARK(BM_HousekeepingScan20000Unrelated)->Unit(benchmark::kMillisecond);

// The same with the system's change notification, as the program runs: the
// scan asks it too, since the folder's time cannot always be trusted.
void BM_HousekeepingScan20000UnrelatedWatched(benchmark::State& state) {
    SystemFolderWatch watch;
    scans(state, &watch, false);
}
BENCHMARK(BM_HousekeepingScan20000UnrelatedWatched)->Unit(benchmark::kMillisecond);

// The first scan, every scan in the seconds after a file arrives and the
// backstop's read every few seconds: the folder is read whole.
void BM_HousekeepingScan20000UnrelatedReadWhole(benchmark::State& state) {
    scans(state, nullptr, true);
}
BENCHMARK(BM_HousekeepingScan20000UnrelatedReadWhole)->Unit(benchmark::kMillisecond);

} // namespace
