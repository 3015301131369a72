#include "registers/merge.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "core/app.h"
#include "core/status.h"
#include "registers/register_code.h"
#include "text/cp1250.h"
#include "text/short_text.h"

namespace ksef {

namespace {

bool earlierDay(const TInvoice& a, const TInvoice& b) {
    return a.dayKey.view() < b.dayKey.view();
}

bool sameDayAndNumber(const TInvoice& a, const TInvoice& b) {
    return a.dayKey.view() == b.dayKey.view() && a.ksefNo.view() == b.ksefNo.view();
}

// Which of the rows (given by index) the register holds on their day and
// number. A register in day order is searched on each row's day alone; one
// out of order (written by hand, or damaged) is gone through once.
std::vector<bool> presentRows(const std::vector<TInvoice>& entries,
                              const std::vector<TInvoice>& rows, const std::vector<size_t>& asked) {
    std::vector<bool> present(asked.size(), false);
    if (std::is_sorted(entries.begin(), entries.end(), earlierDay)) {
        for (size_t a = 0; a < asked.size(); ++a) {
            const TInvoice& row = rows[asked[a]];
            const auto [from, to] =
                std::equal_range(entries.begin(), entries.end(), row, earlierDay);
            present[a] = std::any_of(
                from, to, [&row](const TInvoice& e) { return sameDayAndNumber(e, row); });
        }
        return present;
    }
    const std::hash<std::string_view> hash;
    std::vector<size_t> keys;
    uint64_t seen[64] = {}; // a bit for each of 4096 key groups
    for (size_t a : asked) {
        keys.push_back(hash(rows[a].ksefNo.view()));
        seen[keys.back() >> 6 & 63] |= uint64_t(1) << (keys.back() & 63);
    }
    for (const TInvoice& e : entries) {
        const size_t key = hash(e.ksefNo.view());
        if (!(seen[key >> 6 & 63] >> (key & 63) & 1)) continue;
        for (size_t a = 0; a < asked.size(); ++a)
            if (keys[a] == key && sameDayAndNumber(e, rows[asked[a]])) present[a] = true;
    }
    return present;
}

} // namespace

MergeResult MergeRows(std::vector<TInvoice>& entries, const std::vector<TInvoice>& rows, char kind,
                      size_t limit) {
    MergeResult m;
    // The walk finds a row already present only when the table lists the
    // day's invoices in the register's order; a row whose number the
    // register holds on its day is never added, whatever that order. The rows
    // the walk would add, each with the entry it goes before:
    std::vector<size_t> candidates, before;
    size_t k = 0, p = 0;
    while (p < rows.size()) {
        if (k >= entries.size()) {
            for (; p < rows.size(); ++p) {
                candidates.push_back(p);
                before.push_back(k);
            }
            break;
        }
        const TInvoice& row = rows[p];
        const TInvoice& entry = entries[k];
        if (row.dayKey.view() < entry.dayKey.view()) {
            candidates.push_back(p);
            before.push_back(k);
            ++p;
        } else if (!sameDayAndNumber(row, entry)) {
            ++k;
        } else {
            ++k;
            ++p;
            ++m.skipped;
        }
    }
    const std::vector<bool> present = presentRows(entries, rows, candidates);
    std::vector<std::pair<size_t, size_t>> adding; // row, entry it goes before
    for (size_t c = 0; c < candidates.size(); ++c) {
        if (present[c])
            ++m.skipped;
        else
            adding.emplace_back(candidates[c], before[c]);
    }
    if (entries.size() + adding.size() > limit) {
        m.refused = true;
        return m;
    }

    // From the back: each entry moves once, by the number of rows added
    // before it.
    const size_t count = entries.size();
    entries.resize(count + adding.size());
    size_t end = count;
    for (size_t a = adding.size(); a-- > 0;) {
        const size_t at = adding[a].second;
        std::move_backward(entries.begin() + std::ptrdiff_t(at),
                           entries.begin() + std::ptrdiff_t(end),
                           entries.begin() + std::ptrdiff_t(end + a + 1));
        entries[at + a] = rows[adding[a].first];
        end = at;
    }
    m.addedAt.reserve(adding.size());
    m.noted.reserve(adding.size());
    for (size_t a = 0; a < adding.size(); ++a) {
        m.addedAt.push_back(adding[a].second + a);
        m.noted.push_back(rows[adding[a].first].monthKey.str() + kind);
    }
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
