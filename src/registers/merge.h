#pragma once
// Merging the rows of a table into the loaded register by day and KSeF number.
#include <array>
#include <string>
#include <vector>

#include "core/invoice.h"

namespace ksef {

struct App;

// The register with the new rows merged in by day and KSeF number, and the
// register code of each row added, in merge order.
struct MergeResult {
    std::vector<TInvoice> merged;
    std::vector<std::string> noted;
    int skipped = 0;
};
MergeResult MergeRows(const std::vector<TInvoice>& entries, const std::vector<TInvoice>& rows,
                      char kind);

// Counts a new entry of the code in its month and makes the code current.
void NoteRegisterChange(App& app, const std::string& code, std::array<int, 13>& tallies);
// "miesiącami:  " and the tallies of the months 1 to 12 in quarter groups.
std::string MonthTalliesText(const std::array<int, 13>& tallies);

} // namespace ksef
