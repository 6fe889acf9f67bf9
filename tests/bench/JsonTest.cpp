// The one JSON reader: Google Benchmark's files as the bench table reads them,
// lumo-tuner's lines as the tests read them, and text that is not JSON.
#include "JsonReader.h"
#include "NamedCase.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace lumo::json {
namespace {

// Parses JSON text into a tree of JsonValue and checks how callers read it. parseJson takes
// exactly one value, parseJsonLines one value per line, and both keep a number's spelling beside
// its value. Lookups come in two strengths: find, numberAt and stringAt report a missing member
// quietly, while operator[] throws. Broken text must end in a runtime_error that tells the byte
// position.
TEST(Json, ReadsABenchmarkFileAsTheLibraryWritesIt) {
    const char* text = R"({
      "context": {"date": "2026-01-01T00:00:00+00:00", "num_cpus": 2, "caches": [{"type": "Data", "level": 1}]},
      "benchmarks": [
        {"name": "BM_Render/channels:1/frames:64_median", "run_name": "BM_Render/channels:1/frames:64",
         "run_type": "aggregate", "aggregate_name": "median", "iterations": 5, "real_time": 8.58e+01,
         "time_unit": "ns", "items_per_second": 7.46232e+08, "x_realtime": -3.5, "error_occurred": false}
      ]
    })";
    const JsonValue doc = parseJson(text);
    // Points into doc, so doc has to outlive it.
    const JsonValue* list = doc.find("benchmarks");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items.size(), 1u);
    const JsonValue& b = list->items[0];
    EXPECT_EQ(b.stringAt("run_name"), "BM_Render/channels:1/frames:64");
    EXPECT_EQ(b.numberAt("real_time"), 85.8);
    EXPECT_EQ(b.numberAt("items_per_second"), 7.46232e+08);
    EXPECT_EQ(b.numberAt("x_realtime"), -3.5);
    // The kind is checked first, since a false flag alone would not show that a boolean was read.
    EXPECT_EQ(b["error_occurred"].kind, JsonValue::Kind::Bool);
    EXPECT_FALSE(b["error_occurred"].boolean);
    EXPECT_EQ(doc["context"]["caches"].items[0].numberAt("level"), 1.0);
    // Absent or of another kind: no value rather than a wrong one.
    EXPECT_FALSE(b.numberAt("time_unit"));
    EXPECT_FALSE(b.numberAt("missing"));
    // The member is there but holds a number; an empty string therefore does not tell a wrong kind
    // from an absent member.
    EXPECT_EQ(b.stringAt("iterations"), "");
    EXPECT_EQ(b.find("missing"), nullptr);
    // Only for members that must be there; find returns null for the same name.
    EXPECT_THROW(b["missing"], std::runtime_error);
}

// The double 440.0 cannot tell 440.00 from 440, so the text is kept as written. The blank line in
// the middle yields no value, which leaves two.
TEST(Json, NumbersKeepTheirTextAndMembersTheirOrder) {
    const std::vector<JsonValue> lines = parseJsonLines("{\"z\": 440.00, \"a\": -1e-3}\n\n{\"t\": 0}\n");
    ASSERT_EQ(lines.size(), 2u);
    const JsonValue& first = lines[0];
    ASSERT_EQ(first.members.size(), 2u);
    // A container sorted by key would put "a" first.
    EXPECT_EQ(first.members[0].first, "z");
    EXPECT_EQ(first.members[1].first, "a");
    EXPECT_EQ(first["z"].text, "440.00");
    EXPECT_EQ(first["z"].number, 440.0);
    EXPECT_EQ(first["a"].text, "-1e-3");
    EXPECT_EQ(first["a"].number, -1e-3);
    EXPECT_EQ(lines[1]["t"].text, "0");
}

TEST(Json, Escapes) {
    // The raw literal passes the backslashes on to the parser. The string ends in an escaped NUL,
    // so its text must carry a length, and the expected value adds the NUL separately because
    // building from a C string would stop there.
    const JsonValue doc = parseJson(R"(["a\"b\\c\n\t\u0041\u00e9\u266d\u0000", true, null])");
    ASSERT_EQ(doc.items.size(), 3u);
    // a " b \ c, newline, tab, A, two bytes of e-acute, three of the flat sign, the NUL.
    EXPECT_EQ(doc.items[0].text, std::string("a\"b\\c\n\tA\u00e9\u266d") + '\0');
    EXPECT_TRUE(doc.items[1].boolean);
    EXPECT_EQ(doc.items[2].kind, JsonValue::Kind::Null);
}

struct Broken : lumo::test::NamedCase {
    const char* text;
};

class JsonRefuses : public ::testing::TestWithParam<Broken> {};

// Catches by hand instead of using EXPECT_THROW in order to look at the message; an exception of
// another type is not caught here and fails the test.
TEST_P(JsonRefuses, TextThatIsNotOneValue) {
    try {
        parseJson(GetParam().text);
        ADD_FAILURE() << "read as JSON";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(" at byte "), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonRefuses,
                         ::testing::Values(Broken{"Empty", ""}, Broken{"TrailingText", "{} x"},
                                           Broken{"UnterminatedString", "[\"abc"}, Broken{"MissingColon", "{\"a\" 1}"},
                                           Broken{"BareWord", "[nope]"}, Broken{"ShortEscape", "[\"\\u12\"]"},
                                           Broken{"TooDeep", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                                             "[[[[[[[[[[[[[[[[[[[["}),
                         lumo::test::CaseName());

}  // namespace
}  // namespace lumo::json
