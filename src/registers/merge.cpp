#include "registers/merge.h"

#include <unordered_set>

#include "core/app.h"
#include "core/status.h"
#include "registers/register_code.h"
#include "text/cp1250.h"
#include "text/short_text.h"

namespace ksef {

namespace {

std::string dayAndNumber(const TInvoice& record) {
    std::string key = record.dayKey.str();
    key += '\t';
    key += record.ksefNo.view();
    return key;
}

} // namespace

MergeResult MergeRows(const std::vector<TInvoice>& entries, const std::vector<TInvoice>& rows,
                      char kind) {
    // The walk below finds a row already present only when the table lists
    // the day's invoices in the register's order; a row whose number the
    // register holds on its day is never added, whatever that order.
    std::unordered_set<std::string> present;
    present.reserve(entries.size() * 2);
    for (const TInvoice& e : entries)
        present.insert(dayAndNumber(e));

    MergeResult m;
    m.merged.reserve(entries.size() + rows.size());
    const auto add = [&](const TInvoice& row) {
        if (present.contains(dayAndNumber(row))) {
            ++m.skipped;
            return;
        }
        m.merged.push_back(row);
        m.noted.push_back(row.monthKey.str() + kind);
    };
    size_t k = 0, p = 0;
    while (p < rows.size()) {
        if (k >= entries.size()) {
            for (; p < rows.size(); ++p)
                add(rows[p]);
            break;
        }
        const TInvoice& row = rows[p];
        const TInvoice& entry = entries[k];
        if (row.dayKey.view() < entry.dayKey.view()) {
            add(row);
            ++p;
        } else if (row.dayKey.view() != entry.dayKey.view() ||
                   row.ksefNo.view() != entry.ksefNo.view()) {
            m.merged.push_back(entry);
            ++k;
        } else {
            m.merged.push_back(entry);
            ++k;
            ++p;
            ++m.skipped;
        }
    }
    m.merged.insert(m.merged.end(), entries.begin() + std::ptrdiff_t(k), entries.end());
    return m;
}

void NoteRegisterChange(App& app, const std::string& raw, std::array<int, 13>& tallies) {
    const std::string code = cut(raw, 5);
    if (code.size() >= 4 && code[3] >= '0' && code[3] <= '9') {
        const int index = (code[3] - '0') + (code[2] == '1' ? 10 : 0);
        if (index <= 12) tallies[size_t(index)] += 1;
    }
    if (code == app.shell.RegisterCode) return;
    app.shell.RegisterCode = code;
    app.reg.FilingFolderCache.clear();
    SelectRegisterItem(app);
    ShowStatus(app, "Zaktualizowany rejestr: KSeF-" +
                        std::string(code.size() >= 5 ? code.substr(4, 1) : "") + ".OKS");
}

std::string MonthTalliesText(const std::array<int, 13>& tallies) {
    std::string text = pl("miesiącami:  ");
    for (int quarter = 0; quarter < 4; ++quarter) {
        for (int month = 1; month <= 3; ++month)
            text += cut(NumberText(tallies[size_t(quarter * 3 + month)]) + " ", 4);
        text += "  ";
    }
    return text;
}

} // namespace ksef
