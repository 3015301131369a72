#include "sheet/marking.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>


#include "app/app.h"
#include "app/open_invoice.h"
#include "app/shell_cycle.h"
#include "app/status.h"
#include "registers/durable_file.h"
#include "registers/register_code.h"
#include "registers/register_file.h"
#include "sheet/sheet_builder.h"
#include "text/cp1250.h"
#include "text/paths.h"
#include "text/short_text.h"

namespace ksef {

std::function<bool(DeletionStep)> deletionFault;

namespace {

bool faulty(DeletionStep step) {
    return deletionFault && deletionFault(step);
}

TInvoice* pointedRecord(App& app) {
    const int n = app.sheet.PointedEntry;
    if (n < 1 || n > int(app.sheet.SheetEntries.size())) return nullptr;
    return &app.sheet.SheetEntries[size_t(n - 1)];
}

void setMarks(App& app, const TInvoice& like, uint8_t mark) {
    for (TInvoice& record : app.reg.Entries)
        if (record.ksefNo.view() == like.ksefNo.view()) record.mark = mark;
}

bool renameFile(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::rename(toFsPath(from), toFsPath(to), error);
    return !error;
}

void removeFile(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(toFsPath(path), ignored);
}

bool asked(const App& app, const TInvoice& record) {
    for (const std::string& number : app.sheet.DeleteNumbers)
        if (record.ksefNo.view() == number) return true;
    return false;
}

enum class ReadResult { Missing, Failed, Read };

ReadResult readWhole(const std::string& path, std::string& bytes) {
    std::error_code error;
    const std::filesystem::path fsPath = toFsPath(path);
    if (!std::filesystem::exists(fsPath, error)) return ReadResult::Missing;
    if (faulty(DeletionStep::ReadRegister)) return ReadResult::Failed;
    std::ifstream file(fsPath, std::ios::binary);
    if (!file.is_open()) return ReadResult::Failed;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) return ReadResult::Failed;
    const auto size = std::filesystem::file_size(fsPath, error);
    if (error || size != bytes.size()) return ReadResult::Failed;
    return ReadResult::Read;
}

// Deletes from the register file: the whole month, or the records whose KSeF
// numbers are marked on the sheet. The register keeps a readable file at every
// moment: the new content goes to a temporary file and replaces the register
// in one rename; the old content is kept aside first and only then becomes the
// backup, and is put back when the backup cannot be made. Returns whether
// anything was deleted.
bool deleteFromRegisterFile(App& app, bool wholeMonth, const std::string& monthPrefix) {
    const std::string kind(1, KindLetter(app));
    const std::string registerPath = RegisterFileName(app.config.DataPrefix, kind[0]);
    const std::string temporaryPath = RegisterTempName(app.config.DataPrefix);
    // The old content waits beside the register under a name of the register's
    // own base, so that the backup made of it is the register's backup; a
    // name left by an earlier failure is not overwritten.
    std::string keptPath = cut(app.config.DataPrefix + "-" + kind + ".DEL");
    for (int n = 1; n <= 99 && !FileMissing(keptPath); ++n)
        keptPath = cut(app.config.DataPrefix + "-" + kind + ".D" + char('0' + n / 10) +
                       char('0' + n % 10));
    if (!FileMissing(keptPath)) {
        ShowStatus(app, pl("Nie można zachować kopii rejestru,  nic nie usunięto"));
        return false;
    }

    std::string old;
    switch (readWhole(registerPath, old)) {
    case ReadResult::Missing:
        return false;
    case ReadResult::Failed:
        ShowStatus(app, pl("Błąd odczytu: ") + registerPath);
        return false;
    case ReadResult::Read:
        break;
    }

    std::string kept;
    std::vector<std::string> deleted;
    const size_t count = old.size() / sizeof(TInvoice);
    for (size_t n = 0; n < count; ++n) {
        TInvoice record;
        std::memcpy(&record, old.data() + n * sizeof(TInvoice), sizeof(TInvoice));
        bool drop = false;
        if (wholeMonth) {
            drop = record.dayKey.view().substr(0, monthPrefix.size()) == monthPrefix;
        } else {
            const TInvoice* decides = nullptr;
            for (const TInvoice& entry : app.sheet.SheetEntries)
                if (entry.ksefNo.view() == record.ksefNo.view()) decides = &entry;
            drop = decides && decides->mark == 1 && asked(app, record);
            if (drop) deleted.push_back(record.invoiceNo.str());
        }
        if (!drop) kept.append(reinterpret_cast<const char*>(&record), sizeof(TInvoice));
    }
    if (kept.size() == count * sizeof(TInvoice)) return false;

    if (faulty(DeletionStep::WriteTemporary) || !writeDurably(temporaryPath, kept)) {
        removeFile(temporaryPath);
        ShowStatus(app, pl("Błąd zapisu: ") + temporaryPath + pl(",  nic nie usunięto"));
        return false;
    }
    if (faulty(DeletionStep::KeepOld) || !writeDurably(keptPath, old)) {
        removeFile(keptPath);
        removeFile(temporaryPath);
        ShowStatus(app, pl("Błąd zapisu: ") + keptPath + pl(",  nic nie usunięto"));
        return false;
    }
    if (faulty(DeletionStep::Replace) || !renameFile(temporaryPath, registerPath)) {
        removeFile(keptPath);
        removeFile(temporaryPath);
        ShowStatus(app, pl("Nie można zastąpić pliku ") + registerPath + pl(",  nic nie usunięto"));
        return false;
    }
    syncFolderOf(registerPath);
    if (faulty(DeletionStep::Backup) || !BackupFile(keptPath)) {
        // Without a backup the deletion does not stand: the old content returns.
        if (faulty(DeletionStep::PutBack) || !renameFile(keptPath, registerPath)) {
            ShowStatus(app,
                       pl("Nie można zachować kopii rejestru; poprzednia treść w ") + keptPath);
            return true;
        }
        syncFolderOf(registerPath);
        ShowStatus(app, pl("Nie można zachować kopii rejestru,  nic nie usunięto"));
        return false;
    }
    syncFolderOf(registerPath);
    for (const std::string& invoiceNo : deleted)
        ShowStatus(app, "Skasowana  " + invoiceNo);
    return true;
}

} // namespace

void PointEntryAt(App& app, int imageY) {
    SheetState& s = app.sheet;
    s.PointedEntry = 0;
    s.PointedKsefNo.clear();
    if (s.CurrentSheet == 0 || app.shell.TickCount < 3) return;
    const int rows = app.form.A2.height - 1;
    if (rows <= 0) return;
    const int u = imageY * 560 / rows;
    const int k = (u + 9) / 13 - 3;
    if (k < 0 || k > kRowsPerSheet - 1) return;
    const int entry = kRowsPerSheet * s.CurrentSheet - (kRowsPerSheet - 1) + k;
    s.PointedEntry = entry > s.SheetEntryCount() ? 0 : int16_t(entry);
    if (s.PointedEntry > 0)
        s.PointedKsefNo = s.SheetEntries[size_t(s.PointedEntry - 1)].ksefNo.str();
}

// The entry a click pointed at, found again by its KSeF number when the sheet
// has been rebuilt since; 0 when it is gone.
static int16_t clickedEntry(const App& app) {
    const SheetState& s = app.sheet;
    const int n = s.PointedEntry;
    if (n < 1 || n > s.SheetEntryCount()) return 0;
    if (s.PointedKsefNo.empty() || s.SheetEntries[size_t(n - 1)].ksefNo.view() == s.PointedKsefNo)
        return int16_t(n);
    for (size_t i = 0; i < s.SheetEntries.size(); ++i)
        if (s.SheetEntries[i].ksefNo.view() == s.PointedKsefNo) return int16_t(i + 1);
    return 0;
}

void ToggleMark(App& app) {
    if (app.sheet.PointedEntry == 0) return;
    app.sheet.PointedEntry = clickedEntry(app);
    const TInvoice* pointed = pointedRecord(app);
    if (!pointed) {
        app.shell.PendingClick = false; // the clicked entry is no longer shown
        return;
    }
    const TInvoice target = *pointed; // the sheet is rebuilt while messages run
    const int16_t pointedEntry = app.sheet.PointedEntry;
    const int16_t sheetCount = app.sheet.SheetEntryCount();
    app.shell.PendingClick = false;
    ShowBlankLine(app);
    const std::string verb = target.mark == 1 ? "Odznaczono" : "Zaznaczono";
    int count = 0;
    for (size_t i = 0; i < app.reg.Entries.size(); ++i) {
        if (app.reg.Entries[i].ksefNo.view() == target.ksefNo.view()) {
            ShowStatus(app, verb + pl(" fakturę ") + NumberText(pointedEntry) + ",   poz. " +
                                NumberText(sheetCount));
            ShowStatus(app,
                       verb + pl(" fakturę ") + NumberText(int64_t(i) + 1) + EntryCountSuffix(app));
            if (i >= app.reg.Entries.size()) break; // the register was reloaded meanwhile
            TInvoice& record = app.reg.Entries[i];
            record.mark = uint8_t(1 - (record.mark == 1 ? 1 : 0));
        }
        count += app.reg.Entries[i].mark;
    }
    ShowStatus(app, "Zaznaczonych faktur " + NumberText(count) + EntryCountSuffix(app));
    BuildSheet(app);
    ResumeImport(app);
}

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
    for (TInvoice& record : app.reg.Entries)
        record.mark = 0;
    SaveRegister(app);
    BuildSheet(app);
}

void A4DblKl(App& app) {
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
    PointEntryAt(app, app.ports.window.pointerImageY());

    int marked = 0, last = 0;
    for (size_t n = 0; n < s.SheetEntries.size(); ++n) {
        if (s.SheetEntries[n].mark != 1) continue;
        ++marked;
        last = int(n) + 1;
    }
    const int pointed = s.PointedEntry;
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
    if (pointed == 0)
        question = pl("Usunąć  rejestr  ") + app.shell.RegisterCode + "  ?";
    else if (marked == 1 && last >= 1 && last <= s.SheetEntryCount())
        question = pl("Usunąć  ") + s.SheetEntries[size_t(last - 1)].invoiceNo.str() + "  ?";
    else
        question = pl("Zaznaczono zapisów  ") + NumberText(marked) + pl(".  Usunąć ?");
    f.Lusu.caption = question;
    f.Lusu.width = app.ports.window.textWidth(question);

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
    if (s.MarkedBandBottom < f.Pusu.top)
        f.Pusu.top = s.MarkedBandBottom + 2;
    else
        f.Pusu.top = s.MarkedBandTop - f.Pusu.height - 2;
    f.Pusu.visible = true;

    s.DeleteWholeMonth = pointed == 0;
    s.DeleteNumbers.clear();
    for (const TInvoice& entry : s.SheetEntries)
        if (entry.mark == 1 && !s.DeleteWholeMonth) s.DeleteNumbers.push_back(entry.ksefNo.str());
    s.DeleteTarget = app.shell.RegisterCode;
    if (pointed > 0 && pointed <= s.SheetEntryCount())
        s.DeleteTarget = s.SheetEntries[size_t(pointed - 1)].ksefNo.str();

    f.focus = "BBusu";
    ResumeImport(app);
}

void usuKlik(App& app) {
    SheetState& s = app.sheet;
    // The mode is the question that was asked, not the length of a KSeF number.
    const bool wholeMonth = s.DeleteWholeMonth;
    const std::string monthPrefix = s.DeleteTarget.substr(0, 4);
    bool deleted = false;
    // Only a question asked and answered deletes anything.
    if (!s.DeleteTarget.empty() && (!wholeMonth || monthPrefix.size() == 4))
        deleted = deleteFromRegisterFile(app, wholeMonth, monthPrefix);
    s.DeleteNumbers.clear();
    app.form.Pusu.visible = false;
    if (!deleted) ShowStatus(app, pl("Nie usunięto żadnej pozycji"));

    LoadRegister(app);
    if (app.reg.EntryCount() > 0) FilingFolder(app, app.reg.Entries.back().ksefNo.str());
    s.SheetEntries.clear();
    BuildSheet(app);
}

void usuExit(App& app) {
    app.form.Pusu.visible = false;
}

void arkChan(App& app) {
    const int index = app.form.CBark.itemIndex;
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
    const std::string code = item.size() > 1 ? item.substr(1, 5) : std::string();
    if (code.empty() || code == before) return;
    app.shell.RegisterCode = code;
    ShowChosen(app, cut("rejestr  " + code, 14));
    app.reg.FilingFolderCache.clear();
    if (IsBusy(app)) return;
    if (KindLetter(app) != kind) LoadRegister(app);
    app.sheet.CurrentSheet = 0;
    BuildSheet(app);
}

} // namespace ksef
