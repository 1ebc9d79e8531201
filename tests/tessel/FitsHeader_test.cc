// Tests of FitsHeader: values as text and as numbers, replacement and missing keys.
#include <cmath>
#include <gtest/gtest.h>
#include "tessel/FitsHeader.h"

// Each case gives a card value text, the code getDoubleValue should return (0 for a number, 2 for
// a value that is present but not a number) and the number expected. The cases show that quoted
// numbers and surrounding spaces are accepted and that a D exponent counts like E ("1.5D3" gives
// 1500). A logical T, an empty value, trailing letters, nan, inf and hexadecimal text are all
// refused.
TEST(FitsHeader, NumbersFromValueTexts)
{
    struct Case { const char* value; int rc; double want; };
    const Case cases[] = {
        {"1234.5", 0, 1234.5},   {"-32", 0, -32.0},      {" -32", 0, -32.0},
        {"'12.5'", 0, 12.5},     {"'  7 '", 0, 7.0},     {"1.5D3", 0, 1500.0},
        {"2E-1", 0, 0.2},        {"'abc'", 2, 0.0},      {"T", 2, 0.0},
        {"", 2, 0.0},            {"''", 2, 0.0},         {"12abc", 2, 0.0},
        {"nan", 2, 0.0},         {"inf", 2, 0.0},        {"0x10", 2, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FitsHeader h;
        h.addCard("FOCUS", c.value, "");
        // -99 is a sentinel: on a refusal the out parameter must keep it.
        double v = -99.0;
        EXPECT_EQ(h.getDoubleValue("FOCUS", &v), c.rc);
        if (c.rc == 0) {
            EXPECT_DOUBLE_EQ(v, c.want);
            EXPECT_DOUBLE_EQ(h.getDoubleValue("FOCUS"), c.want);
        } else {
            EXPECT_EQ(v, -99.0);   // untouched
            // The one-argument form has no return code, so a refusal shows up as NaN.
            EXPECT_TRUE(std::isnan(h.getDoubleValue("FOCUS")));
        }
    }
}

TEST(FitsHeader, MissingKeysAndCaseOfKeywords)
{
    FitsHeader h;
    h.addCard("SIMPLE", "T", "");
    h.addCard("Focus", "10", "");
    double v = 5.0;
    // The card was added as "Focus" but is found as "FOCUS", so keyword lookup ignores case. A
    // missing keyword, or a null one, gives code 1, not the 2 of a value that is not a number.
    EXPECT_EQ(h.getDoubleValue("FOCUS", &v), 0);
    EXPECT_EQ(v, 10.0);
    EXPECT_EQ(h.getDoubleValue("EXPTIME", &v), 1);
    EXPECT_EQ(h.getValue("EXPTIME"), nullptr);
    EXPECT_EQ(h.getDoubleValue(nullptr, &v), 1);
}

TEST(FitsHeader, SetValueReplacesTheFirstCardOrAppends)
{
    FitsHeader h;
    h.addCard("BITPIX", "16", "bits");
    h.addCard("HISTORY", "", "one");
    h.addCard("HISTORY", "", "two");
    // The lowercase key still replaces the first BITPIX card in place, and that card keeps its
    // comment "bits". A key not yet present is appended after both HISTORY cards, which makes 4
    // cards.
    EXPECT_EQ(h.setValue("bitpix", " -32"), 0);
    EXPECT_STREQ(h.getValue("BITPIX"), " -32");
    EXPECT_EQ(h.getCards()[0].comment, "bits");
    EXPECT_EQ(h.setValue("FOCUS", "3.5"), 0);
    ASSERT_EQ(h.getCards().size(), 4u);
    EXPECT_EQ(h.getCards()[3].key, "FOCUS");
    // An empty or null key is refused with 1, and no card is added.
    EXPECT_EQ(h.setValue("", "1"), 1);
    EXPECT_EQ(h.setValue(nullptr, "1"), 1);
    EXPECT_EQ(h.getCards().size(), 4u);
}
