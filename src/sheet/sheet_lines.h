#pragma once
// Sheet description lines: one drawing instruction each, in sheet units (370
// across, 560 down). Both renderers read them with these helpers.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ports/colour.h"

namespace ksef {

struct App;

// Appends a line, cut to 250 characters.
void AddSheetLine(App& app, std::string_view text);
// Appends "  " + tag + entry + " = " + value, the value cut to 250 first.
void AddCellValue(App& app, std::string_view tag, std::string_view entry, std::string_view value);
// The value stored last for the key ("NrF12"), at most 99 characters; empty when none.
std::string LookupCellValue(const App& app, std::string_view key);

// Readers consume the line's unread rest from the front.
std::string NextWord(std::string& lineRest);
char ReadKind(std::string& lineRest);
int16_t ReadNumber(std::string& lineRest);

// The colour of a fill line: the first six upper-case hex digits of the text
// as $BBGGRR; missing digits are random light ones (C to F).
Colour LineColour(std::string_view text, std::mt19937& random);

// Text cells: T, t, C, c, P, p and q.
bool IsTextKind(char kind);

// One line taken apart: kind, then the box with top <= bottom and left <= right
// and the text without leading spaces; for an F line the two font names.
struct SheetLine {
    char kind = ' ';
    int top = 0, bottom = 0, left = 0, right = 0;
    std::string text;
    std::string textFont, tagFont; // F lines only
};
SheetLine ReadSheetLine(std::string_view line);

// The cell values by key, for a paint that looks up hundreds of them; gives
// what LookupCellValue gives.
class CellValueIndex {
  public:
    explicit CellValueIndex(const App& app);
    std::string lookup(std::string_view key) const;

  private:
    const App& app_;
    std::unordered_map<std::string_view, std::string_view> values_;
};

// The text a cell shows: a tagged cell ".NrF12. sample" shows the value of its
// key, or its sample while there are no cell values at all.
bool IsTaggedCell(std::string_view text);
std::string ResolveCellText(const App& app, std::string_view text);
std::string ResolveCellText(const App& app, const CellValueIndex& index, std::string_view text);

// "  1 ", " 10 ": text order is number order.
std::string SheetItem(int sheet);

} // namespace ksef
