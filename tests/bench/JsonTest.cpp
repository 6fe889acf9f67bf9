// The reader of Google Benchmark's JSON files.
#include "Json.h"
#include "NamedCase.h"

#include <gtest/gtest.h>

namespace lumo::bench {
namespace {

TEST(Json, ReadsABenchmarkFileAsTheLibraryWritesIt) {
    const char* text = R"({
      "context": {"date": "2026-01-01T00:00:00+00:00", "num_cpus": 2, "caches": [{"type": "Data", "level": 1}]},
      "benchmarks": [
        {"name": "BM_Render/channels:1/frames:64_median", "run_name": "BM_Render/channels:1/frames:64",
         "run_type": "aggregate", "aggregate_name": "median", "iterations": 5, "real_time": 8.58e+01,
         "time_unit": "ns", "items_per_second": 7.46232e+08, "x_realtime": -3.5, "error_occurred": false}
      ]
    })";
    std::string error;
    const auto doc = parseJson(text, &error);
    ASSERT_TRUE(doc) << error;
    const JsonValue* list = doc->member("benchmarks");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items.size(), 1u);
    const JsonValue& b = list->items[0];
    EXPECT_EQ(b.stringAt("run_name"), "BM_Render/channels:1/frames:64");
    EXPECT_EQ(b.numberAt("real_time"), 85.8);
    EXPECT_EQ(b.numberAt("items_per_second"), 7.46232e+08);
    EXPECT_EQ(b.numberAt("x_realtime"), -3.5);
    EXPECT_EQ(b.member("error_occurred")->kind, JsonValue::Kind::Bool);
    EXPECT_FALSE(b.member("error_occurred")->boolean);
    EXPECT_EQ(doc->member("context")->member("caches")->items[0].numberAt("level"), 1.0);
    // Absent or of another kind: no value rather than a wrong one.
    EXPECT_FALSE(b.numberAt("time_unit"));
    EXPECT_FALSE(b.numberAt("missing"));
    EXPECT_EQ(b.stringAt("iterations"), "");
}

TEST(Json, Escapes) {
    const auto doc = parseJson(R"(["a\"b\\c\n\t\u0041", true, null])");
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->items.size(), 3u);
    EXPECT_EQ(doc->items[0].string, "a\"b\\c\n\tA");
    EXPECT_TRUE(doc->items[1].boolean);
    EXPECT_EQ(doc->items[2].kind, JsonValue::Kind::Null);
}

struct Broken : lumo::test::NamedCase {
    const char* text;
};

class JsonRefuses : public ::testing::TestWithParam<Broken> {};

TEST_P(JsonRefuses, TextThatIsNotOneValue) {
    std::string error;
    EXPECT_FALSE(parseJson(GetParam().text, &error));
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonRefuses,
                         ::testing::Values(Broken{"Empty", ""}, Broken{"TrailingText", "{} x"},
                                           Broken{"UnterminatedString", "[\"abc"}, Broken{"MissingColon", "{\"a\" 1}"},
                                           Broken{"BareWord", "[nope]"}, Broken{"ShortEscape", "[\"\\u12\"]"},
                                           Broken{"TooDeep", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                                             "[[[[[[[[[[[[[[[[[[[["}),
                         lumo::test::CaseName());

}  // namespace
}  // namespace lumo::bench
