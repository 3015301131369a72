#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "registers/invoice.h"

namespace ksef {

// The sheet shown: rebuilt from scratch by every build.
struct SheetState {
    std::vector<TInvoice> SheetEntries; // entry n is SheetEntries[n - 1]
    std::vector<std::string> SheetLines;
    std::vector<std::string> CellValues;
    uint8_t CurrentSheet = 0; // from 1; 0: the builder chooses the last sheet
    int16_t PointedEntry = 0;
    std::string DeleteTarget;
    int16_t MarkedBandTop = 0;
    int16_t MarkedBandBottom = 0;
};

} // namespace ksef
