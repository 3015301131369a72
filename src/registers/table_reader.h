#pragma once
// The invoice table as the KSeF web application copies it: tab-separated
// cells, CR LF rows, the header first.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/invoice.h"

namespace ksef {

// Takes cells from the front of the rest of a table.
class CellReader {
  public:
    explicit CellReader(std::string_view rest) : text_(rest) {}

    // The next non-empty cell, cut to 250 characters, as the table shows it;
    // "check_box" and "build" are passed over. Empty when the rest is.
    std::string ReadCell();
    // Where the cell read last begins.
    size_t cellStart() const { return cellStart_; }
    // Where the line of the next cell ends (its CR LF), or the end of the rest.
    size_t lineEnd() const;

    // A cell was longer than the reader takes: the table is refused.
    bool tooLong() const { return tooLong_; }
    // Nothing but line ends and passed-over cells before the next row's line:
    // the row read last ended where its line does.
    bool atRowEnd() const;
    size_t left() const { return text_.size() - position_; }
    size_t position() const { return position_; }
    void rewind(size_t position) { position_ = position; }

    // A cell reaches at most this far.
    static constexpr size_t kCellLimit = 254;

  private:
    std::string_view text_;
    size_t position_ = 0;
    size_t cellStart_ = 0;
    bool tooLong_ = false;
};

// The kind of register a clipboard text holds: 'Z' (purchases), 'S' (sales),
// or 0 when it is no KSeF table (no "KSeF", no known header, no line end).
char TableKind(std::string_view text);

// A well-formed KSeF number: 10 digits, 8 digits of the date and 12 upper-case
// hexadecimal digits, separated by "-", then "-" and the CRC-8 of the first 32
// characters as two upper-case hexadecimal digits.
bool WellFormedKsefNumber(std::string_view number);

// A tax identifier cell: digits and capitals with at least one digit, after
// an optional EU prefix; a name has spaces or lower case, or no digit.
bool LooksLikeTaxIdentifier(std::string_view cell);

// Amount cells as the table shows them, "1 250,00" also with no-break spaces,
// become plain decimals "1250,00"; spaces around the number go.
std::string PlainAmount(std::string_view cell);
// A plain amount as the register keeps it: digits with an optional "-" in
// front and an optional decimal comma between digits.
bool IsPlainAmount(std::string_view amount);

constexpr size_t kMaxNewRows = 51;
constexpr size_t kMaxColumns = 20;

// RowsRefused: no row kept, but rows refused (refusedRows).
enum class TableOutcome { Rows, RowsRefused, NoRows, Foreign, OutOfLimits };

struct TableReading {
    TableOutcome outcome = TableOutcome::NoRows;
    char kind = 0;
    std::vector<TInvoice> NewRows; // the last row kept first
    size_t rowsRead = 0;
    std::string refusal; // the status message of OutOfLimits
    // Status messages: a row not kept, named, with the value it could not
    // store; a row kept with a value shortened to its field.
    std::vector<std::string> refusedRows;
    std::vector<std::string> notes;
};

struct TableEvents {
    std::function<void()> headerRead;                      // the rows come next
    std::function<void(const std::string&)> unknownColumn; // the column's 6 characters
};

// Reads the header and the rows of a KSeF table (TableKind not 0).
TableReading ReadTable(std::string_view text, char kind, const std::string& companyNip,
                       const TableEvents& events = {});

} // namespace ksef
