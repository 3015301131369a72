/*
 * Writes and reads the sheet's description lines and its tagged cell values. The builder appends
 * lines and "  tagN = value" entries to app.sheet. The painter splits each line word by word into
 * a SheetLine and resolves tagged texts, either through the CellValueIndex map or through the
 * linear search. It also turns a fill line's text into a colour.
 */
#include "sheet/sheet_lines.h"

#include "core/app.h"
#include "text/short_text.h"

namespace ksef {

void AddSheetLine(App& app, std::string_view text) {
    app.sheet.SheetLines.push_back(cut(text));
}

void AddCellValue(App& app, std::string_view tag, std::string_view entry, std::string_view value) {
    // The count is 16-bit unsigned in the stored layout; a sheet needs at most 440.
    if (app.sheet.CellValues.size() >= 65535) return;
    app.sheet.CellValues.push_back(
        cut("  " + std::string(tag) + std::string(entry) + " = " + cut(value)));
}

std::string LookupCellValue(const App& app, std::string_view key) {
    const std::string search = "  " + std::string(key) + " = ";
    const std::string* found = nullptr;
    for (const std::string& entry : app.sheet.CellValues)
        if (entry.compare(0, search.size(), search) == 0) found = &entry;
    if (!found) return {};
    return found->substr(search.size(), 99);
}

// The word runs up to the first space, and the spaces after it are dropped so that the next call
// starts at a word: "G  10  20" gives "G" and leaves "10  20".
std::string NextWord(std::string& lineRest) {
    size_t space = lineRest.find(' ');
    std::string word;
    if (space == std::string::npos) {
        word = cut(lineRest);
        lineRest.clear();
    } else {
        word = cut(std::string_view(lineRest).substr(0, space));
        lineRest.erase(0, space + 1);
    }
    size_t start = lineRest.find_first_not_of(' ');
    lineRest.erase(0, start == std::string::npos ? lineRest.size() : start);
    return word;
}

char ReadKind(std::string& lineRest) {
    std::string word = NextWord(lineRest);
    // An empty line gives kind ' ', which matches none of the kinds the painter draws.
    return word.empty() ? ' ' : word[0];
}

int16_t ReadNumber(std::string& lineRest) {
    return int16_t(TextToNumber(NextWord(lineRest)));
}

// "D0 C0 D0 Gray" gives 0xD0C0D0, since spaces and letters outside 0-9 and A-F are passed over. In
// "F0 F0 F0 Cień" the C comes after six digits have been read, so it is not counted.
Colour LineColour(std::string_view text, std::mt19937& random) {
    Colour value = 0;
    int digits = 0;
    for (char c : text) {
        if (digits == 6) break;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            continue;
        value = value * 16 + Colour(digit);
        ++digits;
    }
    std::uniform_int_distribution<int> light(0xC, 0xF);
    // "AB" keeps 0xAB in the high digits and adds four random digits from C to F below it.
    for (; digits < 6; ++digits)
        value = value * 16 + Colour(light(random));
    return value;
}

bool IsTextKind(char kind) {
    switch (kind) {
    case 'T':
    case 't':
    case 'C':
    case 'c':
    case 'P':
    case 'p':
    case 'q':
        return true;
    default:
        return false;
    }
}

SheetLine ReadSheetLine(std::string_view text) {
    SheetLine line;
    std::string rest(text);
    line.kind = ReadKind(rest);
    // An F line carries two font names and no box.
    if (line.kind == 'F') {
        line.textFont = NextWord(rest);
        line.tagFont = NextWord(rest);
        return line;
    }
    line.top = ReadNumber(rest);
    line.bottom = ReadNumber(rest);
    // The numbers are ordered so that each box reads top ≤ bottom and left ≤ right, whichever way
    // it was written.
    if (line.top > line.bottom) std::swap(line.top, line.bottom);
    line.left = ReadNumber(rest);
    line.right = ReadNumber(rest);
    if (line.left > line.right) std::swap(line.left, line.right);
    line.text = std::move(rest);
    return line;
}

bool IsTaggedCell(std::string_view text) {
    // A tagged cell starts with '.' and has a second '.' that ends its key.
    return !text.empty() && text[0] == '.' && text.find('.', 1) != std::string_view::npos;
}

namespace {
constexpr std::string_view kValueSeparator = " = ";
}

// The map holds views into app.sheet.CellValues, so an index is valid only while those entries are
// left unchanged.
CellValueIndex::CellValueIndex(const App& app) : app_(app) {
    for (const std::string& entry : app.sheet.CellValues) {
        std::string_view text(entry);
        // Entries that lack the leading two spaces or the " = " separator are skipped.
        if (text.substr(0, 2) != "  ") continue;
        size_t separator = text.find(kValueSeparator, 2);
        if (separator == std::string_view::npos) continue;
        // The last entry of a key wins, as in the search.
        values_[text.substr(2, separator - 2)] =
            text.substr(separator + kValueSeparator.size(), 99);
    }
}

std::string CellValueIndex::lookup(std::string_view key) const {
    // A key with a space or "=" could match entries of other shapes: search.
    if (key.find_first_of(" =") != std::string_view::npos) return LookupCellValue(app_, key);
    auto found = values_.find(key);
    return found == values_.end() ? std::string() : std::string(found->second);
}

std::string ResolveCellText(const App& app, std::string_view text) {
    return ResolveCellText(app, CellValueIndex(app), text);
}

std::string ResolveCellText(const App& app, const CellValueIndex& index, std::string_view text) {
    if (!IsTaggedCell(text)) return std::string(text);
    size_t second = text.find('.', 1);
    // With no values at all, the sample after the second dot is shown without its leading spaces:
    // ".NrF12. 1/G04/2026" shows "1/G04/2026". Otherwise the key "NrF12" is looked up, and a key
    // with no value shows empty.
    if (app.sheet.CellValues.empty()) {
        std::string_view sample = text.substr(second + 1);
        size_t start = sample.find_first_not_of(' ');
        return std::string(start == std::string_view::npos ? std::string_view()
                                                           : sample.substr(start));
    }
    return index.lookup(text.substr(1, second - 1));
}

std::string SheetItem(int sheet) {
    // Padding keeps one and two digits in order, "  9 " before " 10 "; at 40 entries per sheet,
    // 1250 entries fill 32 sheets.
    return (sheet < 10 ? "  " : " ") + NumberText(sheet) + " ";
}

} // namespace ksef
