#include "registers/merge.h"

#include <gtest/gtest.h>

#include "registers/register_test_util.h"

namespace ksef {
namespace {

using test::makeInvoice;

// Records written "day:number", for example "03:B".
std::vector<TInvoice> records(const std::vector<std::string>& specs) {
    std::vector<TInvoice> out;
    for (const std::string& spec : specs)
        out.push_back(makeInvoice("2612" + spec.substr(0, 2), spec.substr(3)));
    return out;
}

std::vector<std::string> specsOf(const std::vector<TInvoice>& entries) {
    std::vector<std::string> out;
    for (const TInvoice& e : entries)
        out.push_back(e.dayKey.str().substr(4) + ":" + e.ksefNo.str());
    return out;
}

// The rows as the import hands them over: by day, a day's rows in the reverse
// of the table's order.
TEST(MergeRows, AnInvoiceOfItsDayIsAddedOnceWhateverTheTablesOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> entries, rows, merged;
        int skipped;
    } cases[] = {
        {"the register's order, one new",
         {"03:A", "03:B"},
         {"03:A", "03:B", "03:C"},
         {"03:A", "03:B", "03:C"},
         2},
        {"newest first, then oldest first",
         {"03:A", "03:B"},
         {"03:B", "03:A"},
         {"03:A", "03:B"},
         2},
        {"a later page overlapping the first",
         {"03:C", "03:D", "03:E"},
         {"03:A", "03:B", "03:C", "03:D"},
         {"03:C", "03:D", "03:E", "03:A", "03:B"},
         2},
        {"a new invoice before a day out of order",
         {"03:A", "03:B", "05:X"},
         {"03:N", "03:B", "03:A", "04:M"},
         {"03:A", "03:B", "03:N", "04:M", "05:X"},
         2},
        {"a register holding a double keeps it",
         {"03:A", "03:B", "03:A"},
         {"03:B", "03:A"},
         {"03:A", "03:B", "03:A"},
         2},
        // As before: the same number on another day is another entry, marked
        // as a duplicate by the next save.
        {"the number on another day", {"03:A"}, {"04:A"}, {"03:A", "04:A"}, 0},
        {"new days around and between the register's",
         {"03:A", "05:B", "05:C", "09:D"},
         {"01:N", "05:C", "06:O", "06:P", "10:Q"},
         {"01:N", "03:A", "05:B", "05:C", "06:O", "06:P", "09:D", "10:Q"},
         1},
        {"into an empty register", {}, {"02:A", "03:B"}, {"02:A", "03:B"}, 0},
        // A register out of day order (written by hand, or damaged) is
        // searched whole for a row's day and number.
        {"a register out of day order finds its invoice",
         {"05:X", "03:A"},
         {"03:A", "04:M"},
         {"04:M", "05:X", "03:A"},
         1},
    };
    for (const Case& c : cases) {
        std::vector<TInvoice> entries = records(c.entries);
        const std::vector<TInvoice> rows = records(c.rows);
        const MergeResult m = MergeRows(entries, rows, 'Z');
        EXPECT_FALSE(m.refused) << c.what;
        EXPECT_EQ(specsOf(entries), c.merged) << c.what;
        EXPECT_EQ(m.skipped, c.skipped) << c.what;
        ASSERT_EQ(m.noted.size(), c.merged.size() - c.entries.size()) << c.what;
        ASSERT_EQ(m.addedAt.size(), m.noted.size()) << c.what;
        // Each row added stands where it is said to, in merge order.
        std::vector<std::string> before = c.entries;
        for (size_t a = 0; a < m.addedAt.size(); ++a) {
            EXPECT_EQ(m.noted[a], entries[m.addedAt[a]].monthKey.str() + "Z") << c.what;
            if (a > 0) {
                EXPECT_LT(m.addedAt[a - 1], m.addedAt[a]) << c.what;
            }
        }
        for (size_t a = m.addedAt.size(); a-- > 0;)
            entries.erase(entries.begin() + std::ptrdiff_t(m.addedAt[a]));
        EXPECT_EQ(specsOf(entries), before) << c.what << ": the register's own entries in order";
    }
}

// A merge that would take the register beyond its limit changes nothing.
TEST(MergeRows, BeyondTheLimitNothingChanges) {
    const std::vector<TInvoice> start = records({"03:A", "05:B"});
    for (size_t limit : {3u, 4u}) {
        std::vector<TInvoice> entries = start;
        const MergeResult m = MergeRows(entries, records({"02:N", "03:A", "06:O"}), 'Z', limit);
        EXPECT_EQ(m.refused, limit < 4) << limit;
        EXPECT_EQ(entries.size(), limit < 4 ? 2u : 4u) << limit;
        if (m.refused) {
            EXPECT_EQ(specsOf(entries), specsOf(start));
            EXPECT_TRUE(m.addedAt.empty());
            EXPECT_TRUE(m.noted.empty());
        }
    }
}

} // namespace
} // namespace ksef
