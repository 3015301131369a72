#include "sheet/sheet_builder.h"

#include <algorithm>

#include "core/app.h"
#include "core/busy.h"
#include "core/fixed_texts.h"
#include "core/status.h"
#include "registers/documents.h"
#include "registers/register_code.h"
#include "registers/register_file.h"
#include "sheet/sheet_lines.h"
#include "sheet/sheet_painter.h"
#include "text/cp1250.h"
#include "text/short_text.h"

namespace ksef {

namespace {

// Frame and column headings, written on every sheet in this order.
const char* const kFixedLines[] = {
    "G  10  10   0 370 /pozioma/",
    "G  10 551   0   0 /pionowa/",
    "G  10 551 370 370 /pionowa/",
    "G 551 551   0 370 /pozioma/",
    "K  10  29   0 370 F0 D0 F0 Pink",
    "c  17  24   2  13 L.p.",
    "t  13  18  17  88 Nr faktury",
    "P  22  27  17  88 Identyfikator sprzedawcy",
    "t  13  18  92 248 Nazwa sprzedawcy",
    "P  22  27  92 248 Nr KSeF",
    "C  13  17 252 293 Data wystawienia",
    "c  22  27 252 293 Zapis w KSeF",
    "P  13  17 297 327 Netto",
    "p  22  27 297 328 VAT",
    "P  13  17 332 367 Tryb wysyłki",
    "p  22  27 332 368 Brutto",
    "L  20  20  15 370 /pozioma/",
    "G  29  29   0 370 /pozioma/",
};

// Cell values of a row, in the order they are stored.
const char* const kValueOrder[] = {"NIP", "Naz", "NrK", "NrF", "DaW", "DaZ",
                                   "Net", "Bru", "VAT", "TWF", "LiV"};

std::string today(App& app) {
    Date d = app.ports.clock.today();
    return zeroPadded(d.day % 100, 2) + "." + zeroPadded(d.month % 100, 2) + "." +
           zeroPadded(d.year % 10000, 4);
}

std::string taggedCell(const char* tag, int entry, const char* sample) {
    return "." + std::string(tag) + NumberText(entry) + ". " + sample;
}

// Whether the invoice document of a record lies in its filing folder. Only
// the folder is asked for: the register being built stays current.
bool documentExists(App& app, const TInvoice& record) {
    const std::string ksefNo = record.ksefNo.str();
    if (!IsSafeDocumentName(ksefNo)) return false;
    const std::string folder = DocumentFolder(app, ksefNo);
    return !folder.empty() && DocumentPresent(folder + ksefNo + ".PDF");
}

void addRow(App& app, std::vector<std::string>& lines, const TInvoice& record, int i, int k) {
    const int T = 32 + 13 * k;
    for (const char* tag : kValueOrder)
        AddCellValue(app, tag, NumberText(i), TagValue(record, tag));
    auto add = [&](char kind, int top, int bottom, int left, int right, std::string_view text) {
        lines.push_back(cut(SheetLineText(kind, top, bottom, left, right, text)));
    };
    if (record.mark == 1) add('K', T - 2, T + 11, 0, 370, pl("F0 F0 F0 Cień"));
    if (documentExists(app, record)) add('K', T, T + 9, 3, 13, "D0 C0 D0 Gray");
    add('c', T + 2, T + 7, 3, 13, NumberText(i));
    add('t', T, T + 4, 17, 88, taggedCell("NrF", i, "1/G04/2026"));
    add('P', T + 6, T + 10, 17, 88, taggedCell("NIP", i, "3330007771"));
    add('t', T, T + 4, 92, 248, taggedCell("Naz", i, "KWOR sp.z o. o."));
    add('P', T + 6, T + 10, 92, 248, taggedCell("NrK", i, "3330007771-20260221-0F1E2D3C4B5A-21"));
    add('C', T, T + 3, 252, 293, taggedCell("DaW", i, "21.02.2026"));
    add('c', T + 5, T + 10, 252, 293, taggedCell("DaZ", i, "21.02.2026"));
    add('P', T, T + 3, 297, 327, taggedCell("Net", i, "9,35"));
    add('p', T + 5, T + 10, 297, 328, taggedCell("VAT", i, "2,15"));
    add('P', T, T + 3, 332, 367, taggedCell("TWF", i, "Online"));
    add('t', T, T + 6, 332, 368, taggedCell("LiV", i, "A"));
    add('p', T + 5, T + 10, 332, 368, taggedCell("Bru", i, "11,50"));
    add('L', T + 11, T + 11, 0, 370, "/pozioma/");
}

} // namespace

std::string SheetLineText(char kind, int top, int bottom, int left, int right,
                          std::string_view text) {
    return std::string(1, kind) + padLeft(NumberText(top), 4) + padLeft(NumberText(bottom), 4) +
           padLeft(NumberText(left), 4) + padLeft(NumberText(right), 4) + " " + std::string(text);
}

std::string TagValue(const TInvoice& r, std::string_view tag) {
    if (tag == "NrF") return r.invoiceNo.str();
    if (tag == "NIP") return cut(std::string(euPrefixOf(r.country)) + r.partyId.str(), 14);
    if (tag == "Naz") return r.partyName.str();
    if (tag == "NrK") return r.ksefNo.str();
    if (tag == "DaW") return r.issueDate.str();
    if (tag == "DaZ") return r.ksefDate.str();
    if (tag == "Net") return r.net.str();
    if (tag == "VAT") return r.vat.str();
    if (tag == "Bru") return r.gross.str();
    if (tag == "TWF") return r.sendMode.str();
    // The class is a byte 0 until the hint list sets it: nothing to show then.
    if (tag == "LiV") return r.vatClass ? std::string(1, r.vatClass) : std::string();
    return {};
}

void BuildSheet(App& app) {
    SheetState& s = app.sheet;
    FormModel& f = app.form;

    // A register of the other kind chosen while an operation ran shows now:
    // the entries of one kind are never shown or saved under the other.
    if (app.reg.LoadedKind != 0 && app.reg.LoadedKind != KindLetter(app) && !IsBusy(app))
        LoadRegister(app);

    // 1. The month of RegisterCode, in register order.
    s.SheetEntries.clear();
    const std::string monthKey = app.shell.RegisterCode.substr(0, 4);
    int inMonth = 0;
    for (const TInvoice& record : app.reg.Entries) {
        if (record.monthKey.view() != monthKey) continue;
        ++inMonth;
        if (int(s.SheetEntries.size()) < kMaxSheetEntries) s.SheetEntries.push_back(record);
    }

    // 2. The sheet list.
    const int sheets = (int(s.SheetEntries.size()) + kRowsPerSheet - 1) / kRowsPerSheet;
    f.CBark.items.clear();
    if (s.CurrentSheet == 0) s.CurrentSheet = uint8_t(sheets);
    for (int sheet = 1; sheet <= sheets; ++sheet)
        f.CBark.addItem(SheetItem(sheet));
    f.CBark.itemIndex = s.CurrentSheet >= 1 && s.CurrentSheet <= sheets ? s.CurrentSheet - 1 : -1;

    // 3.
    s.CellValues.clear();
    s.SheetLines.clear();
    s.BuiltSheet.clear();

    // 4.
    if (app.shell.TickCount > 3) {
        f.CBark.enabled = false;
        ProcessPendingMessages(app);
    }
    if (inMonth > kMaxSheetEntries)
        ShowStatus(app, pl("Miesiąc ") + monthKey + pl(" ma pozycji ") + NumberText(inMonth) +
                            pl(", pokazano pierwsze ") + NumberText(kMaxSheetEntries));

    // The lines are gathered apart and put in place at once: a build that
    // runs inside the message pump above leaves no half of its own behind.
    std::vector<std::string> lines;
    s.CellValues.clear();

    // 5. Title lines.
    lines.push_back(cut("t   2   7   2 185 " + app.config.CompanyNip));
    lines.push_back(cut(cut(cut("p   2   7 185 368 " + app.shell.RegisterCode, 23) + "     ", 28) +
                        today(app)));
    lines.push_back(cut("c   2   7 100 270 " + app.config.CompanyName));

    // 6. Frame and headings.
    for (const char* line : kFixedLines)
        lines.push_back(pl(line));

    // 7. Rows.
    const int count = int(s.SheetEntries.size());
    const int first = kRowsPerSheet * s.CurrentSheet - (kRowsPerSheet - 1);
    const int last = std::min(kRowsPerSheet * int(s.CurrentSheet), count);
    int r = 30;
    std::string built = app.shell.RegisterCode + " " + NumberText(s.CurrentSheet);
    if (s.CurrentSheet > 0 && last >= first) {
        for (int i = first; i <= last; ++i) {
            const int k = i - first;
            // A copy: the filing folder look-up may run other code.
            const TInvoice record = s.SheetEntries[size_t(i - 1)];
            built += " " + record.ksefNo.str();
            addRow(app, lines, record, i, k);
            r = 32 + 13 * k + 11;
        }
    }

    // 8. Column rules.
    for (int x : {15, 90, 250, 295, 330})
        lines.push_back("L  10" + padLeft(NumberText(r), 4) + padLeft(NumberText(x), 4) +
                        padLeft(NumberText(x), 4) + " /pionowa/");

    // 9. Footer.
    lines.push_back(
        cut("c 554 558   0 370 " + pl("Wydruk z programu ORV (KSeF.exe),") + pl(kMakerContact)));

    s.SheetLines = std::move(lines);
    s.BuiltSheet = std::move(built);

    // 10.
    if (app.shell.TickCount > 3) {
        f.CBark.enabled = true;
        ProcessPendingMessages(app);
        f.focus = "CBark";
    }

    // 11. A build inside a long operation finds the painter held by the
    // operation's tag; the sheet is painted once the tag is cleared, so that
    // the screen shows at once what the clicks act on.
    const bool held = IsBusy(app);
    PaintSheet(app);
    ResumeImport(app);
    if (held) PaintSheet(app);
}

} // namespace ksef
