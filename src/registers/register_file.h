#pragma once
// Register files: reading, safe writing with the previous generation, the
// duplicate check, filing folders and file helpers.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/invoice.h"

namespace ksef {

struct App;

void LoadRegister(App& app);

// What a caller changed in the loaded entries, done again on the register as
// another window has saved it meanwhile; false when it cannot be.
using RegisterRedo = std::function<bool(std::vector<TInvoice>& entries)>;

enum class SaveOutcome {
    Saved,
    SavedAfterReload, // another window had saved: the redo went onto its register
    NothingToSave,    // an empty register is never written
    Refused,          // reported; the file is as it was
    Failed            // reported; the file is as it was
};
// Writes the entries into the file of their own kind, keeping one previous
// generation. When another window has saved the register since it was read,
// the register is read again and `redo` applied to it; without a redo the
// save is refused and the fresh register stays loaded.
SaveOutcome SaveRegister(App& app, const RegisterRedo& redo = {});

void CheckDuplicates(App& app);
// Marks every entry of a repeated KSeF number (and clears every other mark)
// after dropping entries without a register month; true when a number repeats.
bool markDuplicates(std::vector<TInvoice>& entries);

// The register code "yymm" + kind of a KSeF number ('S' when it begins with
// the company's NIP); empty when its year and month are not a valid month.
std::string RegisterCodeOf(const App& app, const std::string& ksefNo);
// The folder of a code for the filing-folder setting (the caption of L3).
std::string FilingFolderPath(const std::string& layoutSetting, const std::string& code);
// Makes the register code of the KSeF number current and returns the folder
// in which its invoice document is filed, ending with the separator. Empty,
// with nothing changed, when the number's year and month are not a valid month.
std::string FilingFolder(App& app, const std::string& ksefNo);
// After a load: shows the month of the newest entry's KSeF number, keeping
// the kind of the register that was loaded.
void FollowNewestEntry(App& app);
bool BackupFile(const std::string& path);
// The name BackupFile keeps the previous version under: the extension
// replaced by ".BAK".
std::string BackupName(const std::string& path);
bool FileMissing(const std::string& path);
int32_t FileSizeOf(const std::string& path);

// The register file names of a kind.
std::string RegisterFileName(const std::string& dataPrefix, char kind);
std::string RegisterTempName(const std::string& dataPrefix);
std::string RegisterBackupName(const std::string& dataPrefix, char kind);
// Saves and deletions of a company hold an exclusive lock on this file from
// their check of the register to its replacement.
std::string RegisterLockName(const std::string& dataPrefix);
// Every window on a company holds a shared lock on this file while it runs.
std::string WindowLockName(const std::string& dataPrefix);

// How long a save waits for another window's save to end.
extern std::chrono::milliseconds registerLockWait;

// Opens this window on its company; true when another window has the company
// open already.
bool OpenCompanyWindow(App& app);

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
