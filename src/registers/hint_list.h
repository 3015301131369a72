#pragma once
// The hint list of a register for the accounting program: one fixed-column
// line per entry, CP1250, CR LF.
#include <functional>
#include <string>
#include <vector>

#include "registers/durable_file.h"

namespace ksef {

struct App;
struct TInvoice;

enum class HintClasses {
    Classify, // every entry classified first
    Stored    // the entries were classified since they were loaded
};
// Writes the hint list of the current kind from the loaded entries and
// reports; classifies them first unless told their classes are stored. The
// list reaches the disk before it replaces the old one, which stays whole
// when it cannot: false then, and said. `allow` is asked before each step of
// the write: tests interrupt it there.
bool WriteHintList(App& app, HintClasses classes = HintClasses::Classify,
                   const std::function<bool(DurableStep)>& allow = {});

// Stores the VAT class letter in every entry of a register of the kind.
void ClassifyEntries(std::vector<TInvoice>& entries, char kind);
// The VAT class letter of an entry in a register of the kind.
char VatClassOf(const TInvoice& entry, char kind);
// One line of the hint list, without its line end.
std::string HintLine(const TInvoice& entry);
// The same appended to the text, with nothing made on the way.
void AppendHintLine(std::string& text, const TInvoice& entry);

} // namespace ksef
