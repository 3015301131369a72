#pragma once
// Text files of CP1250 lines. A line ends at LF or CR LF; lines are written
// with CR LF.
#include <string>
#include <vector>

namespace ksef {

// False when the file cannot be opened.
bool readTextLines(const std::string& path, std::vector<std::string>& lines);

// Creates or replaces the file; false when it cannot be written whole.
bool writeTextLines(const std::string& path, const std::vector<std::string>& lines);

} // namespace ksef
