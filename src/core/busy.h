#pragma once
// The busy guard, the re-arming of the import and the message pump: small
// operations on the state that every subsystem uses.
namespace ksef {

struct App;

// True while a long operation holds BusyTag.
bool IsBusy(const App& app);
void ClearBusy(App& app);
// Clears the guard and, when the import has switched itself off, arms it for
// another kIdleTicks ticks. Reports through the status line, so it lets
// messages through.
void ResumeImport(App& app);
// Mirrors the model into the window and lets queued events run: paints and
// ticks may run inside this call; the user's clicks and keys wait for the
// work under way to end (core/input_gate.h).
void ProcessPendingMessages(App& app);

constexpr int kIdleTicks = 540;

} // namespace ksef
