/*
 * Checks the hint list. HintLine lays one entry out in fixed columns, and VatClassOf picks a rate
 * letter from net and VAT. WriteHintList classifies the entries, writes one CRLF-ended CP1250 line
 * each to the company's list and stores the letters back. The write takes the company's register
 * lock and goes through a temporary list that is created, written and synced before it replaces
 * the old one. A refused step or a lock held elsewhere leaves the old list and the letters
 * unchanged.
 */
#include "registers/hint_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "fakes/fake_ports.h"
#include "fakes/temp_dir.h"
#include "registers/register_file.h"
#include "registers/register_test_util.h"
#include "text/cp1250.h"
#include "text/file_lock.h"

namespace ksef {
namespace {

using test::makeInvoice;
using test::TempDir;
using test::TestApp;

// An entry whose values reach every column; 2,15 VAT on 9,35 net is the 23% rate, letter A.
TInvoice exampleEntry() {
    TInvoice e = makeInvoice("260221", "3330007771-20260221-0F1E2D3C4B5A-21", "KWOR sp.z o. o.");
    e.net.set("9,35");
    e.vat.set("2,15");
    e.gross.set("11,50");
    e.invoiceNo.set("FV/12/2026");
    e.partyId.set("3330007771");
    e.vatClass = 'A';
    return e;
}

TEST(HintLine, HasTheFixedColumns) {
    const std::string line = HintLine(exampleEntry());
    // Columns counted from 0: month key 0-5, class letter 8, gross right-aligned in 9-18, invoice
    // number padded to 20 from 21, party 42-53, KSeF characters 21 to 35 from 55 and party name
    // from 72, giving 87 characters here.
    EXPECT_EQ(line, "260221  A     11,50  FV/12/2026           3330007771   0F1E2D3C4B5A-21  "
                    "KWOR sp.z o. o.");
    EXPECT_EQ(line.size(), 87u);
}

TEST(HintLine, PartyColumn) {
    struct Case {
        std::string partyId;
        uint8_t country;
        std::string column; // positions 43 to 54
    } cases[] = {{"123456789", 10, "DE123456789 "},
                 {"DETAL", 0, "DETAL       "},
                 {"1234567890", 21, "PL1234567890"},
                 {"1234567890", 77, "1234567890  "}, // a damaged country has no prefix
                 {"", 0, "            "}};
    for (const Case& c : cases) {
        TInvoice e = exampleEntry();
        // In these cases country 10 gives the prefix DE and 21 gives PL; 0 or an unknown value
        // gives no prefix, and the column is padded to 12.
        e.partyId.set(c.partyId);
        e.country = c.country;
        EXPECT_EQ(HintLine(e).substr(42, 12), c.column) << c.partyId;
    }
}

TEST(HintLine, ShortAndDamagedFieldsStayInTheirColumns) {
    TInvoice e = exampleEntry();
    e.ksefNo.set("short");
    e.invoiceNo.length = 200; // damaged: no more than the field's 20
    e.gross.set("1234567,89");
    const std::string line = HintLine(e);
    // A ten-character gross fills its column exactly, with no padding before it.
    EXPECT_EQ(line.substr(9, 10), "1234567,89");
    EXPECT_EQ(line.substr(55, 2), "  ") << "no KSeF characters 21 to 35";
}

TEST(HintLine, ADamagedLengthStopsTheTextAtItsFirstZeroByte) {
    TInvoice e = exampleEntry(); // zero bytes behind every value
    // These lengths run past the values into the zero bytes behind them, and the text stops at the
    // first one, so the line matches the undamaged one.
    e.partyName.length = 50;
    e.invoiceNo.length = 20;
    const std::string line = HintLine(e);
    EXPECT_EQ(line.find('\0'), std::string::npos);
    EXPECT_EQ(line, "260221  A     11,50  FV/12/2026           3330007771   0F1E2D3C4B5A-21  "
                    "KWOR sp.z o. o.");
}

TEST(VatClassOf, ClassifiesByRate) {
    struct Case {
        const char* net;
        const char* vat;
        char kind;
        char letter;
    } cases[] = {{"9,35", "2,15", 'Z', 'A'},      {"100,00", "8,00", 'Z', 'B'},
                 {"100,00", "5,00", 'Z', 'C'},    {"100,00", "7,00", 'Z', '?'},
                 {"-100,00", "-23,00", 'S', 'A'}, {"100,00", "0,00", 'S', 'D'},
                 {"100,00", "0,00", 'Z', 'X'},    {"100,00", "zero", 'S', 'D'},
                 {"100,00", "23,03", 'Z', '?'},   {"100,00", "23,02", 'Z', 'A'},
                 {"0,00", "0,02", 'Z', 'A'},      {"100,00", "0,00", 'x', 'X'}};
    // Cases: 23% gives A, 8% B, 5% C and any other nonzero rate ?. Zero VAT gives D for kind S and
    // X for any other kind, and VAT that is not a number counts as zero. The sign does not matter,
    // 23,02 on 100,00 still reads as 23% while 23,03 does not, and 0,02 VAT on zero net is A.
    for (const Case& c : cases) {
        TInvoice e{};
        e.net.set(c.net);
        e.vat.set(c.vat);
        EXPECT_EQ(VatClassOf(e, c.kind), c.letter) << c.net << " " << c.vat << " " << c.kind;
    }
}

TEST(WriteHintList, WritesEveryEntryAndStoresTheLetters) {
    TempDir dir;
    TestApp t;
    t.app.config.DataPrefix = dir.str() + "KSeF";
    t.app.shell.RegisterCode = "2602S";
    TInvoice zero = exampleEntry();
    zero.vat.set("0,00");
    zero.partyName.set(pl("Łódź"));
    t.app.reg.Entries = {exampleEntry(), zero};
    // Cleared, so the test sees the letter A stored anew.
    t.app.reg.Entries[0].vatClass = 0;
    EXPECT_TRUE(WriteHintList(t.app));
    EXPECT_EQ(t.app.reg.Entries[0].vatClass, 'A');
    EXPECT_EQ(t.app.reg.Entries[1].vatClass, 'D');
    // The list is named from the data prefix, a dash, the kind letter at the end of RegisterCode
    // and .TXT.
    const std::string name = dir.str() + "KSeF-S.TXT";
    EXPECT_EQ(dir.read("KSeF-S.TXT"),
              HintLine(t.app.reg.Entries[0]) + "\r\n" + HintLine(t.app.reg.Entries[1]) + "\r\n");
    EXPECT_NE(dir.read("KSeF-S.TXT")
                  .find("\xA3\xF3"
                        "d\x9F"),
              std::string::npos)
        << "CP1250";
    // The history gets an empty line, the target name and then the count of lines written.
    EXPECT_EQ(t.history(), (std::vector<std::string>{"", "Zapis do:  " + name,
                                                     "Lista: " + name + ", wierszy: 2."}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "KSeF-S.TXT~"));
}

TEST(WriteHintList, ListThatCannotBeCreatedKeepsTheLetters) {
    TempDir dir;
    TestApp t;
    t.app.config.DataPrefix = dir.str() + "missing/KSeF";
    t.app.shell.RegisterCode = "2602Z";
    t.app.reg.Entries = {exampleEntry()};
    t.app.reg.Entries[0].vatClass = 'C';
    EXPECT_FALSE(WriteHintList(t.app));
    EXPECT_EQ(t.app.reg.Entries[0].vatClass, 'C');
    EXPECT_EQ(t.history().back(), pl("Błąd zapisu listy: ") + dir.str() + "missing/KSeF-Z.TXT");
}

// A company whose purchase list was written before, with one entry loaded.
struct ListedCompany {
    TempDir dir;
    TestApp t;
    // The old list on disk lets each test check that a refused write leaves it whole.
    ListedCompany() {
        t.app.config.DataPrefix = dir.str() + "KSeF";
        t.app.shell.RegisterCode = "2602Z";
        dir.write("KSeF-Z.TXT", kOldList);
        t.app.reg.Entries = {exampleEntry()};
    }
    std::string list() const { return dir.read("KSeF-Z.TXT"); }
    std::string failure() const { return pl("Błąd zapisu listy: ") + dir.str() + "KSeF-Z.TXT"; }
    static constexpr const char* kOldList = "the old list\r\n";
};

// The list reaches the disk before it replaces the old one: refused at any
// step of its write, the old list stays whole, nothing is left beside it, the
// letters stay as they were and the failure is said.
TEST(WriteHintList, AnInterruptedWriteKeepsTheOldListWhole) {
    // Each pass refuses one step through the allow callback, which records every step asked, so
    // the refused step must be the last one asked.
    for (DurableStep refused : {DurableStep::Create, DurableStep::Write, DurableStep::Sync}) {
        SCOPED_TRACE(int(refused));
        ListedCompany c;
        c.t.app.reg.Entries[0].vatClass = 'C';
        std::vector<DurableStep> asked;
        const auto allow = [&](DurableStep step) {
            asked.push_back(step);
            return step != refused;
        };
        EXPECT_FALSE(WriteHintList(c.t.app, HintClasses::Classify, allow));
        EXPECT_EQ(asked.back(), refused);
        EXPECT_EQ(c.list(), ListedCompany::kOldList);
        EXPECT_FALSE(std::filesystem::exists(c.dir.path() / "KSeF-Z.TXT~"));
        EXPECT_EQ(c.t.app.reg.Entries[0].vatClass, 'C');
        EXPECT_EQ(c.t.history().back(), c.failure());
    }
    // Every step allowed: created, written and synced, in that order.
    ListedCompany c;
    std::vector<DurableStep> asked;
    EXPECT_TRUE(WriteHintList(c.t.app, HintClasses::Classify, [&](DurableStep step) {
        asked.push_back(step);
        return true;
    }));
    EXPECT_EQ(asked, (std::vector<DurableStep>{DurableStep::Create, DurableStep::Write,
                                               DurableStep::Sync}));
    EXPECT_EQ(c.list(), HintLine(c.t.app.reg.Entries[0]) + "\r\n");
}

// Two windows never write the one temporary list at once: the list waits for
// the company's lock, and a lock another window keeps refuses it, the old
// list whole.
TEST(WriteHintList, WaitsForAnotherWindowsWriteAndNeverMixesWithIt) {
    ListedCompany c;
    // A short lock wait lets the refused write return quickly; the old value is put back at the
    // end.
    const auto wait = std::exchange(registerLockWait, std::chrono::milliseconds(50));
    {
        // Another window's exclusive hold on the company's register lock, taken without waiting
        // and released when the block ends.
        const FileLock other =
            FileLock::take(RegisterLockName(c.t.app.config.DataPrefix), FileLock::Mode::Exclusive,
                           std::chrono::milliseconds(0));
        ASSERT_TRUE(other.held());
        EXPECT_FALSE(WriteHintList(c.t.app));
        EXPECT_EQ(c.list(), ListedCompany::kOldList);
        EXPECT_EQ(c.t.history().back(), c.failure());
    }
    EXPECT_TRUE(WriteHintList(c.t.app));
    EXPECT_EQ(c.list(), HintLine(c.t.app.reg.Entries[0]) + "\r\n");
    registerLockWait = wait;
}

} // namespace
} // namespace ksef
