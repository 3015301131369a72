#pragma once
// Marks on the sheet: which entry a click points at, and toggling its mark.
#include <cstdint>

namespace ksef {

struct App;
struct TInvoice;

// Sets PointedEntry from the pointer's row in the image A4.
void PointEntryAt(App& app, int imageY);
// Toggles the mark of the pointed entry (the tick after a click).
void ToggleMark(App& app);

// The sheet entry PointedEntry names; nullptr when it names none.
TInvoice* pointedRecord(App& app);
// Sets the mark of every loaded record with the KSeF number of `like`.
void setMarks(App& app, const TInvoice& like, uint8_t mark);

} // namespace ksef
