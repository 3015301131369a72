#pragma once
// Merging the rows of a table into the loaded register by day and KSeF number.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/invoice.h"

namespace ksef {

struct App;

// What a merge did: where the rows added stand among the merged entries
// (ascending, which is merge order), the register code of each, and the rows
// found already present.
struct MergeResult {
    std::vector<size_t> addedAt;
    std::vector<std::string> noted;
    int skipped = 0;
    // The merged register would have held more than the limit: the entries
    // are as they were.
    bool refused = false;
};
// Merges the rows (by day, oldest first) into the entries in place, by day
// and KSeF number: a row goes before the first later day met, and a row whose
// day and number the register holds is not added. Only the entries behind the
// first row added move.
MergeResult MergeRows(std::vector<TInvoice>& entries, const std::vector<TInvoice>& rows, char kind,
                      size_t limit = SIZE_MAX);

// Counts a new entry of the code in its month and makes the code current.
void NoteRegisterChange(App& app, const std::string& code, std::array<int, 13>& tallies);
// "miesiącami:  " and the tallies of the months 1 to 12 in quarter groups.
std::string MonthTalliesText(const std::array<int, 13>& tallies);

} // namespace ksef
