#pragma once
// Texts of the program are single-byte CP1250; Unicode lives only at the edges
// (widgets, the clipboard, file names on Linux).
#include <string>
#include <string_view>

namespace ksef {

// UTF-8 to CP1250. Decomposed letters and other Unicode spaces take the form
// CP1250 holds (see composition.h); a character CP1250 cannot hold becomes '?'.
std::string toCp1250(std::string_view utf8);

// CP1250 to UTF-8. A byte CP1250 leaves undefined becomes '?'.
std::string fromCp1250(std::string_view cp1250);

// Polish literals are written in UTF-8 in the source and converted here.
inline std::string pl(std::string_view utf8) {
    return toCp1250(utf8);
}

} // namespace ksef
