// Loading a full register and importing a table into it, each beside the
// plain file work it cannot do without, measured in the same run: a warm load
// beside a read into memory used before, a first load beside a read into
// fresh memory, the import beside reading the register and writing it and a
// hint list of its size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/import.h"
#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"
#include "registers/duplicates.h"
#include "registers/hint_list.h"
#include "registers/register_file.h"
#include "registers/table_reader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using namespace ksef;

std::string number(int serial, const std::string& date) {
    char hex[13];
    std::snprintf(hex, sizeof hex, "%012X", serial);
    return "5261040828-" + date + "-" + hex + "-00";
}

// A register of the size in day order, its entries spread over a year, a few
// numbers twice.
std::vector<TInvoice> registerOf(int size) {
    std::vector<TInvoice> entries(static_cast<size_t>(size));
    const int perMonth = (size + 11) / 12;
    for (int i = 0; i < size; ++i) {
        TInvoice& e = entries[size_t(i)];
        const int month = 1 + i / perMonth, day = 1 + (i % perMonth) * 28 / perMonth;
        char key[8];
        std::snprintf(key, sizeof key, "26%02d%02d", month, day);
        e.dayKey.set(key);
        e.monthKey.set(std::string(key, 4));
        e.ksefNo.set(number(i % 997 == 0 ? 0 : i, "2026" + std::string(key + 2, 4)));
        e.partyName.set("Dostawca sp. z o.o.");
        e.partyId.set("5261040828");
        e.invoiceNo.set("FV/" + std::to_string(i) + "/2026");
        char date[16];
        std::snprintf(date, sizeof date, "%02d.%02d.2026", day, month);
        e.issueDate.set(date);
        e.ksefDate.set(date);
        e.sendMode.set("Online");
        e.net.set("100,00");
        e.vat.set("23,00");
        e.gross.set("123,00");
    }
    return entries;
}

std::string bytesOf(const std::vector<TInvoice>& entries) {
    return std::string(reinterpret_cast<const char*>(entries.data()),
                       entries.size() * sizeof(TInvoice));
}

// The duplicate check as it used to be: every pair of entries.
void pairwiseCheckDuplicates(std::vector<TInvoice>& e) {
    std::erase_if(e, [](const TInvoice& x) { return x.monthKey.view().substr(0, 1) != "2"; });
    bool found = false;
    for (size_t b = e.size(); b >= 2; --b)
        for (size_t n = b - 1; n >= 1; --n)
            if (e[n - 1].ksefNo.view() == e[b - 1].ksefNo.view()) {
                if (!found)
                    for (TInvoice& x : e)
                        x.mark = 0;
                found = true;
                e[n - 1].mark = e[b - 1].mark = 1;
            }
}

// Memory the process has not used before, as a program's first read of a
// file gets it: its pages are mapped as the read fills them.
class FreshMemory {
  public:
    explicit FreshMemory(size_t size) : size_(size) {
#ifdef _WIN32
        data_ = static_cast<char*>(
            VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
#else
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
#endif
    }
    ~FreshMemory() {
        if (!data_) return;
#ifdef _WIN32
        VirtualFree(data_, 0, MEM_RELEASE);
#else
        munmap(data_, size_);
#endif
    }
    FreshMemory(const FreshMemory&) = delete;
    FreshMemory& operator=(const FreshMemory&) = delete;
    char* data() const {
        return data_;
    }

  private:
    char* data_ = nullptr;
    size_t size_;
};

// The whole file read into the memory given, nothing more; its size.
size_t readWhole(const std::string& name, char* into, size_t room) {
    std::FILE* in = std::fopen(name.c_str(), "rb");
    if (!in) return 0;
    const size_t got = std::fread(into, 1, room, in);
    std::fclose(in);
    return got;
}

// The bytes written into a file made anew, nothing more; whether all were.
bool writeWhole(const std::string& name, const char* bytes, size_t size) {
    std::FILE* out = std::fopen(name.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(bytes, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

// A plain read of the full register file, into fresh memory each time or
// into the same memory again.
void plainRead(benchmark::State& state, bool freshMemory) {
    test::TempDir dir;
    const std::string bytes = bytesOf(registerOf(kMaxEntries));
    dir.write("KSeF-Z.OKS", bytes);
    const std::string name = dir.str() + "KSeF-Z.OKS";
    std::vector<char> reused(freshMemory ? 0 : bytes.size());
    for (auto _ : state) {
        std::optional<FreshMemory> fresh;
        char* memory = reused.data();
        if (freshMemory) memory = fresh.emplace(bytes.size()).data();
        if (readWhole(name, memory, bytes.size()) != bytes.size()) {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(memory);
    }
}

// The floor the load and the import are judged by: a plain read of the full
// register file into fresh memory.
void BM_PlainRead15000(benchmark::State& state) {
    plainRead(state, true);
}
BENCHMARK(BM_PlainRead15000)->Unit(benchmark::kMillisecond);

// The same into memory used before: a copy out of the page cache.
void BM_PlainReadWarm15000(benchmark::State& state) {
    plainRead(state, false);
}
BENCHMARK(BM_PlainReadWarm15000)->Unit(benchmark::kMillisecond);

// A load as every load after the first: into the room of the register
// loaded before. Beside BM_PlainReadWarm15000.
void BM_LoadRegister15000(benchmark::State& state) {
    test::TempDir dir;
    dir.write("KSeF-Z.OKS", bytesOf(registerOf(kMaxEntries)));
    test::TestApp t;
    t.app.config.DataPrefix = dir.str() + "KSeF";
    t.app.shell.RegisterCode = "2612Z";
    for (auto _ : state) {
        LoadRegister(t.app);
        benchmark::DoNotOptimize(t.app.reg.Entries.data());
    }
    if (t.app.reg.EntryCount() != kMaxEntries) state.SkipWithError("register not loaded");
}
BENCHMARK(BM_LoadRegister15000)->Unit(benchmark::kMillisecond);

// The first load of a program just started: the memory it takes comes fresh
// from the system, as BM_PlainRead15000's does.
void BM_LoadRegisterFirst15000(benchmark::State& state) {
    test::TempDir dir;
    dir.write("KSeF-Z.OKS", bytesOf(registerOf(kMaxEntries)));
    int32_t loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
#ifdef __GLIBC__
        malloc_trim(0); // what earlier runs freed goes back to the system
#endif
        auto t = std::make_unique<test::TestApp>();
        t->app.config.DataPrefix = dir.str() + "KSeF";
        t->app.shell.RegisterCode = "2612Z";
        state.ResumeTiming();
        LoadRegister(t->app);
        state.PauseTiming();
        loaded = t->app.reg.EntryCount();
        t.reset();
        state.ResumeTiming();
    }
    if (loaded != kMaxEntries) state.SkipWithError("register not loaded");
}
BENCHMARK(BM_LoadRegisterFirst15000)->Unit(benchmark::kMillisecond);

void BM_CheckDuplicates15000(benchmark::State& state) {
    const std::vector<TInvoice> entries = registerOf(kMaxEntries);
    test::TestApp t;
    for (auto _ : state) {
        state.PauseTiming();
        t.app.reg.Entries = entries;
        t.app.form.LBhis.items.clear();
        state.ResumeTiming();
        CheckDuplicates(t.app);
    }
}
BENCHMARK(BM_CheckDuplicates15000)->Unit(benchmark::kMillisecond);

// The duplicate check as it was before the flat table: counting in a map.
void BM_CountingCheckDuplicates15000(benchmark::State& state) {
    const std::vector<TInvoice> entries = registerOf(kMaxEntries);
    std::vector<TInvoice> e;
    for (auto _ : state) {
        state.PauseTiming();
        e = entries;
        state.ResumeTiming();
        std::erase_if(e, [](const TInvoice& x) { return x.monthKey.view().substr(0, 1) != "2"; });
        std::unordered_map<std::string_view, uint32_t> counts;
        counts.reserve(e.size() * 2);
        bool repeated = false;
        for (const TInvoice& x : e)
            repeated |= ++counts[x.ksefNo.view()] > 1;
        if (repeated)
            for (TInvoice& x : e)
                x.mark = counts[x.ksefNo.view()] > 1 ? 1 : 0;
        benchmark::DoNotOptimize(e.data());
    }
}
BENCHMARK(BM_CountingCheckDuplicates15000)->Unit(benchmark::kMillisecond);

void BM_PairwiseCheckDuplicates15000(benchmark::State& state) {
    const std::vector<TInvoice> entries = registerOf(kMaxEntries);
    std::vector<TInvoice> e;
    for (auto _ : state) {
        state.PauseTiming();
        e = entries;
        state.ResumeTiming();
        pairwiseCheckDuplicates(e);
        benchmark::DoNotOptimize(e.data());
    }
}
BENCHMARK(BM_PairwiseCheckDuplicates15000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor of the import: the full register file read into memory used
// before, then written into a file made anew and a hint list of its size
// into another, without syncing either. The files of the run before are
// replaced, as the import replaces its own.
void BM_ImportFloor15000(benchmark::State& state) {
    test::TempDir dir;
    const std::vector<TInvoice> entries = registerOf(kMaxEntries);
    const std::string bytes = bytesOf(entries);
    dir.write("KSeF-Z.OKS", bytes);
    std::string hints;
    for (const TInvoice& e : entries) {
        AppendHintLine(hints, e);
        hints += "\r\n";
    }
    const std::string name = dir.str() + "KSeF-Z.OKS";
    std::vector<char> memory(bytes.size());
    for (auto _ : state) {
        if (readWhole(name, memory.data(), memory.size()) != memory.size() ||
            !writeWhole(dir.str() + "copy.OKS", memory.data(), memory.size()) ||
            !writeWhole(dir.str() + "copy.TXT", hints.data(), hints.size())) {
            state.SkipWithError("file work failed");
            break;
        }
    }
}
BENCHMARK(BM_ImportFloor15000)->Unit(benchmark::kMillisecond);

// 51 new rows, newest first, of the last days of the year, into a register
// that they fill to its limit: load, merge, register saved and hint list
// written, both synced. Beside BM_ImportFloor15000.
void BM_Import51Into15000(benchmark::State& state) {
    test::TempDir dir;
    const std::string before = bytesOf(registerOf(kMaxEntries - 51));
    std::string text = "Identyfikator sprzedawcy\tNazwa sprzedawcy\tNr KSeF\tNr faktury\tData "
                       "wystawienia\tData zapisu w KSeF\tNetto PLN\tBrutto PLN\tVAT PLN\r\n";
    for (int i = 0; i < 51; ++i) {
        const int day = 28 - i / 2;
        char date[16], ymd[16];
        std::snprintf(date, sizeof date, "%02d.12.2026", day);
        std::snprintf(ymd, sizeof ymd, "202612%02d", day);
        std::string ksef = number(100000 + i, ymd);
        ksef.resize(33);
        for (int c = 0; c < 256; ++c) {
            static const char hex[] = "0123456789ABCDEF";
            std::string candidate = ksef + hex[c >> 4] + hex[c & 15];
            if (WellFormedKsefNumber(candidate)) {
                ksef = candidate;
                break;
            }
        }
        text += std::string(i ? "check_box\t" : "") + "5261040828\tDostawca\t" + ksef + "\tFV/" +
                std::to_string(i) + "\t" + date + "\t" + date +
                "\t1 000,00\t1 230,00\t230,00\tbuild\r\n";
    }
    test::TestApp t;
    App& app = t.app;
    app.config.DataPrefix = dir.str() + "KSeF";
    app.config.CompanyNip = "3330007771";
    for (auto _ : state) {
        state.PauseTiming();
        dir.write("KSeF-Z.OKS", before);
        app.shell = ShellState{};
        app.shell.RegisterCode = "2612Z";
        app.shell.TickCount = 5;
        app.shell.IdleLimit = 540;
        app.form.LBhis.items.clear();
        t.clipboard.content = text;
        t.clipboard.holdsText = true;
        state.ResumeTiming();
        ImportClipboard(app);
    }
    if (app.reg.EntryCount() != kMaxEntries) state.SkipWithError("rows not imported");
}
BENCHMARK(BM_Import51Into15000)->Unit(benchmark::kMillisecond);

} // namespace
