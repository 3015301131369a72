#pragma once
// File names are CP1250 texts inside the program; the file system sees them
// in its own encoding (UTF-8 on Linux, UTF-16 on Windows).
#include <filesystem>
#include <string>
#include <string_view>

namespace ksef {

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

std::filesystem::path toFsPath(std::string_view cp1250);
std::string fromFsPath(const std::filesystem::path& path);
// True when CP1250 holds the name whole: fromFsPath gives it back unchanged.
bool heldInCp1250(const std::filesystem::path& path);

} // namespace ksef
