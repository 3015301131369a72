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
    };
    for (const Case& c : cases) {
        const MergeResult m = MergeRows(records(c.entries), records(c.rows), 'Z');
        EXPECT_EQ(specsOf(m.merged), c.merged) << c.what;
        EXPECT_EQ(m.skipped, c.skipped) << c.what;
        EXPECT_EQ(m.noted.size(), c.merged.size() - c.entries.size()) << c.what;
    }
}

} // namespace
} // namespace ksef
