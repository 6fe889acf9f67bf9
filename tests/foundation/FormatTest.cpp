/*
 * Checks the text NSString::stringWithFormat() produces, both for the tuner's own formats and for
 * single conversions. Two tables hold a formatting call beside its expected UTF-8 text, and
 * parameterized tests run the call and compare. The tuner's table runs under a comma locale and
 * again without one, because the decimal point must not follow the locale. Two separate tests
 * cover the caller's locale, which must be unchanged afterwards, and output of more than a
 * thousand characters.
 */
#include "foundation/String.h"
#include "NamedCase.h"

#include "TestSupport.h"

#include <cwchar>
#include <functional>

namespace {

struct FormatCase : lumo::test::NamedCase {
    // Stored as a function so that the formatting happens inside the test, after it has set its
    // locale. A ready-made string would be formatted while the table is initialised and would
    // prove nothing about the locale.
    std::function<Ref<NSString>()> format;
    const char* expected;
};

// GoogleTest does not accept spaces in a parameterized test's name, so "signed value zero" becomes
// signed_value_zero. Names must still differ after this, since duplicates within a suite are
// refused.
std::string caseName(const ::testing::TestParamInfo<FormatCase>& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

// A null result becomes "<null>", so it fails the comparison instead of crashing the run.
std::string text(const Ref<NSString>& s) { return s ? s->UTF8String() : "<null>"; }

// The texts the tuner shows, with the formats it uses.
const FormatCase kTunerTexts[] = {
    {"frequency", [] { return NSString::stringWithFormat("%.1fHz", 440.0); }, "440.0Hz"},
    {"frequency rounds", [] { return NSString::stringWithFormat("%.1fHz", 452.89297); }, "452.9Hz"},
    {"frequency small", [] { return NSString::stringWithFormat("%.1fHz", static_cast<double>(27.5f)); }, "27.5Hz"},
    {"difference zero", [] { return NSString::stringWithFormat("%C%.1fHz", 0x00B1, 0.0); }, "\xC2\xB1" "0.0Hz"},
    {"difference plus", [] { return NSString::stringWithFormat("%C%.1fHz", '+', 114.0); }, "+114.0Hz"},
    {"difference minus", [] { return NSString::stringWithFormat("%C%.1fHz", '-', 13.3); }, "-13.3Hz"},
    {"signed value zero", [] { return NSString::stringWithFormat("%C%d", 0x00B1, 0); }, "\xC2\xB1" "0"},
    {"signed value", [] { return NSString::stringWithFormat("%C%d", '-', 11); }, "-11"},
    {"tonic item", [] { return NSString::stringWithFormat("%s (%.1fHz)", "C#/Db", 277.18263); }, "C#/Db (277.2Hz)"},
    {"transposition up", [] { return NSString::stringWithFormat("C = %@ (%+d)", NSSTR("D"), 2); }, "C = D (+2)"},
    {"transposition down", [] { return NSString::stringWithFormat("C = %@ (%+d)", NSSTR("A"), -3); }, "C = A (-3)"},
    {"cents tool tip",
     [] {
         // Twelve values for twelve conversions, each rounded to three places: 7.8199964 becomes
         // 7.820, and 0.0 keeps its zeros as 0.000.
         return NSString::stringWithFormat(
             "cents = (%.3f, %.3f, %.3f, %.3f, %.3f, %.3f, %.3f, %.3f, %.3f, %.3f, %.3f, %.3f)", -5.8650026,
             7.8199964, -1.9550013, -11.7300039, 1.9550009, -7.8200034, 5.8650036, -3.9100017, 9.7750029, 0.0,
             -9.7750046, 3.9099986);
     },
     "cents = (-5.865, 7.820, -1.955, -11.730, 1.955, -7.820, 5.865, -3.910, 9.775, 0.000, -9.775, 3.910)"},
};

class TunerTextFormat : public ::testing::TestWithParam<FormatCase> {};

// In such a locale the C library's printf family would write 440,0Hz, while the tuner's text must
// stay 440.0Hz.
TEST_P(TunerTextFormat, UsesThePointUnderACommaLocale) {
    REQUIRE_COMMA_LOCALE(locale);
    EXPECT_EQ(text(GetParam().format()), GetParam().expected);
}

TEST_P(TunerTextFormat, UsesThePointUnderTheCLocale) { EXPECT_EQ(text(GetParam().format()), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Formats, TunerTextFormat, ::testing::ValuesIn(kTunerTexts),
                         caseName);

const FormatCase kConversions[] = {
    {"exponent", [] { return NSString::stringWithFormat("%e", 1234.5); }, "1.234500e+03"},
    {"general", [] { return NSString::stringWithFormat("%g|%g", 0.5, 1e-7); }, "0.5|1e-07"},
    {"width and flags", [] { return NSString::stringWithFormat("[%6.2f|%-5d|%05d|% d]", 3.14159, 42, 42, 7); },
     "[  3.14|42   |00042| 7]"},
    {"star width", [] { return NSString::stringWithFormat("[%*d|%-*d|%.*f]", 4, 1, 3, 2, 1, 2.25); },
     "[   1|2  |2.2]"},
    {"lengths", [] { return NSString::stringWithFormat("%ld %lld %lu %zu %hd", -1L, -9000000000LL, 5UL, size_t(7),
                                                       static_cast<int>(70000)); },
     "-1 -9000000000 5 7 4464"},
    {"hex", [] { return NSString::stringWithFormat("%x %X %#x %o", 255u, 255u, 16u, 8u); }, "ff FF 0x10 10"},
    {"char", [] { return NSString::stringWithFormat("%c%c", 'o', 'k'); }, "ok"},
    {"wide char and string", [] { return NSString::stringWithFormat("%lc|%ls", static_cast<wint_t>(0x266D), L"A\u00e9"); },
     "\xE2\x99\xAD|A\xC3\xA9"},
    {"percent", [] { return NSString::stringWithFormat("100%%"); }, "100%"},
    {"unichar sharp", [] { return NSString::stringWithFormat("F%C4", 0x266F); }, "F\xE2\x99\xAF" "4"},
    {"unichar lone surrogate", [] { return NSString::stringWithFormat("%C", 0xD800); }, "\xEF\xBF\xBD"},
    {"object nil", [] { return NSString::stringWithFormat("%@", static_cast<NSObject*>(nullptr)); }, "(null)"},
    {"string nil", [] { return NSString::stringWithFormat("%s", static_cast<const char*>(nullptr)); }, "(null)"},
    {"object description", [] { return NSString::stringWithFormat("<%@>", NSString::stringWithUTF8String("x y").get()); },
     "<x y>"},
    {"string width counts characters", [] { return NSString::stringWithFormat("[%4s]", "\xC3\xA9"); },
     "[   \xC3\xA9]"},
    {"string precision keeps characters whole", [] { return NSString::stringWithFormat("[%.1s]", "\xC3\xA9x"); },
     "[]"},
    {"unknown conversion shown", [] { return NSString::stringWithFormat("a%yb"); }, "a%yb"},
    {"dangling percent", [] { return NSString::stringWithFormat("a%"); }, "a%"},
    {"n writes nothing", [] { int n = 0; return NSString::stringWithFormat("ab%n", &n); }, "ab"},
};

class Conversion : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Conversion, WritesTheExpectedText) {
    REQUIRE_COMMA_LOCALE(locale);
    EXPECT_EQ(text(GetParam().format()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, Conversion, ::testing::ValuesIn(kConversions),
                         caseName);

TEST(Format, LeavesTheThreadLocaleAsItWas) {
    REQUIRE_COMMA_LOCALE(locale);
    // The result is dropped on purpose: only what the call does to the thread's locale matters
    // here.
    NSString::stringWithFormat("%.1f", 1.5);
    char buf[16];
    // Plain snprintf() follows the current locale, so it shows whether the comma is still in force
    // after the call above.
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1,5");
}

TEST(Format, LongOutputIsNotCut) {
    const std::string big(1000, 'x');
    // %300.1f pads 1.0 to 300 columns, so with the 1000 letters and the bar the total is 1301. A
    // fixed buffer shorter than that would cut the text.
    EXPECT_EQ(text(NSString::stringWithFormat("%s|%300.1f", big.c_str(), 1.0)).size(), 1000u + 1 + 300);
}

}  // namespace
