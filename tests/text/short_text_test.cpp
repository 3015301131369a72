#include "text/short_text.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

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

} // namespace
} // namespace ksef
