// Option values, JSON texts and picture names.
#include "Arguments.h"
#include "HostError.h"
#include "JsonLines.h"
#include "NumberParsing.h"
#include "Snapshots.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <iomanip>
#include <ostream>

using namespace lumo::host;

namespace {

// Checks the small text functions of the host library: reading numbers from option values, writing
// numbers and strings as JSON, naming pictures and splitting a command line. Most of it is tables
// of input and expected result, where an empty optional or a null error pointer separates refusal
// from success. The locale test changes a setting of the whole process, so a guard object restores
// it before other tests run.
struct IntegerCase {
    const char* text;
    std::optional<int64_t> value;
};
// The quotes make an empty text and a leading space visible in a failure message.
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << "text '" << c.text << "'"; }

// The refused texts include those where a lenient parser would stop early or skip ahead: "3x" must
// not become 3, and " 3" must not lose its space.
const IntegerCase kIntegers[] = {{"12", 12}, {"+3", 3}, {"-11", -11}, {"0", 0}, {"", std::nullopt},
                                 {"1.5", std::nullopt}, {"3x", std::nullopt}, {"++3", std::nullopt},
                                 {" 3", std::nullopt}, {"-", std::nullopt}};

class Integers : public ::testing::TestWithParam<IntegerCase> {};
// Comparing optionals covers both outcomes at once, and keeps a parsed 0 apart from no value.
TEST_P(Integers, WholeTextOnly) { EXPECT_EQ(parseInteger(GetParam().text), GetParam().value); }
INSTANTIATE_TEST_SUITE_P(Table, Integers, ::testing::ValuesIn(kIntegers));

struct RealCase {
    const char* text;
    std::optional<double> value;
};
void PrintTo(const RealCase& c, std::ostream* os) { *os << "text '" << c.text << "'"; }

// "1e400" lies beyond the largest double, about 1.8e308. The C library's strtod accepts "nan" and
// "inf", so a parser built on it has to refuse them explicitly.
const RealCase kReals[] = {{"440", 440.0}, {"499.9", 499.9}, {"+415.5", 415.5}, {"-1", -1.0},
                           {"1e400", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
                           {"4,5", std::nullopt}, {"", std::nullopt}, {"440Hz", std::nullopt}};

class Reals : public ::testing::TestWithParam<RealCase> {};
TEST_P(Reals, FiniteWholeTextOnlyWithAPoint) { EXPECT_EQ(parseReal(GetParam().text), GetParam().value); }
INSTANTIATE_TEST_SUITE_P(Table, Reals, ::testing::ValuesIn(kReals));

struct FrequencyCase {
    float hz;
    const char* text;
};
// The default of six digits would print 445.019531 as 445.02, hiding which float the row holds.
void PrintTo(const FrequencyCase& c, std::ostream* os) { *os << std::setprecision(9) << c.hz << " Hz"; }

// Nine significant digits bring every float back exactly.
const FrequencyCase kFrequencies[] = {
    {445.019531f, "445.019531"}, {440.0f, "440.000000"}, {0.0f, "0"}, {26.7160015f, "26.7160015"},
    {4308.66895f, "4308.66895"}, {82.4069f, "82.4068985"}};

class Frequencies : public ::testing::TestWithParam<FrequencyCase> {};
TEST_P(Frequencies, NineSignificantDigits) {
    // Trailing zeros count as digits, so 440 has six decimals, while zero is simply "0". 82.4069f
    // gives "82.4068985" because that is the nearest float to nine digits.
    std::string text = jsonFrequency(GetParam().hz);
    EXPECT_EQ(text, GetParam().text);
    // Exact equality is intended: the text must lead back to the same float, not to a neighbour.
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), GetParam().hz);
}
INSTANTIATE_TEST_SUITE_P(Table, Frequencies, ::testing::ValuesIn(kFrequencies));

// A host that sets a locale for its people must still write JSON and file
// names with the point.
class CommaLocale {
public:
    CommaLocale() {
        // A null name asks for the current locale without changing it. The result may be
        // overwritten by a later setlocale call, hence the copy into a string before the loop.
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        mPrevious = previous ? previous : "C";
        // Systems spell the encoding differently, so both forms are tried. The first installed
        // locale wins; if none is, the setting stays as it was.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (std::setlocale(LC_NUMERIC, name) != nullptr) {
                mActive = true;
                break;
            }
    }
    // The locale belongs to the whole process. Restoring it here also covers the skipped test and
    // failed checks.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, mPrevious.c_str()); }
    bool active() const { return mActive; }

private:
    std::string mPrevious;
    bool mActive = false;
};

TEST(Formats, NumbersKeepThePointUnderACommaLocale) {
    CommaLocale locale;
    // With a decimal point still in force, the checks below would pass without proving anything.
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(jsonFrequency(445.019531f), "445.019531");
    EXPECT_EQ(jsonFrequency(440.0f), "440.000000");
    EXPECT_EQ(snapshotFileName(12.3456), "panel-0012.346s.png");
    PanelReading reading;
    reading.t = 0.5;
    // 197.5 and the time 0.5 have exact binary forms, so the short decimal text is unambiguous.
    reading.needleX = 197.5;
    const std::string line = panelJson("block", reading);
    EXPECT_NE(line.find("\"t\":0.5,"), std::string::npos) << line;
    EXPECT_NE(line.find("\"needle_x\":197.5,"), std::string::npos) << line;
    AnalysisSummary summary;
    summary.seconds = 1.25;
    EXPECT_NE(summaryJson(summary).find("\"seconds\":1.25"), std::string::npos) << summaryJson(summary);
    AudioFormat format;
    format.sampleRate = 44100.0;
    format.channels = 2;
    EXPECT_NE(format.describe().find("44100 Hz, 2 channels"), std::string::npos) << format.describe();
}

TEST(JsonString, EscapesQuotesBackslashesAndControlsAndKeepsUtf8) {
    EXPECT_EQ(jsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
    EXPECT_EQ(jsonString("F\u266F \u00B10"), "\"F\u266F \u00B10\"");
    EXPECT_EQ(jsonString(""), "\"\"");
    // Bytes that are not UTF-8 (a file name may hold any) become escapes, so the line stays JSON.
    EXPECT_EQ(jsonString("bad\xff\xfe.wav"), "\"bad\\u00ff\\u00fe.wav\"");
    EXPECT_EQ(jsonString("\xc3"), "\"\\u00c3\"");               // cut short
    EXPECT_EQ(jsonString("\xc0\xaf"), "\"\\u00c0\\u00af\"");   // overlong
    EXPECT_EQ(jsonString("\xed\xa0\x80"), "\"\\u00ed\\u00a0\\u0080\"");  // a surrogate
    EXPECT_EQ(jsonString("\xf0\x9f\x8e\xb8"), "\"\xf0\x9f\x8e\xb8\"");    // four bytes pass
}

TEST(SnapshotNames, CarryTheTimeSortably) {
    EXPECT_EQ(snapshotFileName(0), "panel-0000.000s.png");
    EXPECT_EQ(snapshotFileName(12.3456), "panel-0012.346s.png");
    EXPECT_EQ(snapshotFileName(1234.5), "panel-1234.500s.png");
    // Padding to four digits makes text order follow time: "panel-0009.500s.png" sorts before
    // "panel-0010.000s.png", while a bare "9.5" would sort after "10.0".
    EXPECT_LT(snapshotFileName(9.5), snapshotFileName(10.0));
    // What --force may replace in a picture folder, and nothing else.
    EXPECT_TRUE(isSnapshotFileName(snapshotFileName(12.3456)));
    for (const char* other : {"notes.txt", "panel-s.png", "panel-1.png", "sheet.png"})
        EXPECT_FALSE(isSnapshotFileName(other)) << other;
}

struct ArgumentsCase {
    std::vector<std::string> args;
    const char* error;  // nullptr: parses
};
void PrintTo(const ArgumentsCase& c, std::ostream* os) { for (const std::string& a : c.args) *os << a << ' '; }

// In the second row "--" ends the options, so the "--json" after it is an operand. That row also
// covers the form with the value joined by "=".
const ArgumentsCase kArguments[] = {
    {{"--json", "a.wav", "--block", "256"}, nullptr},
    {{"--block=256", "--", "--json"}, nullptr},
    {{"--nope"}, "unknown option --nope"},
    {{"-x"}, "unknown option -x"},
    {{"--block"}, "--block needs a value"},
    {{"--json=yes"}, "--json takes no value"},
};

class ArgumentParsing : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ArgumentParsing, AcceptsKnownOptionsAndRefusesTheRestAsUsage) {
    // The flag says whether the option takes a value; the two last error rows break this rule in
    // either direction.
    const std::vector<OptionSpec> specs = {{"json", false}, {"block", true}};
    const ArgumentsCase& c = GetParam();
    // Every accepted row shares these expectations, so a new one must also set block to 256 and
    // have exactly one operand.
    if (!c.error) {
        Arguments a(c.args, specs);
        EXPECT_EQ(a.value("block"), std::optional<std::string>("256"));
        EXPECT_EQ(a.operands().size(), 1u);
        return;
    }
    try {
        Arguments a(c.args, specs);
        // Reached only if the constructor did not throw, which means that a bad command line was
        // accepted.
        FAIL() << "parsed";
    } catch (const HostError& e) {
        EXPECT_EQ(e.exitCode(), kExitUsage);
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ArgumentParsing, ::testing::ValuesIn(kArguments));

}  // namespace
