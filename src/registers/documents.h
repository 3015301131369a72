#pragma once
// Invoice documents on disk: whether a KSeF number may name a file, and
// whether a document is there.
#include <string>
#include <string_view>

namespace ksef {

// A KSeF number may only name a file when it cannot step out of its folder.
bool IsSafeDocumentName(std::string_view ksefNo);

// True when the file can be opened for reading.
bool DocumentPresent(const std::string& path);

// The current working folder as a program text, without a trailing separator
// except for a root.
std::string CurrentFolder();

} // namespace ksef
