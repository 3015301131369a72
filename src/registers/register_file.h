#pragma once
// Register files: reading with the file's identity, and safe writing under
// the company's lock with the previous generation.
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
    RenameTemp,
    // The folder made durable after the rename, so that a power cut cannot
    // bring the older register back. Refused, it is skipped: the register is
    // in place already and the save stands.
    SyncFolder
};
// Test seam, never set by the program: called before each step; returning
// false makes the step fail as if the system had refused it, throwing
// abandons the save on the spot as a crash would.
using SaveStepHook = bool (*)(SaveStep);
extern SaveStepHook saveStepHook;

} // namespace ksef
