#pragma once
// Text files of CP1250 lines. A line ends at LF or CR LF; lines are written
// with CR LF.
#include <filesystem>
#include <string>
#include <vector>

namespace ksef {

// False when the file cannot be opened.
bool readTextLines(const std::string& path, std::vector<std::string>& lines);
// The same for a name as the file system spells it (a folder named in another
// alphabet than CP1250's).
bool readTextLines(const std::filesystem::path& path, std::vector<std::string>& lines);

// Creates or replaces the file; false when it cannot be written whole.
bool writeTextLines(const std::string& path, const std::vector<std::string>& lines);

} // namespace ksef
