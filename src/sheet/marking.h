#pragma once
// Marking, deleting and navigating entries on the sheet.
#include <functional>
#include <string_view>

namespace ksef {

struct App;

// Sets PointedEntry from the pointer's row in the image A4.
void PointEntryAt(App& app, int imageY);
// Toggles the mark of the pointed entry (the tick after a click).
void ToggleMark(App& app);

// Handlers of the window's controls.
void zazKlik(App& app);
void A4DblKl(App& app);
void A4de(App& app);
void usuKlik(App& app);
void usuExit(App& app);
void arkChan(App& app);
void rejChan(App& app);

// Steps of a deletion that touch the disk, in order. Tests make one of them
// fail to show that the register always keeps a readable file.
enum class DeletionStep { ReadRegister, WriteTemporary, KeepOld, Replace, Backup, PutBack };
// Returns true to make the step fail; empty in the program.
extern std::function<bool(DeletionStep)> deletionFault;

} // namespace ksef
