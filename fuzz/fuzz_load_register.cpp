// Loading any bytes as a register file, then everything that reads the
// loaded entries: the duplicate check, the hint list lines and filing folders.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fakes/fake_ports.h"
#include "registers/duplicates.h"
#include "registers/filing_folders.h"
#include "registers/hint_list.h"
#include "registers/register_file.h"
#include "text/paths.h"

using namespace ksef;

namespace {

// The folder that every input is written into, made once per process under the working directory
// and named by the process id, so two fuzzing processes started in one directory write different
// files.
const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::current_path() / ("ksef-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The inner scope closes the stream before LoadRegister reads the file, so all of the
        // input's bytes have been flushed to it first.
        std::ofstream out(folder() / "KSeF-Z.OKS", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    test::TestApp t;
    App& app = t.app;
    app.config.DataPrefix = folder().string() + "/KSeF";
    app.config.CompanyNip = "3330007771";
    app.shell.RegisterCode = "2612Z";
    app.form.L3.caption = folder().string() + "/KSeF/YYMMR/";
    LoadRegister(app);
    // Each trap marks loaded state that breaks a rule the loader keeps: at most kMaxEntries
    // entries, every month key starting with "2", and no hint line longer than 122 characters.
    if (app.reg.EntryCount() > kMaxEntries) __builtin_trap();
    for (const TInvoice& e : app.reg.Entries) {
        if (e.monthKey.view().substr(0, 1) != "2") __builtin_trap();
        if (HintLine(e).size() > 122) __builtin_trap();
        (void)VatClassOf(e, 'Z');
        (void)FilingFolder(app, e.ksefNo.str());
    }
    // The duplicate check runs last, over the entries that passed the checks above.
    CheckDuplicates(app);
    return 0;
}
