#include "app/import.h"

#include <algorithm>

#include "app/company.h"
#include "core/app.h"
#include "core/busy.h"
#include "core/clipboard_ops.h"
#include "core/status.h"
#include "registers/hint_list.h"
#include "registers/loaded_file.h"
#include "registers/merge.h"
#include "registers/register_code.h"
#include "registers/register_file.h"
#include "registers/table_reader.h"
#include "sheet/sheet_builder.h"
#include "text/cp1250.h"
#include "text/short_text.h"

namespace ksef {

namespace {

// A table that could not be saved is shown in the colour of alarm.
constexpr Colour kFailureColour = clRed;

// Browsers on some systems end copied rows with LF alone. The clipboard is
// looked at every tick, so a text whose lines end in CR LF is not copied, and
// one that needs mending is copied in runs, not byte by byte.
std::string withCrLf(std::string text) {
    auto lone = [&text](size_t from) {
        size_t lf = text.find('\n', from);
        while (lf != std::string::npos && lf > 0 && text[lf - 1] == '\r')
            lf = text.find('\n', lf + 1);
        return lf;
    };
    size_t lf = lone(0);
    if (lf == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + text.size() / 64);
    size_t from = 0;
    for (; lf != std::string::npos; lf = lone(lf + 1)) {
        out.append(text, from, lf - from);
        out += '\r';
        from = lf;
    }
    out.append(text, from);
    return out;
}

// Only the table that was imported leaves the clipboard: one copied in the
// meantime (the next page of the list) stays there for the next tick. The
// system is asked afresh, since the notice of another program's copy may
// still be on its way.
enum class Emptying { Emptied, Replaced, Busy };
Emptying emptyClipboardOf(App& app, const std::string& table) {
    if (ClipboardBusy(app)) return Emptying::Busy;
    const bool same = withCrLf(app.ports.clipboard.freshText()) == table;
    if (same) app.ports.clipboard.setText("");
    ReleaseClipboard(app);
    return same ? Emptying::Emptied : Emptying::Replaced;
}

// Values shortened to their field, then the rows not stored, each with its
// reason, and their count last, short enough for the status line.
void reportRows(App& app, const TableReading& table) {
    if (table.notes.empty() && table.refusedRows.empty()) return;
    ShowBlankLine(app);
    for (const std::string& line : table.notes)
        ShowStatus(app, line);
    for (const std::string& line : table.refusedRows)
        ShowStatus(app, line);
    if (!table.refusedRows.empty())
        ShowStatus(app,
                   "Nie zapisano wierszy: " + NumberText(int64_t(table.refusedRows.size())) + ".");
}

// A table that cannot go into the register stays on the clipboard, and the
// import waits for the user's click, as for the tables it refuses.
void keepTable(App& app) {
    app.sheet.CurrentSheet = 0;
    BuildSheet(app);
    app.shell.BusyTag = "xS";
}

} // namespace

void ImportClipboard(App& app) {
    if (!HasCompany(app)) return; // no register to import into: the clipboard stays as it is
    ShellState& shell = app.shell;
    if (IsBusy(app) || shell.TickCount > shell.IdleLimit) return;
    if (ClipboardBusy(app)) return;
    std::string text;
    if (app.ports.clipboard.hasText()) text = app.ports.clipboard.text();
    ReleaseClipboard(app);
    text = withCrLf(std::move(text));

    const char kind = TableKind(text);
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
        // What was copied meanwhile waits for no click.
        if (emptyClipboardOf(app, text) == Emptying::Replaced) ClearBusy(app);
        return;
    case TableOutcome::RowsRefused:
        // Every row is named with its reason: the table is done with.
        reportRows(app, table);
        emptyClipboardOf(app, text);
        shell.ColourBackTick = shell.TickCount + 5;
        app.form.colour = kFailureColour;
        ClearBusy(app);
        return;
    case TableOutcome::Rows:
        break;
    }
    // Kept rows run oldest first for a newest-first table; a table the user
    // sorted otherwise is put in that order too, so that the merge finds
    // every row already present.
    std::vector<TInvoice>& rows = table.NewRows;
    std::stable_sort(rows.begin(), rows.end(), [](const TInvoice& a, const TInvoice& b) {
        return a.dayKey.view() < b.dayKey.view();
    });

    shell.RegisterCode = cut(rows.front().monthKey.str() + kind, 5);
    ShowBlankLine(app);
    LoadRegister(app);
    if (app.reg.Unreadable) {
        // Merging into a register that was not read would lose it.
        ShowStatus(app, pl("Import przerwany, rejestr nie został wczytany."));
        keepTable(app);
        return;
    }
    FollowNewestEntry(app);
    for (TInvoice& e : app.reg.Entries)
        e.mark = 0;

    const int32_t before = app.reg.EntryCount();
    const MergeResult merge = MergeRows(app.reg.Entries, rows, kind, size_t(kMaxEntries));
    if (merge.refused) {
        ShowStatus(app, pl("Import przerwany, rejestr przekroczyłby ") + NumberText(kMaxEntries) +
                            pl(" pozycji."));
        keepTable(app);
        return;
    }
    NoteEntriesAdded(app.reg, size_t(before), merge.addedAt);
    std::array<int, 13> tallies{};
    for (const std::string& code : merge.noted)
        NoteRegisterChange(app, code, tallies);
    const size_t added = merge.noted.size();

    ShowStatus(app, pl("W pliku KSeF-") + KindLetter(app) + pl(" zapisów było: ") +
                        NumberText(before) + ", jest: " + NumberText(app.reg.EntryCount()));
    ShowStatus(app, "Wczytano: " + NumberText(int64_t(rows.size())) + pl(", pominięte: ") +
                        NumberText(merge.skipped) + ", nowe: " + NumberText(int64_t(added)));
    ShowStatus(app, MonthTalliesText(tallies));

    // The table leaves the clipboard only once its rows are safe in the
    // register, or named in the history where they cannot be stored.
    shell.ColourBackTick = shell.TickCount + 5;
    bool paused = false;
    if (added == 0) {
        emptyClipboardOf(app, text);
        app.form.colour = clGreen;
    } else {
        // The register first: the hint list never lists what the register lacks.
        ClassifyEntries(app.reg.Entries, kind);
        const auto redo = [&rows, kind](std::vector<TInvoice>& fresh) {
            for (TInvoice& e : fresh)
                e.mark = 0;
            if (MergeRows(fresh, rows, kind, size_t(kMaxEntries)).refused) return false;
            ClassifyEntries(fresh, kind);
            return true;
        };
        const SaveOutcome saved = SaveRegister(app, redo);
        if (saved == SaveOutcome::Saved || saved == SaveOutcome::SavedAfterReload) {
            WriteHintList(app, HintClasses::Stored); // classified above, or by the redo
            emptyClipboardOf(app, text);
            app.form.colour = rows.size() < 50 ? clLime : clRed;
        } else {
            // The sheet shows what the file holds. A register busy in another
            // window is tried again at the next tick; a failure to write
            // waits for the user.
            app.form.colour = kFailureColour;
            LoadRegister(app);
            paused = saved != SaveOutcome::Refused;
        }
    }
    reportRows(app, table);
    if (!table.refusedRows.empty()) app.form.colour = kFailureColour;
    app.sheet.CurrentSheet = 0;
    BuildSheet(app);
    if (paused) shell.BusyTag = "xS";
}

} // namespace ksef
