/*
 * Turns a pointer row on the sheet image into an entry number and remembers that entry's KSeF
 * number; the tick after a click then toggles the mark of every register record with that number.
 * Between the two steps the sheet can be rebuilt, so the entry is looked up again by its number
 * before it is used. PointEntryAt, ToggleMark and the shared PointedEntry and PointedKsefNo in
 * app.sheet carry the click from one step to the next.
 */
#include "sheet/marking.h"

#include "core/app.h"
#include "core/busy.h"
#include "core/status.h"
#include "sheet/sheet_builder.h"
#include "text/cp1250.h"
#include "text/short_text.h"

namespace ksef {

namespace {

// The entry a click pointed at, found again by its KSeF number when the sheet
// has been rebuilt since; 0 when it is gone.
int16_t clickedEntry(const App& app) {
    const SheetState& s = app.sheet;
    const int n = s.PointedEntry;
    if (n < 1 || n > s.SheetEntryCount()) return 0;
    // With no number remembered, the position alone is taken; when the number still sits at that
    // position, the search is skipped.
    if (s.PointedKsefNo.empty() || s.SheetEntries[size_t(n - 1)].ksefNo.view() == s.PointedKsefNo)
        return int16_t(n);
    for (size_t i = 0; i < s.SheetEntries.size(); ++i)
        if (s.SheetEntries[i].ksefNo.view() == s.PointedKsefNo) return int16_t(i + 1);
    return 0;
}

} // namespace

TInvoice* pointedRecord(App& app) {
    const int n = app.sheet.PointedEntry;
    if (n < 1 || n > int(app.sheet.SheetEntries.size())) return nullptr;
    return &app.sheet.SheetEntries[size_t(n - 1)];
}

void setMarks(App& app, const TInvoice& like, uint8_t mark) {
    for (TInvoice& record : app.reg.Entries)
        if (record.ksefNo.view() == like.ksefNo.view()) record.mark = mark;
}

void PointEntryAt(App& app, int imageY) {
    SheetState& s = app.sheet;
    s.PointedEntry = 0;
    s.PointedKsefNo.clear();
    // Nothing is pointed at while no sheet is shown or before the third tick.
    if (s.CurrentSheet == 0 || app.shell.TickCount < 3) return;
    const int rows = app.form.A2.height - 1;
    if (rows <= 0) return;
    // The pixel row is scaled to sheet units, 560 down; rows start at 32 + 13·k, so u from 30 to
    // 42 gives k 0 and u from 43 to 55 gives k 1.
    const int u = imageY * 560 / rows;
    const int k = (u + 9) / 13 - 3;
    if (k < 0 || k > kRowsPerSheet - 1) return;
    // Sheet 2 starts at entry 41: 40·2 − 39 + k.
    const int entry = kRowsPerSheet * s.CurrentSheet - (kRowsPerSheet - 1) + k;
    s.PointedEntry = entry > s.SheetEntryCount() ? 0 : int16_t(entry);
    if (s.PointedEntry > 0)
        s.PointedKsefNo = s.SheetEntries[size_t(s.PointedEntry - 1)].ksefNo.str();
}

void ToggleMark(App& app) {
    // The tick spends the click, also one whose entry is gone.
    app.shell.PendingClick = false;
    if (app.sheet.PointedEntry == 0) return;
    app.sheet.PointedEntry = clickedEntry(app);
    const TInvoice* pointed = pointedRecord(app);
    if (!pointed) return;             // the clicked entry is no longer shown
    const TInvoice target = *pointed; // the sheet is rebuilt while messages run
    const int16_t pointedEntry = app.sheet.PointedEntry;
    const int16_t sheetCount = app.sheet.SheetEntryCount();
    ShowBlankLine(app);
    // The verb follows the pointed copy's mark, so every matching record is reported with the same
    // word.
    const std::string verb = target.mark == 1 ? "Odznaczono" : "Zaznaczono";
    int count = 0;
    for (size_t i = 0; i < app.reg.Entries.size(); ++i) {
        if (app.reg.Entries[i].ksefNo.view() == target.ksefNo.view()) {
            ShowStatus(app, verb + pl(" fakturę ") + NumberText(pointedEntry) + ",   poz. " +
                                NumberText(sheetCount));
            ShowStatus(app,
                       verb + pl(" fakturę ") + NumberText(int64_t(i) + 1) + EntryCountSuffix(app));
            // Each status message runs pending messages, which can reload the register, so the
            // index is checked again before the record is touched.
            if (i >= app.reg.Entries.size()) break; // the register was reloaded meanwhile
            TInvoice& record = app.reg.Entries[i];
            // A mark of 1 becomes 0, and any other value becomes 1.
            record.mark = uint8_t(1 - (record.mark == 1 ? 1 : 0));
        }
        // Sums the mark bytes of all records, including the ones just toggled, for the count shown
        // next.
        count += app.reg.Entries[i].mark;
    }
    ShowStatus(app, "Zaznaczonych faktur " + NumberText(count) + EntryCountSuffix(app));
    // The rebuild lets the marked band and the button show the new marks.
    BuildSheet(app);
    ResumeImport(app);
}

} // namespace ksef
