#pragma once
#include <string>
#include <string_view>

namespace ksef {

struct App;
struct TInvoice;

// Rebuilds the sheet of RegisterCode and CurrentSheet, then paints it.
void BuildSheet(App& app);

// A line as the builder writes it: kind, four numbers right-aligned in 4
// characters, a space and the text.
std::string SheetLineText(char kind, int top, int bottom, int left, int right,
                          std::string_view text);

// The value of a tagged cell for a record ("NIP", "NrF", ...).
std::string TagValue(const TInvoice& record, std::string_view tag);

// Entries per sheet, and how many a month can show.
constexpr int kRowsPerSheet = 40;
constexpr int kMaxSheetEntries = 1250;

} // namespace ksef
