#include "registers/hint_list.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/app.h"
#include "core/invoice.h"
#include "core/status.h"
#include "registers/durable_file.h"
#include "registers/register_code.h"
#include "registers/register_file.h"
#include "text/cp1250.h"
#include "text/file_lock.h"
#include "text/paths.h"
#include "text/short_text.h"

namespace ksef {

namespace {

bool near(double n, double rate, double v) {
    return n * rate - 0.03 < v && v < n * rate + 0.03;
}

// A damaged length may reach over zero bytes: the text ends at the first.
std::string_view untilNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// The text cut or padded with blanks to the width.
void appendPadded(std::string& out, std::string_view text, size_t width, bool alignRight) {
    const size_t blanks = text.size() < width ? width - text.size() : 0;
    if (alignRight) out.append(blanks, ' ');
    out += text;
    if (!alignRight) out.append(blanks, ' ');
}

} // namespace

char VatClassOf(const TInvoice& entry, char kind) {
    const double n = std::fabs(ParseAmount(entry.net.view()));
    const double v = std::fabs(ParseAmount(entry.vat.view()));
    if (near(n, 0.23, v)) return 'A';
    if (near(n, 0.08, v)) return 'B';
    if (near(n, 0.05, v)) return 'C';
    if (v > 0) return '?';
    return kind == 'S' ? 'D' : 'X';
}

void ClassifyEntries(std::vector<TInvoice>& entries, char kind) {
    for (TInvoice& e : entries)
        e.vatClass = VatClassOf(e, kind);
}

void AppendHintLine(std::string& line, const TInvoice& e) {
    line += untilNul(e.dayKey.view());
    line += "  ";
    line += e.vatClass ? e.vatClass : ' ';
    appendPadded(line, untilNul(e.gross.view()), 10, true);
    line += "  ";
    appendPadded(line, untilNul(e.invoiceNo.view()), 20, false);
    line += ' ';
    // The prefix and the identifier in 12 columns; a damaged country above
    // the table has no prefix.
    const std::string_view prefix = euPrefixOf(e.country);
    const std::string_view id = untilNul(e.partyId.view());
    const size_t from = line.size();
    line += prefix;
    line += id.substr(0, 12 - std::min<size_t>(prefix.size(), 12));
    line.append(12 - (line.size() - from), ' ');
    line += ' ';
    const std::string_view number = untilNul(e.ksefNo.view());
    if (number.size() > 20) line += number.substr(20, 15);
    line += "  ";
    line += untilNul(e.partyName.view());
}

std::string HintLine(const TInvoice& e) {
    std::string line;
    AppendHintLine(line, e);
    return line;
}

namespace {

// Written beside and renamed over the old list, so that a failed write leaves
// the old list whole, and under the company's lock, so that two windows never
// write the one temporary file at once.
bool replaceHintFile(const std::string& dataPrefix, const std::string& name, std::string_view text,
                     const std::function<bool(DurableStep)>& allow) {
    const FileLock lock =
        FileLock::take(RegisterLockName(dataPrefix), FileLock::Mode::Exclusive, registerLockWait);
    if (lock.busy()) return false;
    const std::string temp = name + "~";
    std::error_code error;
    if (writeDurably(temp, text, allow, &error) && renameOver(temp, name, error)) return true;
    std::error_code ignored;
    std::filesystem::remove(toFsPath(temp), ignored);
    return false;
}

} // namespace

bool WriteHintList(App& app, HintClasses classes, const std::function<bool(DurableStep)>& allow) {
    const char kind = KindLetter(app);
    const std::string name = cut(app.config.DataPrefix + "-" + kind + ".TXT");
    ShowBlankLine(app);
    ShowStatus(app, "Zapis do:  " + name);

    std::vector<TInvoice>& entries = app.reg.Entries;
    // The letters stay as they were unless the list is written.
    std::vector<char> before;
    if (classes == HintClasses::Classify) {
        before.reserve(entries.size());
        for (TInvoice& e : entries) {
            before.push_back(e.vatClass);
            e.vatClass = VatClassOf(e, kind);
        }
    }
    std::string text;
    text.reserve(entries.size() * 124);
    for (const TInvoice& e : entries) {
        AppendHintLine(text, e);
        text += "\r\n";
    }
    if (!replaceHintFile(app.config.DataPrefix, name, text, allow)) {
        for (size_t i = 0; i < before.size(); ++i)
            entries[i].vatClass = before[i];
        ShowStatus(app, pl("Błąd zapisu listy: ") + name);
        return false;
    }
    ShowStatus(app, "Lista: " + name + ", wierszy: " + NumberText(app.reg.EntryCount()) + ".");
    return true;
}

} // namespace ksef
