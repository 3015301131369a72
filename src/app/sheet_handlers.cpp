/*
 * Carries out the user's actions on the invoice sheet and its lists. Marks are kept on the
 * register's entries and on the sheet's entries. A4de sets them, fills the delete panel and
 * records in SheetState what the question was about (DeleteWholeMonth, DeleteTarget,
 * DeleteNumbers). usuKlik acts only on that record, then reloads the register and rebuilds the
 * sheet. zazKlik clears every mark and saves, and arkChan and rejChan switch the sheet or the
 * register before rebuilding.
 */
#include "app/sheet_handlers.h"

#include "app/company.h"
#include "app/open_invoice.h"
#include "core/app.h"
#include "core/busy.h"
#include "core/status.h"
#include "registers/documents.h"
#include "registers/hint_list.h"
#include "registers/register_code.h"
#include "registers/register_deletion.h"
#include "registers/register_file.h"
#include "sheet/marking.h"
#include "sheet/sheet_builder.h"
#include "text/cp1250.h"
#include "text/short_text.h"

namespace ksef {

void zazKlik(App& app) {
    int count = 0;
    for (const TInvoice& record : app.reg.Entries)
        count += record.mark;
    ShowBlankLine(app);
    if (count == 0) {
        ShowStatus(app, "Nie ma pozycji zaznaczonych");
        return;
    }
    ShowStatus(app, pl("Zdjęto zaznaczenie:  poz. ") + NumberText(count) + EntryCountSuffix(app));
    // The same change is handed to SaveRegister, so one definition of clearing serves both the
    // entries in memory and the save.
    const auto clearMarks = [](std::vector<TInvoice>& entries) {
        for (TInvoice& record : entries)
            record.mark = 0;
        return true;
    };
    clearMarks(app.reg.Entries);
    // Read again after another window's save: the hint list follows it.
    if (SaveRegister(app, clearMarks) == SaveOutcome::SavedAfterReload) WriteHintList(app);
    BuildSheet(app);
}

void A4DblKl(App& app) {
    // A double click begins with a single click. Dropping the pending click keeps that click from
    // toggling the entry's mark at the next tick.
    app.shell.PendingClick = false;
    if (app.form.Pusu.visible) {
        app.form.Pusu.visible = false;
        return;
    }
    PointEntryAt(app, app.ports.window.pointerImageY());
    if (app.sheet.PointedEntry == 0) return;
    BuildSheet(app);
    const TInvoice* pointed = pointedRecord(app);
    if (!pointed) return;
    const TInvoice record = *pointed;
    // A vatClass of 0 shows as nothing after the slash.
    const std::string vatClass = record.vatClass ? std::string(1, record.vatClass) : "";
    ShowStatus(app, record.invoiceNo.str() + " : " + record.gross.str() + " = " + record.net.str() +
                        " + " + record.vat.str() + " / " + vatClass);
    const std::string folder = CurrentFolder();
    OpenInvoicePdf(app, record.ksefNo.str(), "", folder);
    OpenInvoicePdf(app, record.ksefNo.str(), "o", folder);
    ResumeImport(app);
}

void A4de(App& app) {
    SheetState& s = app.sheet;
    FormModel& f = app.form;
    // The question is about the marks as shown: a click not yet done would
    // toggle the entry right-clicked here, or whatever PointedEntry names later.
    app.shell.PendingClick = false;
    PointEntryAt(app, app.ports.window.pointerImageY());

    // last is the 1-based position of the last entry marked 1, or 0 when none is marked: marks on
    // entries 2 and 5 give marked 2 and last 5.
    int marked = 0, last = 0;
    for (size_t n = 0; n < s.SheetEntries.size(); ++n) {
        if (s.SheetEntries[n].mark != 1) continue;
        ++marked;
        last = int(n) + 1;
    }
    const int pointed = s.PointedEntry;
    // A right click on another entry while exactly one is marked moves the mark: a mark on 3 with
    // 7 pointed leaves only 7 marked, and the question names 7. With two or more marked, they stay
    // and the question counts them.
    if (pointed > 0 && marked == 1 && pointed != last) {
        setMarks(app, s.SheetEntries[size_t(last - 1)], 0);
        marked = 0;
    }
    if (marked == 0 && pointed > 0) {
        setMarks(app, s.SheetEntries[size_t(pointed - 1)], 1);
        last = pointed;
        marked = 1;
        BuildSheet(app);
    }

    std::string question;
    // No entry under the pointer (pointed 0) makes the question cover the whole register.
    if (pointed == 0)
        question = pl("Usunąć  rejestr  ") + app.shell.RegisterCode + "  ?";
    else if (marked == 1 && last >= 1 && last <= s.SheetEntryCount())
        question = pl("Usunąć  ") + s.SheetEntries[size_t(last - 1)].invoiceNo.str() + "  ?";
    else
        question = pl("Zaznaczono zapisów  ") + NumberText(marked) + pl(".  Usunąć ?");
    f.Lusu.caption = question;
    f.Lusu.width = app.ports.window.textWidth(question);

    // With Lusu 300 wide, Pusu becomes 340 wide and each button 140 wide, with BBusu at 20 and
    // BBnus at 180, leaving 20-pixel margins.
    f.Lusu.left = 20;
    f.Lusu.top = 20;
    f.Pusu.width = f.Lusu.width + 40;
    f.BBusu.left = 20;
    f.BBusu.top = f.Lusu.top + f.Lusu.height + 20;
    f.Pusu.height = f.BBusu.top + f.BBusu.height + 20;
    f.BBusu.width = (f.Lusu.width - 20) / 2;
    f.BBnus.width = f.BBusu.width;
    f.BBnus.left = f.BBusu.width + 40;
    f.BBnus.top = f.BBusu.top;

    f.Pusu.left = (f.A2.width - f.Pusu.width) / 2;
    f.Pusu.top = f.A2.height / 2;
    // The panel goes just below the marked band when the band ends above the sheet's middle,
    // otherwise just above it, so the marked entries stay visible.
    if (s.MarkedBandBottom < f.Pusu.top)
        f.Pusu.top = s.MarkedBandBottom + 2;
    else
        f.Pusu.top = s.MarkedBandTop - f.Pusu.height - 2;
    f.Pusu.visible = true;

    s.DeleteWholeMonth = pointed == 0;
    s.DeleteNumbers.clear();
    // A whole-register question leaves DeleteNumbers empty; otherwise it lists the KSeF numbers of
    // the entries marked 1 when asked.
    for (const TInvoice& entry : s.SheetEntries)
        if (entry.mark == 1 && !s.DeleteWholeMonth) s.DeleteNumbers.push_back(entry.ksefNo.str());
    s.DeleteTarget = app.shell.RegisterCode;
    if (pointed > 0 && pointed <= s.SheetEntryCount())
        s.DeleteTarget = s.SheetEntries[size_t(pointed - 1)].ksefNo.str();

    f.focus = "BBusu";
    ResumeImport(app);
}

void usuKlik(App& app) {
    if (!HasCompany(app)) return;
    SheetState& s = app.sheet;
    // The mode is the question that was asked, not the length of a KSeF number.
    const bool wholeMonth = s.DeleteWholeMonth;
    // A register target such as "2601Z" gives the prefix "2601".
    const std::string monthPrefix = s.DeleteTarget.substr(0, 4);
    bool deleted = false;
    // Only a question asked and answered deletes anything, and a month only
    // while it is the register shown: an answer that waited for an import
    // may find another one.
    if (!s.DeleteTarget.empty() &&
        (!wholeMonth || (monthPrefix.size() == 4 && s.DeleteTarget == app.shell.RegisterCode)))
        deleted = deleteFromRegisterFile(app, wholeMonth, monthPrefix);
    s.DeleteNumbers.clear();
    app.form.Pusu.visible = false;
    if (!deleted) ShowStatus(app, pl("Nie usunięto żadnej pozycji"));

    // The register is reloaded whether or not anything was deleted, and SheetEntries is cleared
    // before the sheet is built again.
    LoadRegister(app);
    // The accounting program no longer offers what was deleted.
    if (deleted && !app.reg.Unreadable) WriteHintList(app);
    FollowNewestEntry(app);
    s.SheetEntries.clear();
    BuildSheet(app);
}

void usuExit(App& app) {
    app.form.Pusu.visible = false;
}

void arkChan(App& app) {
    const int index = app.form.CBark.itemIndex;
    // itemIndex counts from 0 and CurrentSheet from 1, so item 2 is sheet 3. No choice (-1), or
    // the sheet already shown, changes nothing.
    if (index < 0 || index + 1 == app.sheet.CurrentSheet) return;
    app.sheet.CurrentSheet = uint8_t(index + 1);
    ShowBlankLine(app);
    ShowChosen(app, "arkusz " + NumberText(app.sheet.CurrentSheet));
    BuildSheet(app);
}

void rejChan(App& app) {
    const std::string before = app.shell.RegisterCode;
    const char kind = KindLetter(app);
    const std::string item = app.form.CBrej.selectedText();
    // The item " 2601S " gives the code "2601S"; anything after the fifth character is dropped.
    const std::string code = item.size() > 1 ? item.substr(1, 5) : std::string();
    if (code.empty() || code == before) return;
    app.shell.RegisterCode = code;
    ShowChosen(app, cut("rejestr  " + code, 14));
    app.reg.FilingFolderCache.clear();
    // While busy, the new code is kept, but the register is not loaded and the sheet is not
    // rebuilt.
    if (IsBusy(app)) return;
    // Only a change in KindLetter's answer loads the register again; otherwise the sheet is
    // rebuilt from the entries already loaded.
    if (KindLetter(app) != kind && HasCompany(app)) LoadRegister(app);
    app.sheet.CurrentSheet = 0;
    BuildSheet(app);
}

} // namespace ksef
