/*
 * Imports an invoice table copied to the clipboard into the register of its month and kind.
 * ImportClipboard reads the clipboard only when idle and turns bare LF line ends into CRLF.
 * ReadTable parses the rows, the register named by the first row is loaded, and MergeRows folds
 * the rows in. NoteRegisterChange counts each added row by month and switches the current
 * register; the counts are shown and the clipboard is emptied.
 */
#include "registers/clipboard_import.h"

#include "app/app.h"
#include "app/clipboard_ops.h"
#include "app/shell_cycle.h"
#include "app/status.h"
#include "registers/hint_list.h"
#include "registers/register_code.h"
#include "registers/register_file.h"
#include "registers/table_reader.h"
#include "sheet/sheet_builder.h"
#include "text/cp1250.h"
#include "text/short_text.h"

namespace ksef {

namespace {

// Browsers on some systems end copied rows with LF alone.
std::string withCrLf(std::string text) {
    // Text without an LF needs no work. Otherwise a CR goes before each LF that lacks one, so
    // "a\nb\r\n" becomes "a\r\nb\r\n".
    if (text.find('\n') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + text.size() / 64);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

} // namespace

MergeResult MergeRows(const std::vector<TInvoice>& entries, const std::vector<TInvoice>& rows,
                      char kind) {
    MergeResult m;
    m.merged.reserve(entries.size() + rows.size());
    size_t k = 0, p = 0;
    // Both lists are taken as ordered by day key. A row on an earlier day than the current entry
    // goes in before it and is noted. An entry on another day, or with another KSeF number, is
    // copied and passed. A row matching the entry on both is counted as skipped. For example,
    // entries on days 3 and 5 and rows on day 3 (same number) and day 4 give 3, 4, 5, with one
    // skipped and one noted.
    while (p < rows.size()) {
        if (k >= entries.size()) {
            for (; p < rows.size(); ++p) {
                m.merged.push_back(rows[p]);
                // A noted code is the row's month key followed by the kind letter, one per added
                // row.
                m.noted.push_back(rows[p].monthKey.str() + kind);
            }
            break;
        }
        const TInvoice& row = rows[p];
        const TInvoice& entry = entries[k];
        if (row.dayKey.view() < entry.dayKey.view()) {
            m.merged.push_back(row);
            m.noted.push_back(row.monthKey.str() + kind);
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
    // Entries left after the last row keep their order at the end.
    m.merged.insert(m.merged.end(), entries.begin() + std::ptrdiff_t(k), entries.end());
    return m;
}

void NoteRegisterChange(App& app, const std::string& raw, std::array<int, 13>& tallies) {
    const std::string code = cut(raw, 5);
    // The third and fourth characters are read as a month index: '0','7' counts in tallies[7] and
    // '1','2' in tallies[12]. A sum above 12, such as '1','5', is not counted.
    if (code.size() >= 4 && code[3] >= '0' && code[3] <= '9') {
        const int index = (code[3] - '0') + (code[2] == '1' ? 10 : 0);
        if (index <= 12) tallies[size_t(index)] += 1;
    }
    // Consecutive rows of one month and kind repeat a code. Only a change of code clears the
    // filing-folder cache, selects the register and reports its name, which uses the fifth
    // character.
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
        // The twelve months are shown in four quarter groups, each count with its space fitted to
        // four characters; tallies[0] is never shown.
        for (int month = 1; month <= 3; ++month)
            text += cut(NumberText(tallies[size_t(quarter * 3 + month)]) + " ", 4);
        text += "  ";
    }
    return text;
}

void ImportClipboard(App& app) {
    ShellState& shell = app.shell;
    // Nothing is read while the program is busy or once the tick count has passed the idle limit.
    if (IsBusy(app) || shell.TickCount > shell.IdleLimit) return;
    if (ClipboardBusy(app)) return;
    std::string text;
    if (app.ports.clipboard.hasText()) text = app.ports.clipboard.text();
    ReleaseClipboard(app);
    text = withCrLf(std::move(text));

    const char kind = TableKind(text);
    // A kind of 0 means the text is not a recognised table, so it stays on the clipboard
    // untouched.
    if (kind == 0) return;
    app.reg.FilingFolderCache.clear();

    TableEvents events;
    events.headerRead = [&] { shell.BusyTag = "xS"; };
    events.unknownColumn = [&](const std::string& name) {
        app.form.caption = name;
        ProcessPendingMessages(app);
    };
    TableReading table = ReadTable(text, kind, app.config.CompanyNip, events);

    // Refusals leave the table on the clipboard and the import paused, so that
    // it is not read again every tick.
    switch (table.outcome) {
    case TableOutcome::OutOfLimits:
        shell.BusyTag = "xS";
        ShowBlankLine(app);
        ShowStatus(app, table.refusal);
        return;
    case TableOutcome::Foreign:
        ShowBlankLine(app);
        ShowStatus(app, pl("KSeF sprzedaż,  CUDZA,  inna niż ") + app.config.CompanyNip + " !");
        return;
    case TableOutcome::NoRows:
        ShowStatus(app, pl("Nic nie widzę w schowku"));
        CopyToClipboard(app, "");
        return;
    case TableOutcome::Rows:
        break;
    }
    const std::vector<TInvoice>& rows = table.NewRows;

    // The target register is the first row's month key plus the kind, cut to five characters.
    shell.RegisterCode = cut(rows.front().monthKey.str() + kind, 5);
    ShowBlankLine(app);
    LoadRegister(app);
    if (app.reg.Unreadable) {
        // Merging into a register that was not read would lose it.
        ShowStatus(app, pl("Import przerwany, rejestr nie został wczytany."));
        CopyToClipboard(app, "");
        app.sheet.CurrentSheet = 0;
        BuildSheet(app);
        return;
    }
    if (app.reg.EntryCount() > 0) FilingFolder(app, app.reg.Entries.back().ksefNo.str());
    for (TInvoice& e : app.reg.Entries)
        e.mark = 0;

    const int32_t before = app.reg.EntryCount();
    MergeResult merge = MergeRows(app.reg.Entries, rows, kind);
    // The size is checked before the register is replaced, so an import that would overflow leaves
    // the loaded entries as they were.
    if (merge.merged.size() > size_t(kMaxEntries)) {
        ShowStatus(app, pl("Import przerwany, rejestr przekroczyłby ") + NumberText(kMaxEntries) +
                            pl(" pozycji."));
        CopyToClipboard(app, "");
        app.sheet.CurrentSheet = 0;
        BuildSheet(app);
        return;
    }
    app.reg.Entries = std::move(merge.merged);
    std::array<int, 13> tallies{};
    for (const std::string& code : merge.noted)
        NoteRegisterChange(app, code, tallies);
    const size_t added = merge.noted.size();

    ShowStatus(app, pl("W pliku KSeF-") + KindLetter(app) + pl(" zapisów było: ") +
                        NumberText(before) + ", jest: " + NumberText(app.reg.EntryCount()));
    ShowStatus(app, "Wczytano: " + NumberText(int64_t(rows.size())) + pl(", pominięte: ") +
                        NumberText(merge.skipped) + ", nowe: " + NumberText(int64_t(added)));
    ShowStatus(app, MonthTalliesText(tallies));

    CopyToClipboard(app, "");
    // The colour is green when nothing was new. Otherwise the register is saved, and the colour is
    // lime for fewer than 50 rows read and red for 50 or more; ColourBackTick is set five ticks
    // ahead.
    shell.ColourBackTick = shell.TickCount + 5;
    if (added == 0) {
        app.form.colour = clGreen;
    } else {
        WriteHintList(app);
        SaveRegister(app);
        app.form.colour = rows.size() < 50 ? clLime : clRed;
    }
    app.sheet.CurrentSheet = 0;
    BuildSheet(app);
}

} // namespace ksef
