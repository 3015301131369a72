#pragma once
// The user's actions never run inside other work on the registers or the
// sheet. Letting messages through repaints the window and moves the tick's
// counter; the user's clicks and keys meanwhile wait here and run, in order,
// once the work under way is done, on the state it left.
#include <deque>
#include <functional>

namespace ksef {

struct App;

using UserAction = std::function<void(App&)>;

struct InputGate {
    int depth = 0;               // nesting of the work under way
    std::deque<UserAction> held; // actions that came in meanwhile
};

// True while work runs: an action now would run inside it.
bool WorkUnderWay(const App& app);
// Runs `work`; when the outermost work ends, the actions held meanwhile run,
// each as work of its own.
void RunAsWork(App& app, const UserAction& work);
// A user action: runs now, or waits until the work under way is done. The
// action carries what it needs of the moment it was made (the row clicked,
// the item chosen) and decides itself whether it still applies.
void DeliverUserAction(App& app, UserAction action);
// A click on the sheet: runs now, or waits like any action and then runs only
// on the sheet the user clicked; on a sheet the work changed meanwhile it does
// nothing but say so.
void DeliverSheetClick(App& app, UserAction click);

} // namespace ksef
