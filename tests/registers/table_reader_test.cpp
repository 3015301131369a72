/*
 * Tests the reading of invoice tables pasted as tab-separated text. CellReader splits cells,
 * TableKind tells purchases from sales by the header, and WellFormedKsefNumber and PlainAmount
 * check and clean single cells. ReadTable turns a whole table, its kind and the company NIP into a
 * TableReading, and the tests inspect its outcome, NewRows, refusal, refusedRows and notes.
 * NewRows come out in the reverse of the table's order. A row with an amount that cannot be stored
 * is refused alone, while a row that cannot be lined up with the header refuses the whole table.
 */
#include "registers/table_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "registers/table_test_util.h"

namespace ksef {
namespace {

using test::purchase;
using test::Row;
using test::sale;
using test::table;

// A cell comes as the table shows it: " PLN" is the amounts' to drop.
TEST(CellReader, SkipsEmptyCellsCheckBoxesAndActions) {
    // The check_box and build cells and the empty cells are skipped; a tab or a CR LF pair ends a
    // cell; spaces and a PLN suffix stay for the amount parser. ReadCell returns empty once the
    // text is used up.
    CellReader r("check_box\t\tA\t\t B \r\nbuild\tC PLN\r\n\r\nD\xA0PLN\tE");
    std::vector<std::string> cells;
    for (std::string c = r.ReadCell(); !c.empty(); c = r.ReadCell())
        cells.push_back(c);
    EXPECT_EQ(cells, (std::vector<std::string>{"A", " B ", "C PLN", "D\xA0PLN", "E"}));
    EXPECT_FALSE(r.tooLong());
}

TEST(CellReader, LoneCrOrLfStaysInTheCell) {
    // Only a CR LF pair ends a row; a lone CR stays part of the cell's text.
    CellReader r("A\rB\tC");
    EXPECT_EQ(r.ReadCell(), "A\rB");
    EXPECT_EQ(r.ReadCell(), "C");
}

TEST(CellReader, CellsBeyondTheLimitAreFlagged) {
    // Cells of up to 254 characters are cut to 250 without being flagged, even as the last cell of
    // the text; at 255 the reader flags the cell as too long.
    const std::string fitting = std::string(254, 'a') + "\tb";
    CellReader fits(fitting);
    EXPECT_EQ(fits.ReadCell(), std::string(250, 'a'));
    EXPECT_EQ(fits.ReadCell(), "b");
    EXPECT_FALSE(fits.tooLong());
    const std::string lastCell(254, 'a');
    CellReader last(lastCell);
    last.ReadCell();
    EXPECT_FALSE(last.tooLong());
    const std::string overlong = std::string(255, 'a') + "\tb";
    CellReader over(overlong);
    over.ReadCell();
    EXPECT_TRUE(over.tooLong());
}

// A header is recognised only with its line ending, at the very start of the text and in the order
// header() writes; anything else gives 0.
TEST(TableKind, KnowsThePurchaseAndSalesHeaders) {
    struct Case {
        std::string text;
        char kind;
    } cases[] = {
        {test::header('Z') + "\r\n", 'Z'},
        {test::header('S') + "\r\n", 'S'},
        {test::header('Z'), 0},                                // no line end
        {"Identyfikator sprzedawcy\tNazwa sprzedawcy\r\n", 0}, // no "KSeF"
        {"x" + test::header('Z') + "\r\n", 0},
        {"Nr KSeF\tIdentyfikator sprzedawcy\r\n", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableKind(c.text), c.kind) << c.text;
}

// The shape is ten digits, eight digits, twelve uppercase hex digits and a two-character check,
// joined by dashes; raising the check by one, lowercasing the hex or swapping a dash for a space
// fails it.
TEST(WellFormedKsefNumber, ChecksShapeAndCheckPair) {
    struct Case {
        const char* number;
        bool ok;
    } cases[] = {
        {"5261040828-20261210-4F2A10B3C5D7-73", true},
        {"3330007771-20261211-ABCDEF012345-D1", true},
        {"5261040828-20261210-4F2A10B3C5D7-74", false},
        {"5261040828-20261210-4f2a10b3c5d7-73", false},
        {"5261040828-20261210-4F2A10B3C5D7-7", false},
        {"526104082X-20261210-4F2A10B3C5D7-73", false},
        {"5261040828 20261210-4F2A10B3C5D7-73", false},
        {"Anna Zielińska", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WellFormedKsefNumber(c.number), c.ok) << c.number;
}

// Spaces and no-break spaces between digit groups or at the ends are removed. A space after the
// minus sign or beside letters is no grouping space, so those cells come back unchanged.
TEST(PlainAmount, DropsGroupingSpacesOnly) {
    struct Case {
        std::string cell, plain;
    } cases[] = {
        {"1 250,00", "1250,00"},
        {"1\xA0"
         "250,00",
         "1250,00"},
        {"1 250 000,00", "1250000,00"},
        {"-1 250,00", "-1250,00"},
        {"250,00", "250,00"},
        {" 250,00", "250,00"},
        {"250,00 ", "250,00"},
        {"\xA0"
         "250,00\xA0",
         "250,00"},
        {"- 250,00", "- 250,00"},
        {"12 ab", "12 ab"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlainAmount(c.cell), c.plain) << c.cell;
}

TEST(ReadTable, ReadsTheSampleSalesRows) {
    std::ifstream in(std::string(KSEF_SAMPLES_DIR) + "/sales-table.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(TableKind(text), 'S');
    TableReading t = ReadTable(text, 'S', "3330007771");
    ASSERT_EQ(t.outcome, TableOutcome::Rows);
    ASSERT_EQ(t.NewRows.size(), 4u);
    const TInvoice& retail = t.NewRows[3]; // the first row of the table comes last
    EXPECT_EQ(retail.partyId.str(), "DETAL");
    EXPECT_EQ(retail.partyName.str(), pl("Anna Zielińska"));
    // A sale with no buyer identifier is stored as DETAL with country 0.
    EXPECT_EQ(retail.country, 0);
    EXPECT_EQ(retail.ksefNo.str(), "3330007771-20261211-ABCDEF012345-D1");
    EXPECT_EQ(retail.gross.str(), "50,00");
    EXPECT_EQ(retail.dayKey.str(), "261211");
    EXPECT_EQ(retail.mark, 1);
    const TInvoice& eu = t.NewRows[2];
    EXPECT_EQ(eu.partyId.str(), "811569869");
    EXPECT_EQ(eu.country, 10);
    EXPECT_EQ(eu.net.str(), "2000,00");
    EXPECT_EQ(eu.sendMode.str(), "Online");
    EXPECT_EQ(t.NewRows[0].dayKey.str(), "261127");
}

// A retail row's identifier cell is empty, so the name stands where an identifier would. Names
// that begin like a country prefix, with a digit, or longer than 50 characters must still be read
// as names, cut to 50, with the rest of the row in place.
TEST(ReadTable, RetailRowsAreNeverStoredShifted) {
    struct Case {
        std::string name;
    } cases[] = {{"Anna Zielińska"},    {"PLanet Jan Kowalski"}, {"3M Serwis"}, {"DE"}, {"An"},
                 {std::string(60, 'N')}};
    for (const Case& c : cases) {
        Row retail = sale("11.12.2026", 1, "");
        retail.name = pl(c.name);
        const Row next = sale("10.12.2026", 2, "PL1182225930");
        TableReading t = ReadTable(table('S', {retail, next}), 'S', "3330007771");
        ASSERT_EQ(t.outcome, TableOutcome::Rows) << c.name;
        ASSERT_EQ(t.NewRows.size(), 2u) << c.name;
        const TInvoice& r = t.NewRows[1];
        EXPECT_EQ(r.partyId.str(), "DETAL") << c.name;
        EXPECT_EQ(r.partyName.str(), pl(c.name).substr(0, 50)) << c.name;
        EXPECT_EQ(r.ksefNo.str(), retail.ksefNo) << c.name;
        EXPECT_EQ(r.invoiceNo.str(), retail.invoiceNo) << c.name;
        EXPECT_EQ(r.gross.str(), "123,00") << c.name;
        EXPECT_EQ(t.NewRows[0].ksefNo.str(), next.ksefNo) << c.name;
        EXPECT_EQ(t.NewRows[0].partyId.str(), "1182225930") << c.name;
        // The next row's PL prefix is dropped from partyId and becomes country 21.
        EXPECT_EQ(t.NewRows[0].country, 21) << c.name;
    }
}

// With an identifier but no name, the empty name cell must not move any cell: the identifier stays
// partyId and the name stays empty.
TEST(ReadTable, ABuyerWithAnIdentifierAndAnEmptyNameKeepsItsIdentifier) {
    struct Case {
        std::string id, partyId;
        int country;
    } cases[] = {{"1182225930", "1182225930", 0},
                 {"DE811569869", "811569869", 10},
                 {"ATU12345678", "U12345678", 1}};
    for (const Case& c : cases) {
        Row row = sale("11.12.2026", 1, c.id);
        row.name.clear();
        const Row next = sale("10.12.2026", 2);
        TableReading t = ReadTable(table('S', {row, next}), 'S', "3330007771");
        ASSERT_EQ(t.NewRows.size(), 2u) << c.id;
        const TInvoice& r = t.NewRows[1];
        EXPECT_EQ(r.partyId.str(), c.partyId) << c.id;
        EXPECT_EQ(r.country, c.country) << c.id;
        EXPECT_EQ(r.partyName.str(), "") << c.id;
        EXPECT_EQ(r.ksefNo.str(), row.ksefNo) << c.id;
        EXPECT_EQ(r.invoiceNo.str(), row.invoiceNo) << c.id;
    }
}

TEST(ReadTable, EveryValueHasZeroBytesBehindIt) {
    // Each field holds a length and a fixed array of chars. Every byte past the length must be
    // zero, even after a value was first written as an identifier and then rewritten as a name.
    auto zeroBehind = [](const auto& field) {
        for (size_t i = field.length; i < sizeof field.chars; ++i)
            if (field.chars[i] != 0) return false;
        return true;
    };
    Row retail = sale("11.12.2026", 1, "");
    retail.name = "Kowalski Jan Usługi Remontowe"; // read first as an identifier, then as a name
    for (const std::string& text :
         {table('S', {retail, sale("10.12.2026", 2)}), table('Z', {purchase("10.12.2026", 3)})}) {
        TableReading t = ReadTable(text, TableKind(text), "3330007771");
        ASSERT_FALSE(t.NewRows.empty());
        for (const TInvoice& e : t.NewRows) {
            EXPECT_TRUE(zeroBehind(e.partyId)) << e.partyId.str();
            EXPECT_TRUE(zeroBehind(e.partyName)) << e.partyName.str();
            EXPECT_TRUE(zeroBehind(e.ksefNo) && zeroBehind(e.gross) && zeroBehind(e.dayKey));
        }
    }
    // A table holding only the retail row, with no row after it, still stores DETAL.
    EXPECT_EQ(ReadTable(table('S', {retail}), 'S', "3330007771").NewRows[0].partyId.str(), "DETAL");
}

TEST(ReadTable, IdentifierCells) {
    struct Case {
        std::string id, partyId;
        int country;
    } cases[] = {{"DE123456789", "123456789", 10},
                 {"XI123", "123", 28},
                 {"AT1", "1", 1},
                 {"GB123456789", "123456789", 0},
                 {"5261040828", "5261040828", 0},
                 {"12345678901234567890123", "1234567890", 0}};
    for (const Case& c : cases) {
        Row r = purchase("10.12.2026", 1);
        r.id = c.id;
        TableReading t = ReadTable(table('Z', {r}), 'Z', "");
        ASSERT_EQ(t.NewRows.size(), 1u);
        EXPECT_EQ(t.NewRows[0].partyId.str(), c.partyId) << c.id;
        EXPECT_EQ(t.NewRows[0].country, c.country) << c.id;
        EXPECT_EQ(t.NewRows[0].partyName.str(), r.name) << c.id;
    }
}

// PLN and grouping spaces are dropped. A gross of 0,00 is replaced by net plus VAT: 9,35 + 2,15
// stores 11,50.
TEST(ReadTable, AmountsAndTheGrossFallback) {
    struct Case {
        std::string net, gross, vat, storedNet, storedGross;
    } cases[] = {
        {"1 250,00 PLN", "1 537,50 PLN", "287,50 PLN", "1250,00", "1537,50"},
        {"1\xA0"
         "250,00\xA0PLN",
         "1\xA0"
         "537,50\xA0PLN",
         "287,50", "1250,00", "1537,50"},
        {"9,35", "0,00", "2,15", "9,35", "11,50"},
        {" 9,35 ",
         "\xA0"
         "11,50\xA0",
         "2,15", "9,35", "11,50"},
    };
    for (const Case& c : cases) {
        Row r = purchase("10.12.2026", 1);
        r.net = c.net;
        r.gross = c.gross;
        r.vat = c.vat;
        TableReading t = ReadTable(table('Z', {r}), 'Z', "");
        ASSERT_EQ(t.NewRows.size(), 1u) << c.net;
        EXPECT_EQ(t.NewRows[0].net.str(), c.storedNet) << c.net;
        EXPECT_EQ(t.NewRows[0].gross.str(), c.storedGross) << c.net;
    }
}

// " PLN" goes where it ends an amount cell or a heading; the same letters in
// a name or an invoice number are the text's own.
TEST(ReadTable, PlnIsDroppedOnlyWhereItEndsAnAmount) {
    // Only a trailing PLN in an amount is dropped, even one after a no-break space or followed by
    // a space; names and invoice numbers keep PLN wherever it appears in them.
    struct Case {
        std::string name, invoiceNo, net, storedNet;
    } cases[] = {
        {"Firma PLNET Sp. z o.o.", "FV PLN/1", "100,00 PLN", "100,00"},
        {"Kantor PLN", "PLN 7", "100,00\xA0PLN", "100,00"},
        {"PLN Serwis", "12 PLN", "1 250,00 PLN ", "1250,00"},
        {"Dom PLNu", "A/PLN", "100,00", "100,00"},
    };
    for (const Case& c : cases) {
        Row r = purchase("10.12.2026", 1);
        r.name = c.name;
        r.invoiceNo = c.invoiceNo;
        r.net = c.net;
        TableReading t = ReadTable(table('Z', {r}), 'Z', "");
        ASSERT_EQ(t.NewRows.size(), 1u) << c.name << " " << t.refusal;
        EXPECT_EQ(t.NewRows[0].partyName.str(), c.name);
        EXPECT_EQ(t.NewRows[0].invoiceNo.str(), c.invoiceNo);
        EXPECT_EQ(t.NewRows[0].net.str(), c.storedNet) << c.net;
    }
    // Not at the end, "PLN" is no suffix: the cell is no amount.
    Row odd = purchase("10.12.2026", 1);
    odd.net = "12 PLN 50";
    TableReading t = ReadTable(table('Z', {odd}), 'Z', "");
    EXPECT_EQ(t.refusedRows,
              std::vector<std::string>{pl(
                  "Odrzucony wiersz 1, faktura FV/1: kwota netto \"12 PLN 50\" nie jest liczbą.")});
}

// A table as the clipboard hands it over: Unicode converted to CP1250.
std::string fromUnicode(const std::string& utf8) {
    return toCp1250(utf8);
}

// Browsers and pages of other locales group digits with the narrow no-break,
// the figure or the thin space, and put one of them before "PLN".
TEST(ReadTable, AmountsGroupedWithAnyUnicodeSpace) {
    // Each case puts one kind of Unicode space into all three amounts. After conversion to CP1250
    // every one is taken as a grouping space or as the space before PLN; the last case stores zero
    // amounts as given.
    struct Case {
        std::string net, gross, vat, storedNet, storedGross, storedVat;
    } cases[] = {
        {"1\u202F234\u202F567,89\u202FPLN", "1\u202F518\u202F518,30\u202FPLN",
         "283\u202F950,41\u202FPLN", "1234567,89", "1518518,30", "283950,41"},
        {"1\u2007250,00", "1\u2007537,50 PLN", "287,50", "1250,00", "1537,50", "287,50"},
        {"1\u2009250,00\u2009PLN", "1\u2009537,50", "287,50\u2009PLN", "1250,00", "1537,50",
         "287,50"},
        {"-1\u202F000,00", "-1\u202F230,00", "-230,00", "-1000,00", "-1230,00", "-230,00"},
        {"0,00", "0,00", "0,00", "0,00", "0,00", "0,00"}, // 0 % VAT, nothing to pay
    };
    for (const Case& c : cases) {
        Row r = purchase("10.12.2026", 1);
        r.net = fromUnicode(c.net);
        r.gross = fromUnicode(c.gross);
        r.vat = fromUnicode(c.vat);
        TableReading t = ReadTable(table('Z', {r}), 'Z', "");
        ASSERT_EQ(t.outcome, TableOutcome::Rows) << c.net << " " << t.refusal;
        ASSERT_EQ(t.NewRows.size(), 1u) << c.net;
        EXPECT_EQ(t.NewRows[0].net.str(), c.storedNet) << c.net;
        EXPECT_EQ(t.NewRows[0].gross.str(), c.storedGross) << c.net;
        EXPECT_EQ(t.NewRows[0].vat.str(), c.storedVat) << c.net;
        EXPECT_TRUE(t.refusedRows.empty()) << c.net;
    }
}

// An amount that is still no number once its grouping spaces are gone is
// never stored as 0: its row is refused by name, the other rows are kept.
// An amount longer than the record's 10 characters is never stored cut.
TEST(ReadTable, ARowWithAnAmountItCannotStoreIsRefusedByName) {
    // In each case one cell of the middle row of three is bad. That row alone is refused, with a
    // message naming the column and the cell, while the first and last rows are kept.
    struct Case {
        std::string column, cell, shown;
    } cases[] = {
        {"gross", "1,234.56", "kwota brutto \"1,234.56\" nie jest liczbą"},
        {"net", "12 ab", "kwota netto \"12 ab\" nie jest liczbą"},
        {"vat", "x", "kwota VAT \"x\" nie jest liczbą"},
        {"net", "-", "kwota netto \"-\" nie jest liczbą"},
        {"gross", "- PLN", "kwota brutto \"-\" nie jest liczbą"},
        {"vat", "12,", "kwota VAT \"12,\" nie jest liczbą"},
        {"net", ",50", "kwota netto \",50\" nie jest liczbą"},
        {"gross", "-,50", "kwota brutto \"-,50\" nie jest liczbą"},
        {"gross", "1\u200B234,00", "kwota brutto \"1?234,00\" nie jest liczbą"},
        {"net", "\u2212100,00", "kwota netto \"?100,00\" nie jest liczbą"},
        {"net", "10 000 000,00", "kwota netto \"10 000 000,00\" nie mieści się w rejestrze"},
        {"gross", "-1\u202F000\u202F000,00 PLN",
         "kwota brutto \"-1\u00A0000\u00A0000,00\" nie mieści się w rejestrze"},
        {"vat", "12345678,90", "kwota VAT \"12345678,90\" nie mieści się w rejestrze"},
        // net and VAT as read, but their sum does not fit
        {"gross", "0,00", "kwota brutto \"12299999,98\" nie mieści się w rejestrze"},
    };
    for (const Case& c : cases) {
        Row bad = purchase("10.12.2026", 2);
        const std::string cell = fromUnicode(c.cell);
        if (c.column == "net") bad.net = cell;
        if (c.column == "gross") bad.gross = cell;
        if (c.column == "vat") bad.vat = cell;
        // Net and VAT are set near the top, so the derived gross, 9999999,99 + 2299999,99 =
        // 12299999,98, needs eleven characters.
        if (c.cell == "0,00") {
            bad.net = "9999999,99";
            bad.vat = "2299999,99";
        }
        const Row first = purchase("11.12.2026", 1), last = purchase("09.12.2026", 3);
        TableReading t = ReadTable(table('Z', {first, bad, last}), 'Z', "");
        ASSERT_EQ(t.outcome, TableOutcome::Rows) << c.cell << " " << t.refusal;
        ASSERT_EQ(t.NewRows.size(), 2u) << c.cell;
        // NewRows reverse the table, so the last row comes first.
        EXPECT_EQ(t.NewRows[0].ksefNo.str(), last.ksefNo) << c.cell;
        EXPECT_EQ(t.NewRows[1].ksefNo.str(), first.ksefNo) << c.cell;
        // rowsRead counts the refused row as well.
        EXPECT_EQ(t.rowsRead, 3u);
        EXPECT_EQ(t.refusedRows, std::vector<std::string>{pl("Odrzucony wiersz 2, faktura FV/2: ") +
                                                          pl(c.shown) + "."})
            << c.cell;
    }

    // The largest amounts the record holds are stored whole.
    Row edge = purchase("10.12.2026", 1);
    // 9999999,99 fills all ten characters; -999999,99 also fits ten, with its minus sign.
    edge.net = "8 130 081,29";
    edge.gross = "9 999 999,99";
    edge.vat = "-999 999,99";
    TableReading t = ReadTable(table('Z', {edge}), 'Z', "");
    ASSERT_EQ(t.NewRows.size(), 1u);
    EXPECT_EQ(t.NewRows[0].gross.str(), "9999999,99");
    EXPECT_EQ(t.NewRows[0].vat.str(), "-999999,99");
    EXPECT_TRUE(t.refusedRows.empty());

    // With every row refused nothing is kept.
    Row only = purchase("10.12.2026", 4);
    only.gross = "abc";
    TableReading none = ReadTable(table('Z', {only}), 'Z', "");
    // When no row is left, the outcome is RowsRefused and not Rows.
    EXPECT_EQ(none.outcome, TableOutcome::RowsRefused);
    EXPECT_TRUE(none.NewRows.empty());
    EXPECT_EQ(none.refusedRows,
              std::vector<std::string>{
                  pl("Odrzucony wiersz 1, faktura FV/4: kwota brutto \"abc\" nie jest liczbą.")});
}

// The record holds 10 characters of the identifier: a longer one is stored
// as far as it fits and named with what the hint list shows of it.
TEST(ReadTable, IdentifiersLongerThanTheRecordAreNamed) {
    struct Case {
        std::string id, partyId;
        int country;
        std::string shown; // empty: nothing to say
    } cases[] = {
        {"FR40303265045", "4030326504", 9, "FR4030326504"},
        {"SE556012579001", "5560125790", 27, "SE5560125790"},
        {"NL123456789B01", "123456789B", 20, "NL123456789B"},
        {"12345678901", "1234567890", 0, "1234567890"},
        {"DE123456789", "123456789", 10, ""},
        {"ATU12345678", "U12345678", 1, ""},
        {"5261040828", "5261040828", 0, ""},
    };
    for (const Case& c : cases) {
        Row r = purchase("10.12.2026", 1);
        r.id = c.id;
        TableReading t = ReadTable(table('Z', {r}), 'Z', "");
        ASSERT_EQ(t.NewRows.size(), 1u) << c.id;
        EXPECT_EQ(t.NewRows[0].partyId.str(), c.partyId) << c.id;
        EXPECT_EQ(t.NewRows[0].country, c.country) << c.id;
        EXPECT_EQ(t.NewRows[0].partyName.str(), r.name) << c.id;
        std::vector<std::string> notes;
        if (!c.shown.empty())
            notes.push_back(pl("Wiersz 1, faktura FV/1: identyfikator \"") + c.id +
                            pl("\" skrócony do \"") + c.shown + "\".");
        EXPECT_EQ(t.notes, notes) << c.id;
    }
}

// Two letters that are no EU prefix are not kept in the register, which
// holds a country only by its EU prefix: the history says what was stored.
TEST(ReadTable, AnIdentifierStoredWithoutItsPrefixIsNamed) {
    struct Case {
        std::string id, partyId;
        int country;
        std::string note; // empty: stored as shown
    } cases[] = {
        {"GB123456789", "123456789", 0,
         "identyfikator \"GB123456789\" zapisany jako \"123456789\", bez kraju: \"GB\" nie "
         "jest prefiksem kraju UE."},
        {"UA1234567890", "1234567890", 0,
         "identyfikator \"UA1234567890\" zapisany jako \"1234567890\", bez kraju: \"UA\" nie "
         "jest prefiksem kraju UE."},
        {"NO123456789MVA", "123456789M", 0,
         "identyfikator \"NO123456789MVA\" zapisany jako \"123456789M\", bez kraju: \"NO\" nie "
         "jest prefiksem kraju UE."},
        {"CZ27082440", "27082440", 5, ""},
        {"XI123456789", "123456789", 28, ""},
        {"5261040828", "5261040828", 0, ""},
    };
    for (const Case& c : cases) {
        for (bool withName : {true, false}) { // a buyer may have no name
            Row r = sale("10.12.2026", 1, c.id);
            if (!withName) r.name.clear();
            TableReading t = ReadTable(table('S', {r, sale("09.12.2026", 2)}), 'S', "3330007771");
            ASSERT_EQ(t.NewRows.size(), 2u) << c.id << " " << t.refusal;
            EXPECT_EQ(t.NewRows[1].partyId.str(), c.partyId) << c.id;
            EXPECT_EQ(t.NewRows[1].country, c.country) << c.id;
            std::vector<std::string> notes;
            if (!c.note.empty()) notes.push_back(pl("Wiersz 1, faktura FV/1: ") + pl(c.note));
            EXPECT_EQ(t.notes, notes) << c.id;
        }
    }
}

// The register holds 20 characters of an invoice number.
TEST(ReadTable, AnInvoiceNumberLongerThanTheRecordIsNamed) {
    Row r = purchase("10.12.2026", 1);
    r.invoiceNo = "FV/2026/12/000123/KOREKTA";
    TableReading t = ReadTable(table('Z', {r, purchase("09.12.2026", 2)}), 'Z', "");
    ASSERT_EQ(t.NewRows.size(), 2u);
    // Kept to the first 20 characters, with a note naming the row but no invoice number.
    EXPECT_EQ(t.NewRows[1].invoiceNo.str(), "FV/2026/12/000123/KO");
    EXPECT_EQ(t.notes, std::vector<std::string>{pl("Wiersz 1: numer faktury "
                                                   "\"FV/2026/12/000123/KOREKTA\" skrócony do "
                                                   "\"FV/2026/12/000123/KO\".")});
    r.invoiceNo = "FV/2026/12/000123/KO"; // 20: whole
    EXPECT_TRUE(ReadTable(table('Z', {r}), 'Z', "").notes.empty());
}

// A seller outside the EU whose identifier begins with two letters that are
// no EU prefix and goes on with no digit: read as its identifier (country 0)
// wherever every later cell of the row then stays in its place.
TEST(ReadTable, AForeignIdentifierIsReadWhereTheRowStaysInPlace) {
    struct Case {
        std::string id, partyId;
    } cases[] = {{"CHE-105.805.080 MWST", "CHE-105.80"},
                 {"CHE105805080", "CHE1058050"},
                 {"GBGD001", "GBGD001"}};
    // CHE-105.805.080 MWST keeps its first ten characters, CHE-105.80, and being longer than ten
    // adds one note; GBGD001 fits and adds none. Both kinds of table read the same.
    for (const Case& c : cases) {
        for (char kind : {'Z', 'S'}) {
            Row foreign = kind == 'Z' ? purchase("10.12.2026", 2) : sale("10.12.2026", 2);
            foreign.id = c.id;
            const Row next = kind == 'Z' ? purchase("09.12.2026", 3) : sale("09.12.2026", 3);
            TableReading t = ReadTable(table(kind, {foreign, next}), kind, "3330007771");
            ASSERT_EQ(t.outcome, TableOutcome::Rows) << c.id << " " << t.refusal;
            ASSERT_EQ(t.NewRows.size(), 2u) << c.id;
            const TInvoice& r = t.NewRows[1];
            EXPECT_EQ(r.partyId.str(), c.partyId) << c.id;
            EXPECT_EQ(r.country, 0) << c.id;
            EXPECT_EQ(r.partyName.str(), foreign.name) << c.id;
            EXPECT_EQ(r.ksefNo.str(), foreign.ksefNo) << c.id;
            EXPECT_EQ(r.invoiceNo.str(), foreign.invoiceNo) << c.id;
            EXPECT_EQ(r.ksefDate.str(), foreign.ksefDate) << c.id;
            EXPECT_EQ(r.gross.str(), "123,00") << c.id;
            EXPECT_EQ(r.sendMode.str(), "Online") << c.id;
            EXPECT_EQ(t.NewRows[0].ksefNo.str(), next.ksefNo) << c.id;
            EXPECT_EQ(t.notes.size(), c.id.size() > 10 ? 1u : 0u) << c.id;
        }
    }
    // Its KSeF number is what shows the row in place; a number of another
    // shape does as well when the row then ends where its line ends.
    Row odd = purchase("10.12.2026", 2);
    odd.id = "CHE-105.805.080 MWST";
    odd.ksefNo = "NUMER-2";
    // NUMER-2 is no well-formed KSeF number, yet the row ends exactly where its line ends, which
    // is enough to take the first cell as the identifier.
    TableReading t = ReadTable(table('Z', {odd, purchase("09.12.2026", 3)}), 'Z', "");
    ASSERT_EQ(t.NewRows.size(), 2u) << t.refusal;
    EXPECT_EQ(t.NewRows[1].partyId.str(), "CHE-105.80");
    EXPECT_EQ(t.NewRows[1].ksefNo.str(), "NUMER-2");
}

// A row the rules cannot read is refused with the table, naming the row and
// the cell that could not be read.
TEST(ReadTable, AnUnreadableRowIsNamedWithItsCell) {
    // A foreign identifier, and a row that cannot be read in place whichever
    // way its first cell is taken: one cell too many.
    Row swiss = purchase("10.12.2026", 2);
    swiss.id = "CHE-105.805.080 MWST";
    swiss.ksefNo = "NUMER-2";
    // The tab adds one cell after the mode, so neither reading of the first cell fits, and the
    // whole table is refused naming the identifier.
    swiss.mode = "Online\tnadmiar";
    TableReading t = ReadTable(table('Z', {purchase("11.12.2026", 1), swiss}), 'Z', "");
    EXPECT_EQ(t.outcome, TableOutcome::OutOfLimits);
    EXPECT_TRUE(t.NewRows.empty());
    EXPECT_EQ(
        t.refusal,
        pl("Wiersz 2: nieczytelny identyfikator \"CHE-105.805.080 MWST\", tabela pominięta."));

    Row badDate = purchase("10.12.2026", 2);
    // Month 19 makes the date of recording in KSeF invalid; the table is refused at row 2 although
    // row 1 was fine.
    badDate.ksefDate = "10.19.2026";
    t = ReadTable(table('Z', {purchase("11.12.2026", 1), badDate}), 'Z', "");
    EXPECT_EQ(t.outcome, TableOutcome::OutOfLimits);
    EXPECT_EQ(
        t.refusal,
        pl("Wiersz 2, faktura FV/2: zła data zapisu w KSeF \"10.19.2026\", tabela pominięta."));
}

// An unknown heading reads no cell: the cells shift, and the table is
// refused naming that heading.
TEST(ReadTable, UnknownColumnsReadNoCell) {
    Row r = purchase("10.12.2026", 1);
    std::string head = test::header('Z');
    // The renamed Nr KSeF heading is unknown and reads no cell, so the cells shift and the invoice
    // number lands in the issue-date column, as the refusal shows; unknownColumn hears of each
    // unknown heading.
    head.replace(head.find("Nr KSeF"), 7, "Numer KSeF");
    std::vector<std::string> seen;
    TableEvents events;
    events.unknownColumn = [&](const std::string& name) { seen.push_back(name); };
    TableReading t = ReadTable(table('Z', {r}, head), 'Z', "", events);
    ASSERT_FALSE(seen.empty());
    for (const std::string& name : seen)
        EXPECT_EQ(name, "Numer ");
    EXPECT_EQ(t.outcome, TableOutcome::OutOfLimits);
    EXPECT_TRUE(t.NewRows.empty());
    EXPECT_EQ(t.refusal, pl("Nieznana kolumna \"Numer KSeF\"; wiersz 1: zła data wystawienia "
                            "\"FV/1\", tabela pominięta."));
}

// A row whose cells do not line up with the header (a tab inside a cell, a
// cell missing, an extra column) is refused with the table, naming the row
// and the cell where the row stops making sense, not a later row.
TEST(ReadTable, ARowOutOfLineIsNamedWhereItGoesWrong) {
    const auto rows = [](char kind) {
        return kind == 'Z' ? std::vector<Row>{purchase("11.12.2026", 1), purchase("10.12.2026", 2),
                                              purchase("09.12.2026", 3)}
                           : std::vector<Row>{sale("11.12.2026", 1), sale("10.12.2026", 2),
                                              sale("09.12.2026", 3)};
    };
    // Each case expects the first cell that cannot be what its column wants. A tab in a name
    // pushes the text after it into the KSeF number column, and a missing receipt date brings the
    // net amount 100,00 there. An extra Waluta heading is named along with the first row it
    // breaks.
    struct Case {
        std::string what;
        char kind;
        std::function<void(std::vector<Row>&, std::string& head)> change;
        std::string refusal;
    } cases[] = {
        {"a tab in a name", 'Z', [](auto& r, auto&) { r[0].name = "Firma\tSp. z o.o."; },
         "Wiersz 1: nieczytelny numer KSeF \"Sp. z o.o.\""},
        {"a tab in a name of a sale", 'S', [](auto& r, auto&) { r[1].name = "Firma\tSp. z o.o."; },
         "Wiersz 2: nieczytelny numer KSeF \"Sp. z o.o.\""},
        {"a tab in an invoice number", 'Z', [](auto& r, auto&) { r[0].invoiceNo = "FV\t1"; },
         "Wiersz 1: zła data wystawienia \"1\""},
        {"a tab in the mode", 'Z', [](auto& r, auto&) { r[1].mode = "On\tline"; },
         "Wiersz 2: nadmiarowa komórka \"line\""},
        {"no date of receipt", 'Z', [](auto& r, auto&) { r[0].received.clear(); },
         "Wiersz 1: zła data otrzymania \"100,00\""},
        {"no mode", 'Z', [](auto& r, auto&) { r[1].mode.clear(); },
         "Wiersz 2: brak komórki w kolumnie \"Tryb wysyłki\""},
        {"a currency column", 'Z',
         [](auto& r, auto& head) {
             head += "\tWaluta";
             for (Row& row : r)
                 row.mode += "\tPLN";
         },
         "Nieznana kolumna \"Waluta\"; wiersz 1: nadmiarowa komórka \"PLN\""},
        {"a currency column in the middle", 'S',
         [](auto& r, auto& head) {
             head.replace(head.find("Netto"), 0, "Waluta\t");
             for (Row& row : r)
                 row.ksefDate += "\tPLN";
         },
         "Nieznana kolumna \"Waluta\"; wiersz 1: zła kwota netto \"PLN\""},
    };
    for (const Case& c : cases) {
        std::vector<Row> r = rows(c.kind);
        std::string head = test::header(c.kind);
        c.change(r, head);
        // Names and modes go through pl, like the expected refusal, so both sides are in the same
        // encoding.
        for (Row& row : r)
            for (std::string* cell : {&row.name, &row.mode})
                *cell = pl(*cell);
        TableReading t = ReadTable(table(c.kind, r, head), c.kind, "3330007771");
        EXPECT_EQ(t.outcome, TableOutcome::OutOfLimits) << c.what;
        EXPECT_TRUE(t.NewRows.empty()) << c.what;
        EXPECT_EQ(t.refusal, pl(c.refusal + ", tabela pominięta.")) << c.what;
    }
}

// Sixty rows are read but only the 51 nearest the top are kept; reversed, NewRows runs from row 50
// down to row 0.
TEST(ReadTable, FiftyOneRowsAreKept) {
    std::vector<Row> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back(purchase("10.12.2026", i));
    TableReading t = ReadTable(table('Z', rows), 'Z', "");
    EXPECT_EQ(t.NewRows.size(), 51u);
    EXPECT_EQ(t.rowsRead, 60u);
    EXPECT_EQ(t.NewRows.front().ksefNo.str(), rows[50].ksefNo);
    EXPECT_EQ(t.NewRows.back().ksefNo.str(), rows[0].ksefNo);
}

TEST(ReadTable, RefusesTablesOutsideTheLimits) {
    // The Z header with ten more columns makes 21, one over the limit; with nine added, the 20
    // columns below still read.
    std::string wide = test::header('Z');
    for (int i = 0; i < 10; ++i)
        wide += "\tX" + std::to_string(i);
    Row longCell = purchase("10.12.2026", 1);
    longCell.name = std::string(300, 'n');
    Row badMonth = purchase("10.12.2026", 2);
    badMonth.ksefDate = "10.1x.2026";
    Row month13 = purchase("10.12.2026", 3);
    month13.ksefDate = "10.13.2026";
    Row noDate = purchase("10.12.2026", 4);
    noDate.ksefDate = "brak";
    struct Case {
        std::string name, text;
    } cases[] = {
        {"21 columns", table('Z', {purchase("10.12.2026", 1)}, wide)},
        {"long header", table('Z', {}, test::header('Z') + "\t" + std::string(200, 'h'))},
        {"long cell", table('Z', {purchase("10.12.2026", 0), longCell})},
        {"month not digits", table('Z', {badMonth})},
        {"month 13", table('Z', {purchase("10.12.2026", 0), month13})},
        {"no date in the cell", table('Z', {noDate})},
    };
    // Each case breaks one limit. Every one gives OutOfLimits, no rows and a non-empty refusal,
    // even where earlier rows were fine.
    for (const Case& c : cases) {
        TableReading t = ReadTable(c.text, 'Z', "");
        EXPECT_EQ(t.outcome, TableOutcome::OutOfLimits) << c.name << " " << t.refusal;
        EXPECT_TRUE(t.NewRows.empty()) << c.name;
        EXPECT_FALSE(t.refusal.empty()) << c.name;
    }
    // Twenty columns are within the limit.
    std::string twenty = test::header('Z');
    for (int i = 0; i < 9; ++i)
        twenty += "\tX" + std::to_string(i);
    EXPECT_EQ(ReadTable(table('Z', {purchase("10.12.2026", 1)}, twenty), 'Z', "").outcome,
              TableOutcome::Rows);
}

// A sales table with a row not of the given NIP is Foreign, and with no NIP every sales table is.
// A header with no rows, or with only check_box and build cells after it, gives NoRows.
TEST(ReadTable, ForeignSalesAndEmptyTables) {
    TableReading foreign = ReadTable(
        table('S', {sale("10.12.2026", 1), sale("09.12.2026", 2, "1182225930", "9999999999")}), 'S',
        "3330007771");
    EXPECT_EQ(foreign.outcome, TableOutcome::Foreign);
    EXPECT_EQ(ReadTable(table('S', {sale("10.12.2026", 1)}), 'S', "").outcome,
              TableOutcome::Foreign)
        << "without a NIP no sales are ours";
    EXPECT_EQ(ReadTable(table('Z', {}), 'Z', "").outcome, TableOutcome::NoRows);
    EXPECT_EQ(ReadTable(table('Z', {}) + "check_box\t\tbuild\r\n", 'Z', "").outcome,
              TableOutcome::NoRows);
}

} // namespace
} // namespace ksef
