#pragma once
// Moving a file aside before it is written anew, keeping older backups that
// are larger, and the file tests that needs.
#include <cstdint>
#include <string>

namespace ksef {

// Moves an existing file to its name with the extension ".BAK"; true when the
// path is free afterwards.
bool BackupFile(const std::string& path);
// The name BackupFile keeps the previous version under: the extension
// replaced by ".BAK".
std::string BackupName(const std::string& path);
// True when no ordinary file (not hidden, not a system file, not a folder)
// of that name exists.
bool FileMissing(const std::string& path);
// Size in bytes of the file, -1 when there is none.
int32_t FileSizeOf(const std::string& path);

} // namespace ksef
