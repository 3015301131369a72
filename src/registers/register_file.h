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
// in which its invoice document is filed, ending with the separator. Empty,
// with nothing changed, when the number's year and month are not a valid month.
std::string FilingFolder(App& app, const std::string& ksefNo);
bool BackupFile(const std::string& path);
bool FileMissing(const std::string& path);
int32_t FileSizeOf(const std::string& path);

// The register file names of a kind.
std::string RegisterFileName(const std::string& dataPrefix, char kind);
std::string RegisterTempName(const std::string& dataPrefix);
std::string RegisterBackupName(const std::string& dataPrefix, char kind);

// The steps of a save, in order. Tests interrupt a save at each of them.
enum class SaveStep {
    CreateTemp,
    WriteTemp,
    SyncTemp,
    EraseBackup,
    LinkBackup,
    MoveBackup,
    RenameTemp
};
// Test seam, never set by the program: called before each step; returning
// false makes the step fail as if the system had refused it, throwing
// abandons the save on the spot as a crash would.
using SaveStepHook = bool (*)(SaveStep);
extern SaveStepHook saveStepHook;

} // namespace ksef
