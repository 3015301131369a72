#pragma once
// The hint list of a register for the accounting program: one fixed-column
// line per entry, CP1250, CR LF.
#include <string>
#include <vector>

namespace ksef {

struct App;
struct TInvoice;

// Classifies every loaded entry (vatClass), writes the hint list of the
// current kind and reports. False when the list could not be written whole.
bool WriteHintList(App& app);

// Stores the VAT class letter in every entry of a register of the kind.
void ClassifyEntries(std::vector<TInvoice>& entries, char kind);
// The VAT class letter of an entry in a register of the kind.
char VatClassOf(const TInvoice& entry, char kind);
// One line of the hint list, without its line end.
std::string HintLine(const TInvoice& entry);

} // namespace ksef
