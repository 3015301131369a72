#include "text/short_text.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "text/cp1250.h"

namespace ksef {
namespace {

TEST(NumberText, WritesPlainDecimal) {
    EXPECT_EQ(NumberText(-7), "-7");
    EXPECT_EQ(NumberText(1000000), "1000000");
    EXPECT_EQ(NumberText(0), "0");
}

TEST(TextToNumber, ReadsOnlyWholeNumbers) {
    struct Case {
        const char* text;
        int64_t value;
    } cases[] = {{"12a", 0},
                 {"", 0},
                 {"7", 7},
                 {"  42", 42},
                 {"-13", -13},
                 {"+5", 5},
                 {"4 ", 0},
                 {"-", 0},
                 {" ", 0},
                 {"3.0", 0},
                 {"99999999999999999999", 0},
                 {"0007", 7}};
    for (const Case& c : cases)
        EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(TextToNumber(std::string(250, ' ') + "5"), 0)
        << "only the first 250 characters count";
}

struct AmountText {
    const char* text;
    double value;
};
const AmountText kAmountTexts[] = {
    {"9,35", 9.35},  {"  11,50", 11.5}, {"-100,00", -100.0}, {"100", 100.0}, {"1 250,00", 0},
    {"12,5 PLN", 0}, {"", 0},           {"abc", 0},          {"1,2,3", 0},   {"0,5", 0.5},
    {",5", 0.5},     {"9.35", 9.35},    {"+7,25", 7.25},     {"1,5e2", 150}, {"1e400", 0},
    {"1e-320", 0}};

struct AmountValue {
    double value;
    const char* text;
};
const AmountValue kAmountValues[] = {
    {11.5, "11,50"},        {-3, "-3,00"}, {0.125, "0,12"},  {0.375, "0,38"},
    {9.35 + 2.15, "11,50"}, {0, "0,00"},   {-0.001, "0,00"}, {1234567.891, "1234567,89"}};

void expectAmountsRead() {
    for (const AmountText& c : kAmountTexts)
        EXPECT_DOUBLE_EQ(ParseAmount(c.text), c.value) << c.text;
}

void expectAmountsWritten() {
    for (const AmountValue& c : kAmountValues)
        EXPECT_EQ(FormatAmount(c.value), c.text) << c.value;
}

TEST(ParseAmount, ReadsDecimalCommaStrictly) {
    expectAmountsRead();
}

// Plain amounts, read without the general reading, are the double nearest to
// the amount, bit for bit as the general reading gives it.
TEST(ParseAmount, PlainAmountsAreTheNearestDouble) {
    const auto general = [](std::string text) {
        std::replace(text.begin(), text.end(), ',', '.');
        if (text[0] == '+') text.erase(0, 1); // from_chars takes no plus sign
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    const auto bits = [](double value) {
        uint64_t b;
        std::memcpy(&b, &value, sizeof b);
        return b;
    };
    std::vector<std::string> texts = {"999999999999999",
                                      "99999999999999,9",
                                      "0,000000000000001",
                                      "123456789012345,6",
                                      "-0,00",
                                      "12,",
                                      "+0,10",
                                      "-1234567,89",
                                      "0000001,10",
                                      "1,7976931348623",
                                      "9007199254740993,5",
                                      "0,1"};
    for (int64_t cents = -300000; cents <= 300000; cents += 7) {
        const int64_t whole = (cents < 0 ? -cents : cents);
        texts.push_back((cents < 0 ? "-" : "") + std::to_string(whole / 100) + "," +
                        zeroPadded(whole % 100, 2));
    }
    for (const std::string& text : texts)
        EXPECT_EQ(bits(ParseAmount(text)), bits(general(text))) << text;
}

TEST(FormatAmount, TwoDecimalsHalvesToEven) {
    expectAmountsWritten();
}

TEST(ZeroPadded, PadsLikePrintf) {
    struct Case {
        int64_t value;
        size_t width;
        const char* text;
    } cases[] = {{7, 2, "07"},      {0, 2, "00"},  {12, 2, "12"},   {123, 2, "123"},
                 {2026, 4, "2026"}, {-5, 2, "-5"}, {-5, 4, "-005"}, {7, 0, "7"}};
    for (const Case& c : cases)
        EXPECT_EQ(zeroPadded(c.value, c.width), c.text) << c.value << " in " << c.width;
}

// A Polish desktop gives the C library a decimal comma (Qt takes on the
// user's locale at start); no number of the program may follow it.
class PolishLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_ = current ? current : "C";
        for (const char* name : {"pl_PL.UTF-8", "pl_PL.utf8", "Polish_Poland.1250"})
            if (std::setlocale(LC_ALL, name)) break;
        if (std::string(std::localeconv()->decimal_point) != ",")
            GTEST_SKIP() << "no Polish locale installed (tools/setup.sh generates pl_PL.UTF-8)";
    }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

  private:
    std::string saved_;
};

TEST_F(PolishLocale, AmountsAndNumbersIgnoreIt) {
    expectAmountsRead();
    expectAmountsWritten();
    EXPECT_EQ(NumberText(-1234567), "-1234567");
    EXPECT_EQ(TextToNumber("  -1234567"), -1234567);
    EXPECT_EQ(zeroPadded(7, 2), "07");
}

TEST(Cp1250, RoundTripsPolishLetters) {
    const std::string utf8 = "Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ";
    const std::string cp = toCp1250(utf8);
    EXPECT_EQ(cp.size(), 27u);
    EXPECT_EQ(uint8_t(cp[2]), 0xBF); // ż
    EXPECT_EQ(fromCp1250(cp), utf8);
}

TEST(Cp1250, UnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(toCp1250("a€b"), "a\x80"
                               "b");
    EXPECT_EQ(toCp1250("a\xE2\x82"), "a?") << "a cut sequence";
    EXPECT_EQ(toCp1250("x日本y"), "x??y");
    EXPECT_EQ(toCp1250("\xFF\xFEok"), "??ok") << "bytes that are no UTF-8";
    EXPECT_EQ(toCp1250("àé"), "?\xE9") << "no look-alike for à, which CP1250 lacks";
    for (char undefined : {'\x81', '\x83', '\x88', '\x90', '\x98'})
        EXPECT_EQ(fromCp1250(std::string("a") + undefined + "z"), "a?z")
            << "byte " << int(uint8_t(undefined)) << ", which CP1250 leaves undefined";
}

// Some sources hand over text decomposed (NFD): a letter, then its accent.
// Where CP1250 holds the composed letter it is stored as that letter; only an
// accent CP1250 truly lacks becomes '?'.
TEST(Cp1250, DecomposedLettersAreComposed) {
    struct Case {
        const char* utf8;
        const char* composed;
    } cases[] = {
        {"Ro\u0301z\u0307nych", "Różnych"},
        {"Z\u0307o\u0301\u0142c\u0301 ge\u0328s\u0301la\u0328 jaz\u0301n\u0301", "Żółć gęślą jaźń"},
        {"A\u0328C\u0301E\u0328N\u0301O\u0301S\u0301Z\u0301Z\u0307", "ĄĆĘŃÓŚŹŻ"},
        {"C\u030Ceske\u0301 Bude\u030Cjovice", "České Budějovice"},
        {"Mu\u0308ller, Tu\u030Arna, Szo\u030Bke, Bras\u0327ov, Ba\u0306ile",
         "Müller, Tůrna, "
         "Szőke, Braşov, Băile"},
        {"o\u0341", "ó"}, // the acute tone mark is the acute accent
        {"Różnych", "Różnych"},
        {"a\u0300b", "a?b"},     // à: CP1250 lacks it, the letter stays
        {"\u0301o", "?o"},       // an accent before any letter
        {"o\u0301\u0301", "ó?"}, // a second accent on a composed letter
        {"\u00F3\u0328", "ó?"},  // nothing composes with ó and an ogonek
        {"x\xCC", "x?"},         // a cut sequence after a letter
    };
    for (const Case& c : cases)
        EXPECT_EQ(toCp1250(c.utf8), toCp1250(c.composed)) << c.utf8;
    EXPECT_EQ(fromCp1250(toCp1250("Ro\u0301z\u0307nych")), "Różnych");
}

// Pages and browsers of other locales group digits with other spaces than
// the no-break space; CP1250 holds only that one and the plain space.
TEST(Cp1250, EveryUnicodeSpaceBecomesASpaceCp1250Holds) {
    struct Case {
        const char* utf8;
        const char* cp1250;
    } cases[] = {
        {"1\u202F234\u202F567,89", "1\xA0"
                                   "234\xA0"
                                   "567,89"}, // narrow no-break space
        {"1\u2007234", "1\xA0"
                       "234"}, // figure space
        {"1\u00A0234", "1\xA0"
                       "234"},
        {"1\u2009234", "1 234"}, // thin space
        {"a\u1680b\u2000c\u2001d\u2002e\u2003f\u2004g\u2005h\u2006i\u2008j\u200Ak\u205Fl\u3000m",
         "a b c d e f g h i j k l m"},
        {"a\u200Bb", "a?b"}, // a zero-width space is no space
        {"a\u3000b", "a b"}, // the ideographic space alone
        {"\u3000", " "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toCp1250(c.utf8), c.cp1250) << c.utf8;
}

// One character CP1250 lacks is one '?', on Windows as on Linux, also where
// it lies outside the BMP (two UTF-16 units on Windows): the same table gives
// the same register bytes on both.
TEST(Cp1250, ACharacterCp1250LacksIsOneQuestionMark) {
    struct Case {
        const char* utf8;
        const char* cp1250;
    } cases[] = {
        {"\U0001F600", "?"}, // 😀
        {"\U00020BB7", "?"}, // 𠮷, a CJK ideograph
        {"Kwiaciarnia \U0001F600 \U00020BB7", "Kwiaciarnia ? ?"},
        {"\U0001F600\U0001F600", "??"},
        {"\U0001F1F5\U0001F1F1", "??"},          // a flag: two characters
        {"\u00F3\U0001F600\u0142", "\xF3?\xB3"}, // ó😀ł
        {"\u4E2D", "?"},                         // in the BMP
        {"\U0010FFFF", "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toCp1250(c.utf8), c.cp1250) << c.utf8;
}

} // namespace
} // namespace ksef
