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

struct RowReader {
    CellReader& cells;
    const std::vector<std::string>& names;
    const std::vector<Column>& columns;
    char kind;
    const TableEvents& events;
    bool anyCell = false;

    std::string cell() {
        std::string c = cells.ReadCell();
        anyCell |= !c.empty();
        return c;
    }

    // How a row whose cells do not line up with the header is read again:
    // a retail row has an empty identifier cell, so the name stands in its
    // place; a buyer may also have an identifier and an empty name.
    enum class Reading { Normal, Retail, NoName };

    TInvoice read(Reading reading) {
        const bool retail = reading == Reading::Retail;
        TInvoice e{};
        std::string identityCell;
        for (size_t i = 0; i < columns.size(); ++i) {
            switch (columns[i]) {
            case Column::Identy: {
                identityCell = cell();
                if (retail) {
                    e.partyId.set("DETAL");
                    e.partyName.set(identityCell);
                    break;
                }
                const std::string id = identityCell.substr(0, 20);
                if (id < "AA") {
                    e.partyId.set(id);
                } else {
                    e.partyId.set(piece(id, 2, std::string::npos));
                    e.country = countryOf(id.substr(0, 2));
                }
                break;
            }
            case Column::Nazwa:
                if (retail || reading == Reading::NoName) break;
                if (e.partyId.view() < ":" || e.country != 0) {
                    e.partyName.set(cell());
                } else {
                    // Two letters that are no EU prefix: a name, whole.
                    e.partyName.set(identityCell);
                    e.partyId.set("DETAL");
                }
                break;
            case Column::KsefNo:
                e.ksefNo.set(cell());
                break;
            case Column::InvoiceNo:
                e.invoiceNo.set(cell());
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
                e.net.set(PlainAmount(cell()));
                break;
            case Column::Gross:
                e.gross.set(PlainAmount(cell()));
                break;
            case Column::Vat:
                e.vat.set(PlainAmount(cell()));
                break;
            case Column::SendMode:
                e.sendMode.set(cell());
                break;
            case Column::Other:
                if (events.unknownColumn) events.unknownColumn(names[i]);
                break;
            }
        }
        return e;
    }
};

void finishRow(TInvoice& e) {
    if (ParseAmount(e.gross.view()) == 0)
        e.gross.set(cut(FormatAmount(ParseAmount(e.net.view()) + ParseAmount(e.vat.view())), 10));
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
        size_t suffix =
            std::min(cell.find(" PLN"), cell.find(std::string(1, kNoBreakSpace) + "PLN"));
        if (suffix != std::string::npos) cell.erase(suffix, 4);
        position_ = std::min(position_ + end + 1, text_.size());
        if (cell == "check_box" || cell == "build") continue;
        return cell;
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
    std::string out;
    out.reserve(cell.size());
    for (size_t i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        if ((c == ' ' || c == kNoBreakSpace) && !out.empty() && isDigit(out.back()) &&
            i + 1 < cell.size() && isDigit(cell[i + 1]))
            continue;
        out += c;
    }
    return out;
}

TableReading ReadTable(std::string_view text, char kind, const std::string& companyNip,
                       const TableEvents& events) {
    const size_t e = text.find("\r\n");
    const std::string_view headerLine = text.substr(0, e);
    if (headerLine.size() > CellReader::kCellLimit)
        return refused(kind, pl("Nagłówek tabeli KSeF za długi, tabela pominięta."));

    std::vector<std::string> names;
    CellReader header(headerLine);
    do {
        names.push_back(header.ReadCell());
    } while (header.left() > 0 && names.size() <= kMaxColumns);
    if (names.size() > kMaxColumns)
        return refused(kind, pl("Tabela KSeF ma ponad 20 kolumn, tabela pominięta."));
    std::vector<Column> columns;
    for (std::string& name : names) {
        name = name.substr(0, 6);
        columns.push_back(columnOf(name));
    }
    if (events.headerRead) events.headerRead();

    TableReading result;
    result.kind = kind;
    CellReader cells(e == std::string_view::npos ? std::string_view() : text.substr(e + 2));
    std::vector<TInvoice> kept;
    do {
        RowReader row{cells, names, columns, kind, events};
        const size_t start = cells.position();
        TInvoice entry = row.read(RowReader::Reading::Normal);
        if (!WellFormedKsefNumber(entry.ksefNo.view())) {
            // Read shifted by a missing cell? Then another reading finds the
            // number where it belongs.
            const size_t after = cells.position();
            cells.rewind(start);
            const RowReader::Reading again = LooksLikeTaxIdentifier(cells.ReadCell())
                                                 ? RowReader::Reading::NoName
                                                 : RowReader::Reading::Retail;
            cells.rewind(start);
            RowReader other{cells, names, columns, kind, events};
            TInvoice candidate = other.read(again);
            if (WellFormedKsefNumber(candidate.ksefNo.view()))
                entry = candidate;
            else
                cells.rewind(after);
        }
        if (cells.tooLong())
            return refused(kind, pl("Komórka tabeli KSeF za długa, tabela pominięta."));
        if (!row.anyCell) break; // only line ends left: no row
        finishRow(entry);
        ++result.rowsRead;
        if (kind == 'S' && (companyNip.empty() || !entry.ksefNo.view().starts_with(companyNip))) {
            result.outcome = TableOutcome::Foreign;
            return result;
        }
        if (kept.size() < kMaxNewRows) {
            if (!validMonthDigits(entry.ksefDate.view()))
                return refused(kind, pl("Zła data zapisu w KSeF: \"") + entry.ksefDate.str() +
                                         pl("\", tabela pominięta."));
            entry.mark = 1;
            kept.push_back(entry);
        }
    } while (cells.left() >= 9);

    result.NewRows.assign(kept.rbegin(), kept.rend());
    result.outcome = kept.empty() ? TableOutcome::NoRows : TableOutcome::Rows;
    return result;
}

} // namespace ksef
