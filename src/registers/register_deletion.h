#pragma once
// Deleting records from the register file itself, so that the register always
// keeps a readable file.
#include <functional>
#include <string>

namespace ksef {

struct App;

// Deletes from the register file: the whole month, or the records whose KSeF
// numbers are marked on the sheet. The register keeps a readable file at every
// moment: the new content goes to a temporary file and replaces the register
// in one rename; the old content is kept aside first and only then becomes the
// backup, and is put back when the backup cannot be made. Returns whether
// anything was deleted.
bool deleteFromRegisterFile(App& app, bool wholeMonth, const std::string& monthPrefix);

// Steps of a deletion that touch the disk, in order. Tests make one of them
// fail to show that the register always keeps a readable file.
enum class DeletionStep { ReadRegister, WriteTemporary, KeepOld, Replace, Backup, PutBack };
// Returns true to make the step fail; empty in the program.
extern std::function<bool(DeletionStep)> deletionFault;

} // namespace ksef
