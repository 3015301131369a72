#include "registers/hint_list.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/app.h"
#include "core/invoice.h"
#include "core/status.h"
#include "registers/register_code.h"
#include "text/cp1250.h"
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

std::string padRight(std::string_view text, size_t width) {
    std::string s(text);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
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

std::string HintLine(const TInvoice& e) {
    std::string line(untilNul(e.dayKey.view()));
    line += "  ";
    line += e.vatClass ? e.vatClass : ' ';
    line += padLeft(untilNul(e.gross.view()), 10);
    line += "  ";
    line += padRight(untilNul(e.invoiceNo.view()), 20);
    line += ' ';
    // A damaged country above the table has no prefix.
    line += padRight(std::string(euPrefixOf(e.country)) + std::string(untilNul(e.partyId.view())),
                     12)
                .substr(0, 12);
    line += ' ';
    const std::string_view number = untilNul(e.ksefNo.view());
    line += number.size() > 20 ? number.substr(20, 15) : std::string_view();
    line += "  ";
    line += untilNul(e.partyName.view());
    return line;
}

bool WriteHintList(App& app) {
    const char kind = KindLetter(app);
    const std::string name = cut(app.config.DataPrefix + "-" + kind + ".TXT");
    ShowBlankLine(app);
    ShowStatus(app, "Zapis do:  " + name);

    // Written beside and renamed over the old list, so that a failed write
    // leaves the old list whole.
    namespace fs = std::filesystem;
    const fs::path target = toFsPath(name);
    fs::path temp = target;
    temp += "~";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
        ShowStatus(app, pl("Błąd zapisu listy: ") + name);
        return false;
    }
    std::string text;
    text.reserve(app.reg.Entries.size() * 124);
    for (TInvoice& e : app.reg.Entries) {
        e.vatClass = VatClassOf(e, kind);
        text += HintLine(e);
        text += "\r\n";
    }
    out.write(text.data(), std::streamsize(text.size()));
    out.close();
    std::error_code ec;
    if (out.fail())
        ec = std::make_error_code(std::errc::io_error);
    else
        fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        ShowStatus(app, pl("Błąd zapisu listy: ") + name);
        return false;
    }
    ShowStatus(app, "Lista: " + name + ", wierszy: " + NumberText(app.reg.EntryCount()) + ".");
    return true;
}

} // namespace ksef
