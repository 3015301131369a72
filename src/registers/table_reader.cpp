#include "registers/table_reader.h"

#include <algorithm>
#include <cstring>

#include "text/cp1250.h"
#include "text/short_text.h"

namespace ksef {

namespace {

constexpr char kNoBreakSpace = '\xA0';

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isUpperHex(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F');
}

std::string_view piece(std::string_view s, size_t from, size_t count) {
    return from < s.size() ? s.substr(from, count) : std::string_view();
}

uint8_t crc8(std::string_view data) {
    uint8_t crc = 0;
    for (char c : data) {
        crc ^= uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80 ? uint8_t((crc << 1) ^ 0x07) : uint8_t(crc << 1);
    }
    return crc;
}

uint8_t countryOf(std::string_view prefix) {
    for (size_t i = EuPrefixes.size() - 1; i >= 1; --i)
        if (EuPrefixes[i] == prefix) return uint8_t(i);
    return 0;
}

// How each column is read, by the first 6 characters of its header.
enum class Column {
    Identy,
    Nazwa,
    KsefNo,
    InvoiceNo,
    IssueDate,
    KsefDate,
    Received,
    Net,
    Gross,
    Vat,
    SendMode,
    Other
};

Column columnOf(std::string_view name) {
    static const std::pair<std::string_view, Column> keys[] = {
        {"Identy", Column::Identy},    {"Nazwa ", Column::Nazwa},     {"Nr KSe", Column::KsefNo},
        {"Nr fak", Column::InvoiceNo}, {"Data w", Column::IssueDate}, {"Data z", Column::KsefDate},
        {"Data o", Column::Received},  {"Netto", Column::Net},        {"Brutto", Column::Gross},
        {"VAT", Column::Vat},          {"Tryb w", Column::SendMode}};
    for (const auto& [key, column] : keys)
        if (name == key) return column;
    return Column::Other;
}

// Two capital letters that are no EU prefix, as a country outside the EU
// begins its identifier.
bool beginsWithForeignCountry(std::string_view cell) {
    return cell.size() >= 2 && cell[0] >= 'A' && cell[0] <= 'Z' && cell[1] >= 'A' &&
           cell[1] <= 'Z' && countryOf(cell.substr(0, 2)) == 0;
}

// " PLN" ends the amount cells and the headings of the amount columns; the
// same letters elsewhere (a name "PLNET", an invoice number) are the text's own.
std::string_view withoutPln(std::string_view cell) {
    if (cell.size() >= 4 && cell.ends_with("PLN") &&
        (cell[cell.size() - 4] == ' ' || cell[cell.size() - 4] == kNoBreakSpace))
        cell.remove_suffix(4);
    return cell;
}

// DD.MM.YYYY
bool isDate(std::string_view cell) {
    if (cell.size() != 10 || cell[2] != '.' || cell[5] != '.') return false;
    for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!isDigit(cell[i])) return false;
    return true;
}

// The amount columns, in the order the checks name them.
constexpr size_t kAmounts = 3;
constexpr const char* kAmountNames[kAmounts] = {"netto", "brutto", "VAT"};

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

struct RowReader {
    CellReader& cells;
    const std::vector<std::string>& names;
    const std::vector<Column>& columns;
    char kind;
    const TableEvents& events;
    bool anyCell = false;

    // Every cell read, with its column and where it begins, for what is said
    // of a row that does not line up with the header.
    struct Read {
        size_t column;
        std::string text;
        size_t start;
    };
    std::vector<Read> read{};
    size_t column = 0;

    // The cells of the row as the table shows them, for what is said of it.
    std::string identity{};     // the identifier cell
    std::string identifier{};   // what went into partyId before the field's cut
    bool prefixDropped = false; // its first two characters were taken for a country
    bool nameInPlace = false;   // the name was taken for the identifier cell's
    std::string invoiceNo{};
    std::string amounts[kAmounts]{};      // net, gross, VAT without " PLN"
    std::string plainAmounts[kAmounts]{}; // the same without grouping spaces
    bool amountRead[kAmounts] = {};

    std::string cell() {
        std::string c = cells.ReadCell();
        anyCell |= !c.empty();
        if (!c.empty()) read.push_back({column, c, cells.cellStart()});
        return c;
    }

    // How a row whose cells do not line up with the header is read again:
    // a retail row has an empty identifier cell, so the name stands in its
    // place; a buyer may also have an identifier and an empty name; a party
    // outside the EU has an identifier the rules take for a name.
    enum class Reading { Normal, Retail, NoName, Foreign };

    TInvoice readRow(Reading reading) {
        const bool retail = reading == Reading::Retail;
        TInvoice e{};
        for (column = 0; column < columns.size(); ++column) {
            switch (columns[column]) {
            case Column::Identy: {
                identity = cell();
                if (retail) {
                    e.partyId.set("DETAL");
                    e.partyName.set(identity);
                    break;
                }
                if (reading == Reading::Foreign) {
                    // Whole: its letters are no prefix the country can restore.
                    identifier = identity;
                    e.partyId.set(identifier);
                    break;
                }
                const std::string id = identity.substr(0, 20);
                prefixDropped = id >= "AA";
                identifier = prefixDropped ? std::string(piece(id, 2, std::string::npos)) : id;
                e.partyId.set(identifier);
                if (prefixDropped) e.country = countryOf(id.substr(0, 2));
                break;
            }
            case Column::Nazwa:
                if (retail || reading == Reading::NoName) break;
                if (reading == Reading::Foreign || e.partyId.view() < ":" || e.country != 0) {
                    e.partyName.set(cell());
                } else {
                    // Two letters that are no EU prefix: a name, whole.
                    e.partyName.set(identity);
                    e.partyId.set("DETAL");
                    identifier.clear();
                    prefixDropped = false;
                    nameInPlace = true;
                }
                break;
            case Column::KsefNo:
                e.ksefNo.set(cell());
                break;
            case Column::InvoiceNo:
                invoiceNo = cell();
                e.invoiceNo.set(invoiceNo);
                break;
            case Column::IssueDate:
                e.issueDate.set(cell());
                break;
            case Column::KsefDate:
                e.ksefDate.set(cell());
                break;
            case Column::Received:
                if (kind == 'Z') cell();
                break;
            case Column::Net:
                e.net.set(amount(0));
                break;
            case Column::Gross:
                e.gross.set(amount(1));
                break;
            case Column::Vat:
                e.vat.set(amount(2));
                break;
            case Column::SendMode:
                e.sendMode.set(cell());
                break;
            case Column::Other:
                if (events.unknownColumn) events.unknownColumn(names[column]);
                break;
            }
        }
        return e;
    }

    std::string amount(size_t which) {
        const std::string whole = cell();
        std::string_view shown = whole;
        while (!shown.empty() && (shown.back() == ' ' || shown.back() == kNoBreakSpace))
            shown.remove_suffix(1);
        amounts[which] = withoutPln(shown);
        amountRead[which] = true;
        plainAmounts[which] = PlainAmount(amounts[which]);
        return plainAmounts[which];
    }

    // "wiersz 3, faktura FV/1", the row as the user finds it in the table.
    std::string label(size_t row, bool withInvoice = true) const {
        std::string text = "wiersz " + NumberText(int64_t(row));
        if (withInvoice && !invoiceNo.empty()) text += ", faktura " + invoiceNo;
        return text;
    }

    // Why the row cannot be stored as the table says; empty when it can.
    // A gross of 0 becomes the sum of net and VAT here.
    std::string unstorable(TInvoice& e) const {
        for (size_t i = 0; i < kAmounts; ++i) {
            if (!amountRead[i]) continue;
            const std::string& plain = plainAmounts[i];
            const std::string what =
                std::string("kwota ") + kAmountNames[i] + " " + inQuotes(amounts[i]);
            if (!IsPlainAmount(plain)) return what + pl(" nie jest liczbą");
            if (plain.size() > sizeof e.gross.chars)
                return what + pl(" nie mieści się w rejestrze");
        }
        if (ParseAmount(e.gross.view()) == 0) {
            const std::string sum =
                FormatAmount(ParseAmount(e.net.view()) + ParseAmount(e.vat.view()));
            if (sum.size() > sizeof e.gross.chars)
                return "kwota brutto " + inQuotes(sum) + pl(" nie mieści się w rejestrze");
            e.gross.set(sum);
        }
        return {};
    }

    // What of the row the register holds otherwise than the table shows it,
    // said with the row: an identifier without its country or shortened to
    // its field, an invoice number shortened.
    void noteChanged(const TInvoice& e, size_t row, std::vector<std::string>& notes) const {
        const std::string shown = std::string(euPrefixOf(e.country)) + e.partyId.str();
        if (prefixDropped && e.country == 0)
            notes.push_back(capitalised(label(row)) + ": identyfikator " + inQuotes(identity) +
                            " zapisany jako " + inQuotes(shown) + ", bez kraju: " +
                            inQuotes(identity.substr(0, 2)) + pl(" nie jest prefiksem kraju UE."));
        else if (identifier.size() > sizeof e.partyId.chars)
            notes.push_back(capitalised(label(row)) + ": identyfikator " + inQuotes(identity) +
                            pl(" skrócony do ") + inQuotes(shown) + ".");
        if (invoiceNo.size() > sizeof e.invoiceNo.chars)
            notes.push_back(capitalised(label(row, false)) + ": numer faktury " +
                            inQuotes(invoiceNo) + pl(" skrócony do ") +
                            inQuotes(e.invoiceNo.str()) + ".");
    }

    // The first cell of a row that does not line up with the header, said as
    // what its column expected; else the cell the row took from the next line,
    // or the first one it left on its own.
    std::string outOfLine(size_t lineEnd, const std::vector<std::string>& headings) const {
        for (const Read& r : read) {
            switch (columns[r.column]) {
            case Column::KsefNo:
                if (!WellFormedKsefNumber(r.text))
                    return "nieczytelny numer KSeF " + inQuotes(r.text);
                break;
            case Column::IssueDate:
            case Column::KsefDate:
            case Column::Received:
                if (!isDate(r.text)) {
                    const Column c = columns[r.column];
                    return std::string(c == Column::IssueDate  ? pl("zła data wystawienia ")
                                       : c == Column::KsefDate ? pl("zła data zapisu w KSeF ")
                                                               : pl("zła data otrzymania ")) +
                           inQuotes(r.text);
                }
                break;
            case Column::Net:
            case Column::Gross:
            case Column::Vat: {
                const size_t which = columns[r.column] == Column::Net     ? 0
                                     : columns[r.column] == Column::Gross ? 1
                                                                          : 2;
                if (!IsPlainAmount(plainAmounts[which]))
                    return pl("zła kwota ") + kAmountNames[which] + " " + inQuotes(r.text);
                break;
            }
            default:
                break;
            }
        }
        for (const Read& r : read)
            if (r.start > lineEnd)
                return pl("brak komórki w kolumnie ") + inQuotes(headings[r.column]);
        CellReader rest = cells;
        const std::string extra = rest.ReadCell();
        return pl("nadmiarowa komórka ") + inQuotes(extra);
    }

    static std::string capitalised(std::string text) {
        if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
        return text;
    }
};

void finishRow(TInvoice& e) {
    const std::string_view date = e.ksefDate.view();
    const std::string day = std::string(piece(date, 8, 2)) + std::string(piece(date, 3, 2)) +
                            std::string(piece(date, 0, 2));
    e.dayKey.set(day);
    e.monthKey.set(day.substr(0, 4));
}

// The month digits give a tally index of 0 to 12.
bool validMonthDigits(std::string_view date) {
    if (date.size() < 5 || !isDigit(date[3]) || !isDigit(date[4])) return false;
    return (date[4] - '0') + (date[3] == '1' ? 10 : 0) <= 12;
}

TableReading refused(char kind, std::string message) {
    TableReading r;
    r.outcome = TableOutcome::OutOfLimits;
    r.kind = kind;
    r.refusal = std::move(message);
    return r;
}

// Headings the reader does not know read no cell, so that the cells of the
// rows shift: a table refused for a row names them first, as their cause.
std::string unknownHeadings(const std::vector<Column>& columns,
                            const std::vector<std::string>& headings) {
    std::string named;
    size_t count = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] != Column::Other) continue;
        named += (count++ ? ", " : "") + inQuotes(headings[i]);
    }
    if (count == 0) return {};
    return (count == 1 ? "Nieznana kolumna " : "Nieznane kolumny ") + named + "; ";
}

} // namespace

std::string CellReader::ReadCell() {
    for (;;) {
        while (position_ < text_.size() && static_cast<unsigned char>(text_[position_]) < 32)
            ++position_;
        if (position_ >= text_.size()) return {};
        // Only a window past the limit is searched: a longer cell is refused.
        const std::string_view window = text_.substr(position_, kCellLimit + 2);
        size_t end = std::min(window.find('\t'), window.find("\r\n"));
        if (end == std::string_view::npos) end = window.size();
        if (end > kCellLimit) tooLong_ = true;
        std::string cell = cut(window.substr(0, end));
        cellStart_ = position_;
        position_ = std::min(position_ + end + 1, text_.size());
        if (cell == "check_box" || cell == "build") continue;
        return cell;
    }
}

size_t CellReader::lineEnd() const {
    CellReader next = *this;
    if (next.ReadCell().empty()) return text_.size();
    return std::min(text_.find("\r\n", next.cellStart_), text_.size());
}

bool CellReader::atRowEnd() const {
    size_t at = position_;
    // The row's last cell ended with the CR of its line end.
    if (at > 0 && at < text_.size() && text_[at - 1] == '\r' && text_[at] == '\n') return true;
    for (;;) {
        while (at < text_.size() && text_[at] == '\t')
            ++at;
        const std::string_view rest = text_.substr(std::min(at, text_.size()));
        if (rest.empty() || rest.starts_with("\r\n")) return true;
        const size_t end = std::min(rest.find('\t'), rest.find("\r\n"));
        const std::string_view cell = rest.substr(0, end);
        if (cell != "check_box" && cell != "build") return false;
        at += cell.size();
    }
}

char TableKind(std::string_view text) {
    if (text.find("KSeF") == std::string_view::npos) return 0;
    char kind = 0;
    for (auto [word, k] : {std::pair{"sprzedawcy", 'Z'}, std::pair{"nabywcy", 'S'}}) {
        const std::string header = std::string("Identyfikator ") + word + "\tNazwa " + word;
        if (text.starts_with(header)) {
            kind = k;
            break;
        }
    }
    if (kind == 0 || text.find("\r\n") == std::string_view::npos) return 0;
    return kind;
}

bool LooksLikeTaxIdentifier(std::string_view cell) {
    if (cell.size() > 2 && countryOf(cell.substr(0, 2)) != 0) cell.remove_prefix(2);
    bool digit = false;
    for (char c : cell) {
        if (!isDigit(c) && !(c >= 'A' && c <= 'Z')) return false;
        digit |= isDigit(c);
    }
    return digit;
}

bool WellFormedKsefNumber(std::string_view n) {
    if (n.size() != 35 || n[10] != '-' || n[19] != '-' || n[32] != '-') return false;
    for (size_t i = 0; i < 35; ++i) {
        if (i == 10 || i == 19 || i == 32) continue;
        if (i < 19 ? !isDigit(n[i]) : !isUpperHex(n[i])) return false;
    }
    static const char hex[] = "0123456789ABCDEF";
    const uint8_t crc = crc8(n.substr(0, 32));
    return n[33] == hex[crc >> 4] && n[34] == hex[crc & 15];
}

std::string PlainAmount(std::string_view cell) {
    const auto space = [](char c) { return c == ' ' || c == kNoBreakSpace; };
    while (!cell.empty() && space(cell.front()))
        cell.remove_prefix(1);
    while (!cell.empty() && space(cell.back()))
        cell.remove_suffix(1);
    std::string out;
    out.reserve(cell.size());
    for (size_t i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        if (space(c) && !out.empty() && isDigit(out.back()) && i + 1 < cell.size() &&
            isDigit(cell[i + 1]))
            continue;
        out += c;
    }
    return out;
}

bool IsPlainAmount(std::string_view amount) {
    if (amount.starts_with('-')) amount.remove_prefix(1);
    const size_t comma = amount.find(',');
    const std::string_view whole = amount.substr(0, comma);
    const std::string_view fraction =
        comma == std::string_view::npos ? std::string_view("0") : amount.substr(comma + 1);
    const auto digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
    };
    return digits(whole) && digits(fraction);
}

TableReading ReadTable(std::string_view text, char kind, const std::string& companyNip,
                       const TableEvents& events) {
    const size_t e = text.find("\r\n");
    const std::string_view headerLine = text.substr(0, e);
    if (headerLine.size() > CellReader::kCellLimit)
        return refused(kind, pl("Nagłówek tabeli KSeF za długi, tabela pominięta."));

    std::vector<std::string> headings;
    CellReader header(headerLine);
    do {
        headings.push_back(header.ReadCell());
    } while (header.left() > 0 && headings.size() <= kMaxColumns);
    if (headings.size() > kMaxColumns)
        return refused(kind, pl("Tabela KSeF ma ponad 20 kolumn, tabela pominięta."));
    std::vector<std::string> names;
    std::vector<Column> columns;
    for (const std::string& heading : headings) {
        names.push_back(std::string(withoutPln(heading).substr(0, 6)));
        columns.push_back(columnOf(names.back()));
    }
    if (events.headerRead) events.headerRead();
    const std::string unknown = unknownHeadings(columns, headings);
    const auto refusedRow = [&](const RowReader& reader, size_t row, bool withInvoice,
                                const std::string& why) {
        std::string label = reader.label(row, withInvoice);
        if (unknown.empty()) label = RowReader::capitalised(label);
        return refused(kind, unknown + label + ": " + why + pl(", tabela pominięta."));
    };

    TableReading result;
    result.kind = kind;
    CellReader cells(e == std::string_view::npos ? std::string_view() : text.substr(e + 2));
    std::vector<TInvoice> kept;
    using Reading = RowReader::Reading;
    do {
        const size_t row = result.rowsRead + 1;
        RowReader normal{cells, names, columns, kind, events};
        RowReader other{cells, names, columns, kind, events};
        RowReader foreign{cells, names, columns, kind, events};
        const RowReader* chosen = &normal;
        const size_t start = cells.position();
        const size_t lineEnd = cells.lineEnd();
        TInvoice entry = normal.readRow(Reading::Normal);
        if (!WellFormedKsefNumber(entry.ksefNo.view())) {
            // Read shifted by a missing cell? Then another reading finds the
            // number where it belongs.
            const size_t after = cells.position();
            const bool inPlace = cells.atRowEnd();
            cells.rewind(start);
            const Reading again =
                LooksLikeTaxIdentifier(cells.ReadCell()) ? Reading::NoName : Reading::Retail;
            cells.rewind(start);
            TInvoice candidate = other.readRow(again);
            bool found = WellFormedKsefNumber(candidate.ksefNo.view());
            if (found) {
                entry = candidate;
                chosen = &other;
            } else if (normal.nameInPlace && beginsWithForeignCountry(normal.identity)) {
                // The identifier of a party outside the EU, when every later
                // cell of the row then stands in its place.
                cells.rewind(start);
                candidate = foreign.readRow(Reading::Foreign);
                found =
                    WellFormedKsefNumber(candidate.ksefNo.view()) || (!inPlace && cells.atRowEnd());
                if (found) {
                    entry = candidate;
                    chosen = &foreign;
                }
            }
            if (!found) {
                if (normal.nameInPlace && !inPlace)
                    return refusedRow(normal, row, false,
                                      "nieczytelny identyfikator " + inQuotes(normal.identity));
                cells.rewind(after);
            }
        }
        if (cells.tooLong())
            return refused(kind, pl("Komórka tabeli KSeF za długa, tabela pominięta."));
        if (!normal.anyCell) break; // only line ends left: no row
        finishRow(entry);
        ++result.rowsRead;
        // A row that ends before its line does, or takes cells of the next
        // line, is not the row the table shows; nor are the rows after it.
        const bool lined = cells.position() <= lineEnd + 1 && cells.atRowEnd();
        if (kept.size() < kMaxNewRows && !lined)
            return refusedRow(*chosen, row, false, chosen->outOfLine(lineEnd, headings));
        if (kind == 'S' && (companyNip.empty() || !entry.ksefNo.view().starts_with(companyNip))) {
            result.outcome = TableOutcome::Foreign;
            return result;
        }
        if (kept.size() < kMaxNewRows) {
            if (!validMonthDigits(entry.ksefDate.view())) {
                // Its invoice number is its own only where the row is in place.
                const bool inPlace = WellFormedKsefNumber(entry.ksefNo.view());
                return refusedRow(*chosen, row, inPlace,
                                  pl("zła data zapisu w KSeF ") + inQuotes(entry.ksefDate.str()));
            }
            const std::string why = chosen->unstorable(entry);
            if (!why.empty()) {
                result.refusedRows.push_back("Odrzucony " + chosen->label(row) + ": " + why + ".");
                continue;
            }
            chosen->noteChanged(entry, row, result.notes);
            entry.mark = 1;
            kept.push_back(entry);
        }
    } while (cells.left() >= 9);

    result.NewRows.assign(kept.rbegin(), kept.rend());
    result.outcome = !kept.empty()                 ? TableOutcome::Rows
                     : !result.refusedRows.empty() ? TableOutcome::RowsRefused
                                                   : TableOutcome::NoRows;
    return result;
}

} // namespace ksef
