// The clipboard table reader and the merge over any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "registers/merge.h"
#include "registers/table_reader.h"
#include "text/composition.h"

using namespace ksef;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char found = TableKind(text);
    for (char kind : {'Z', 'S'}) {
        if (found != 0 && found != kind) continue;
        TableReading t = ReadTable(text, kind, "3330007771");
        if (t.NewRows.size() > kMaxNewRows) __builtin_trap();
        // An amount is stored whole or its row is not kept.
        for (const TInvoice& e : t.NewRows)
            for (std::string_view amount : {e.net.view(), e.gross.view(), e.vat.view()})
                if (!amount.empty() && !IsPlainAmount(amount)) __builtin_trap();
        // Merged into itself: every row is either skipped or added once, where
        // it is said to stand.
        std::vector<TInvoice> merged = t.NewRows;
        MergeResult m = MergeRows(merged, t.NewRows, kind);
        if (merged.size() != t.NewRows.size() + m.noted.size()) __builtin_trap();
        if (size_t(m.skipped) + m.noted.size() != t.NewRows.size()) __builtin_trap();
        if (m.addedAt.size() != m.noted.size()) __builtin_trap();
        for (size_t at : m.addedAt)
            if (at >= merged.size()) __builtin_trap();
    }
    CellReader cells(text);
    for (int i = 0; i < 100 && cells.left() > 0; ++i) {
        std::string cell = cells.ReadCell();
        if (cell.size() > 250) __builtin_trap();
    }
    (void)WellFormedKsefNumber(text);
    (void)PlainAmount(text);
    (void)composeForCp1250(text);
    return 0;
}
