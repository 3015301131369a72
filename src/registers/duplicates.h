#pragma once
// The duplicate check of a register: every entry of a repeated KSeF number is
// marked for the user to delete; nothing is removed.
#include <vector>

#include "core/invoice.h"

namespace ksef {

struct App;

// Marks every entry of a repeated KSeF number (and clears every other mark)
// after dropping entries without a register month; true when a number repeats.
bool markDuplicates(std::vector<TInvoice>& entries);
// markDuplicates on the loaded register, reported.
void CheckDuplicates(App& app);

} // namespace ksef
