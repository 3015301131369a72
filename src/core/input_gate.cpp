/*
 * Keeps the user's actions out of work already running. Working counts the nesting depth in
 * app.input for as long as it lives. DeliverUserAction runs an action at once or, while depth is
 * above zero, queues it. The outermost RunAsWork then drains that queue in arrival order, each
 * action as work of its own. DeliverSheetClick adds a check that the sheet has not changed since
 * the click.
 */
#include "core/input_gate.h"

#include <utility>

#include "core/app.h"
#include "core/status.h"
#include "text/cp1250.h"

namespace ksef {

namespace {

struct Working {
    explicit Working(App& app) : gate(app.input) { ++gate.depth; }
    ~Working() { --gate.depth; }
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;
    InputGate& gate;
};

void runHeld(App& app) {
    InputGate& gate = app.input;
    // Each held action runs under its own Working, so anything delivered while it runs is queued
    // too and picked up by this same loop.
    while (gate.depth == 0 && !gate.held.empty()) {
        // The action is taken off the queue before it runs, so it can safely add more.
        UserAction action = std::move(gate.held.front());
        gate.held.pop_front();
        Working working(app);
        action(app);
    }
}

} // namespace

bool WorkUnderWay(const App& app) {
    return app.input.depth > 0;
}

void RunAsWork(App& app, const UserAction& work) {
    {
        Working working(app);
        work(app);
    }
    // This runs after Working has ended; in a nested call the depth is still above zero, so only
    // the outermost call drains the queue.
    runHeld(app);
}

void DeliverUserAction(App& app, UserAction action) {
    if (WorkUnderWay(app)) {
        app.input.held.push_back(std::move(action));
        return;
    }
    RunAsWork(app, action);
}

void DeliverSheetClick(App& app, UserAction click) {
    if (!WorkUnderWay(app)) {
        RunAsWork(app, click);
        return;
    }
    // The click hits the sheet built when it runs; the user saw the one shown now.
    DeliverUserAction(app, [seen = app.sheet.ShownSheet, click = std::move(click)](App& a) {
        if (a.sheet.BuiltSheet != seen) {
            ShowBlankLine(a);
            ShowStatus(a, pl("Arkusz zmienił się – kliknij jeszcze raz."));
            return;
        }
        click(a);
    });
}

} // namespace ksef
