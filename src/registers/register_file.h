#pragma once
// Register files: reading, safe writing with the previous generation, the
// duplicate check, filing folders and file helpers.
#include <cstdint>
#include <string>

namespace ksef {

struct App;

void LoadRegister(App& app);
void SaveRegister(App& app);
void CheckDuplicates(App& app);
// Makes the register code of the KSeF number current and returns the folder
// in which its invoice document is filed, ending with the separator.
std::string FilingFolder(App& app, const std::string& ksefNo);
bool BackupFile(const std::string& path);
bool FileMissing(const std::string& path);
int32_t FileSizeOf(const std::string& path);

} // namespace ksef
