#include "registers/register_file.h"

#include "app/app.h"

namespace ksef {

// Filled in with the register files.
void LoadRegister(App&) {}
void SaveRegister(App&) {}
void CheckDuplicates(App&) {}
std::string FilingFolder(App&, const std::string&) { return {}; }
bool BackupFile(const std::string&) { return false; }
bool FileMissing(const std::string&) { return true; }
int32_t FileSizeOf(const std::string&) { return -1; }

} // namespace ksef
