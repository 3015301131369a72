/*
 * Checks CheckDuplicates. It marks with 1 every entry whose KSeF number another entry shares,
 * clears the other marks and notes the find once in the history list; when nothing repeats, it
 * leaves the marks and the history alone. A random test compares its result byte for byte with a
 * pairwise walk, which also drops entries whose month key does not start with 2.
 */
#include "registers/duplicates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fakes/fake_ports.h"
#include "registers/register_test_util.h"

namespace ksef {
namespace {

using test::makeInvoice;
using test::recordBytes;

struct Duplicates : ::testing::Test {
    test::TestApp t;
    App& app = t.app;
};

TEST_F(Duplicates, MarksEveryEntryOfARepeatedNumberAndClearsOtherMarks) {
    std::vector<TInvoice> entries = {makeInvoice("261201", "X"), makeInvoice("261202", "A"),
                                     makeInvoice("261203", "X"), makeInvoice("261204", "B"),
                                     makeInvoice("261205", "X")};
    // A stale mark on a unique number, which the function must clear once a repeat is found.
    entries[1].mark = 1;
    app.reg.Entries = entries;
    CheckDuplicates(app);
    std::vector<int> marks;
    for (const TInvoice& e : app.reg.Entries)
        marks.push_back(e.mark);
    EXPECT_EQ(marks, (std::vector<int>{1, 0, 1, 0, 1}));
    const std::vector<std::string> lines = t.history();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Wykryto zdublowane pozycje"), 1);

    // Without a repeated number the marks stay as they were, silently.
    app.reg.Entries = {makeInvoice("261201", "A"), makeInvoice("261202", "B")};
    app.reg.Entries[1].mark = 1;
    app.form.LBhis.items.clear();
    CheckDuplicates(app);
    EXPECT_EQ(app.reg.Entries[1].mark, 1);
    EXPECT_TRUE(app.form.LBhis.items.empty());
}

// The duplicate walk over every pair, as the register has always done it.
void pairwiseReference(std::vector<TInvoice>& e, bool& reported) {
    // Entries whose month key does not start with 2 leave the register before the walk, so
    // CheckDuplicates must drop them too.
    std::erase_if(e, [](const TInvoice& x) { return x.monthKey.view().substr(0, 1) != "2"; });
    reported = false;
    // Each pair is compared once, later index b against every earlier n. The first match clears
    // all marks before marking, so the old marks survive only when nothing repeats.
    for (size_t b = e.size(); b >= 2; --b)
        for (size_t n = b - 1; n >= 1; --n)
            if (e[n - 1].ksefNo.view() == e[b - 1].ksefNo.view()) {
                if (!reported)
                    for (TInvoice& x : e)
                        x.mark = 0;
                reported = true;
                e[n - 1].mark = e[b - 1].mark = 1;
            }
}

TEST_F(Duplicates, DuplicateMarksMatchThePairwiseWalk) {
    // A fixed seed makes every round, and the number of a failing round, reproducible.
    std::mt19937 random(20261217);
    for (int round = 0; round < 200; ++round) {
        const int size = int(random() % 60);
        const int distinct = 1 + int(random() % 80);
        std::vector<TInvoice> entries;
        for (int i = 0; i < size; ++i) {
            TInvoice e = makeInvoice(random() % 10 ? "2612" : "1912",
                                     "N" + std::to_string(random() % distinct));
            e.mark = uint8_t(random() % 2);
            // Lengths past the field and stray bytes behind short values make both walks compare
            // the same view of each number, while recordBytes shows that no other byte was
            // changed.
            if (random() % 7 == 0) e.ksefNo.length = uint8_t(36 + random() % 200); // damaged
            if (random() % 5 == 0) e.ksefNo.chars[34] = char('a' + random() % 3);  // leftovers
            entries.push_back(e);
        }
        std::vector<TInvoice> expected = entries;
        bool reported = false;
        pairwiseReference(expected, reported);
        app.reg.Entries = entries;
        app.form.LBhis.items.clear();
        CheckDuplicates(app);
        ASSERT_EQ(recordBytes(app.reg.Entries), recordBytes(expected)) << "round " << round;
        EXPECT_EQ(!app.form.LBhis.items.empty(), reported);
    }
}

} // namespace
} // namespace ksef
