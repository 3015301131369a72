#pragma once
// Invoice documents on disk: whether a KSeF number may name a file, and
// whether a document is there.
#include <string>
#include <string_view>

namespace ksef {

struct App;

// A KSeF number may only name a file when it cannot step out of its folder.
bool IsSafeDocumentName(std::string_view ksefNo);

// True when the file can be opened for reading.
bool DocumentPresent(const std::string& path);

// The current working folder as a program text, without a trailing separator
// except for a root.
std::string CurrentFolder();

// The filing folder of a KSeF number's document, as FilingFolder gives it,
// without making its register current: the register code, its item in CBrej
// and the remembered folder stay as they were.
std::string DocumentFolder(const App& app, const std::string& ksefNo);

} // namespace ksef
