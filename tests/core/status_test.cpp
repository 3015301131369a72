/*
 * Checks how status messages reach the form. Each message sets the status panel's caption, is
 * appended to the history list with a leading space, selects that last line and pumps the window
 * once.
 */
#include "core/status.h"

#include <gtest/gtest.h>

#include "fakes/fake_ports.h"

namespace ksef {
namespace {

using test::TestApp;

TEST(ShowStatus, FirstEmptyMessageTurnsThePanelSilverButLeavesItsCaption) {
    TestApp t;
    t.app.form.Psta.caption = "";
    t.app.form.Psta.colour = BaseColour;
    // An empty message turns the panel silver but leaves its caption as it was; the history still
    // gets a line of one space.
    ShowBlankLine(t.app);
    EXPECT_EQ(t.app.form.Psta.colour, clSilver);
    EXPECT_EQ(t.app.form.Psta.caption, "");
    EXPECT_EQ(t.app.form.LBhis.items, std::vector<std::string>{" "});
}

TEST(ShowStatus, LongMessagesAreCutTo250Characters) {
    TestApp t;
    ShowStatus(t.app, std::string(300, 'x'));
    EXPECT_EQ(t.app.form.Psta.caption, std::string(250, 'x'));
    ASSERT_EQ(t.app.form.LBhis.items.size(), 1u);
    // 251 is the leading space plus the 250 characters kept.
    EXPECT_EQ(t.app.form.LBhis.items[0].size(), 251u);
}

TEST(ShowStatus, AppendsScrollsAndPumpsOncePerMessage) {
    TestApp t;
    ShowStatus(t.app, "a");
    ShowBlankLine(t.app);
    ShowStatus(t.app, "b");
    EXPECT_EQ(t.history(), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(t.app.form.LBhis.itemIndex, 2);
    EXPECT_EQ(t.app.form.Psta.caption, "b");
    // One pump per message, the blank line included.
    EXPECT_EQ(t.window.pumps, 3);
}

TEST(ShowStatus, MessagesSentWhilePumpingKeepTheirOrder) {
    TestApp t;
    bool inner = false;
    // The pump sends one message of its own, guarded against repeating; the outer message,
    // appended before the pump, stays first.
    t.window.onPump = [&] {
        if (inner) return;
        inner = true;
        ShowStatus(t.app, "inner");
    };
    ShowStatus(t.app, "outer");
    EXPECT_EQ(t.history(), (std::vector<std::string>{"outer", "inner"}));
}

TEST(ShowChosen, WritesASeparatorAndTheChoice) {
    TestApp t;
    // The choice follows a blank line; the panel shows it without the history's leading space.
    ShowChosen(t.app, "arkusz 3");
    EXPECT_EQ(t.app.form.LBhis.items, (std::vector<std::string>{" ", " Wybrano:  arkusz 3"}));
    EXPECT_EQ(t.app.form.Psta.caption, "Wybrano:  arkusz 3");
}

TEST(EntryCountSuffix, CountsTheLoadedRegister) {
    TestApp t;
    t.app.reg.Entries.resize(1234);
    EXPECT_EQ(EntryCountSuffix(t.app), ",   poz. 1234");
}

} // namespace
} // namespace ksef
