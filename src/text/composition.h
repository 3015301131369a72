#pragma once
// Unicode text made ready for CP1250: what CP1250 holds, but in another form
// than the one that arrived, is given the form CP1250 holds.
#include <string>
#include <string_view>

namespace ksef {

// True when the text holds a combining accent or a space that
// composeForCp1250 would change.
bool mayComposeForCp1250(std::string_view utf8);

// UTF-8 in, UTF-8 out. A letter followed by a combining accent (decomposed,
// NFD, as some sources copy text) becomes the composed letter where CP1250
// holds it; every Unicode space character becomes the no-break space
// (U+2007, U+202F) or the space (the others), the two CP1250 has. All else,
// bytes that are no UTF-8 included, passes unchanged.
std::string composeForCp1250(std::string_view utf8);

} // namespace ksef
