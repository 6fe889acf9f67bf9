// The shape of --json output: every key with its type, digits, order, times.
#include "MiniJson.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace hosttest;
using Kind = JsonValue::Kind;

namespace {

// Runs the tuner's analyze command on generated sine tones and checks the JSON lines it prints. A
// helper writes the tone, runs the program and returns the parsed lines, which the tests read as
// one panel line, then block lines, then a summary. Tables of key names and kinds drive the shape
// checks, so panel and block lines are held to the same list. A parameterised test changes only
// the slice size and expects the same block times from every run.
struct Key {
    const char* name;
    Kind kind;
};

// Panel and block lines must both carry each of these keys with this kind. Keys missing from the
// table are not reported, so a new output field stays unchecked until it is added here.
const Key kReadingKeys[] = {
    {"type", Kind::String},      {"t", Kind::Number},          {"detected", Kind::Number},
    {"frequency", Kind::Number}, {"note", Kind::String},       {"accidental", Kind::String},
    {"octave", Kind::String},    {"cents", Kind::String},      {"actual", Kind::String},
    {"diff", Kind::String},      {"ideal", Kind::String},      {"transpose", Kind::String},
    {"flat", Kind::String},      {"intune", Kind::String},     {"sharp", Kind::String},
    {"level", Kind::Array},      {"needle", Kind::String},     {"needle_x", Kind::Number},
    {"tonic_menu", Kind::Array}, {"tonic_enabled", Kind::Bool}, {"tuning_menu", Kind::Array},
};

const Key kSummaryKeys[] = {
    {"type", Kind::String}, {"blocks", Kind::Number}, {"dropped", Kind::Number}, {"seconds", Kind::Number}};

// Counts from the first nonzero digit up to an exponent, skipping sign and point. Zeros after that
// first digit count: "445.000012" gives 9 and "0.0450" gives 3. A text of zeros gives 0, so
// callers must treat a zero reading apart.
int significantDigits(const std::string& number) {
    int digits = 0;
    bool leading = true;
    for (char c : number) {
        if (c == 'e' || c == 'E') break;
        // The cast matters because std::isdigit is undefined for negative char values.
        if (!std::isdigit(static_cast<unsigned char>(c))) continue;
        if (leading && c == '0') continue;
        leading = false;
        ++digits;
    }
    return digits;
}

// A failed ASSERT leaves only this function; the calling test carries on with its next line.
void expectReadingShape(const JsonValue& line) {
    ASSERT_EQ(line.kind, Kind::Object);
    for (const Key& key : kReadingKeys) {
        const JsonValue* v = line.find(key.name);
        // Has to be fatal, since the next line dereferences the pointer.
        ASSERT_NE(v, nullptr) << "missing " << key.name;
        EXPECT_EQ(v->kind, key.kind) << key.name;
    }
    ASSERT_EQ(line["level"].items.size(), 8u);
    for (const JsonValue& light : line["level"].items) EXPECT_EQ(light.kind, Kind::String);
    ASSERT_EQ(line["tonic_menu"].items.size(), 12u);
    for (const JsonValue& title : line["tonic_menu"].items) EXPECT_EQ(title.kind, Kind::String);
    EXPECT_GE(line["tuning_menu"].items.size(), 1u);
    for (const char* hz : {"detected", "frequency"}) {
        const JsonValue& v = line[hz];
        // Trailing zeros must be printed for this to hold: "445.5" would count as 4 digits and
        // fail. Zero has no significant digits, so it is compared as the exact text "0" instead.
        if (v.number != 0) EXPECT_EQ(significantDigits(v.text), 9) << hz << " " << v.text;
        else EXPECT_EQ(v.text, "0");
    }
}

struct JsonRun {
    std::vector<JsonValue> lines;
};

// The extra options go in front of the file path. The checks are EXPECT because gtest's fatal
// assertions need a function returning void.
JsonRun analyzeJson(const std::vector<std::string>& extra, double hz, double seconds) {
    TempFolder folder;
    std::string wav = folder.file("tone.wav");
    writeSine(wav, hz, 44100, 1, seconds);
    std::vector<std::string> args = {"analyze", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(wav);
    RunResult r = runTuner(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;  // nothing but JSON, and no noise on stderr
    return {parseJsonLines(r.out)};
}

TEST(JsonSchema, PanelThenOneBlockLinePerProcessedBlockThenSummary) {
    JsonRun run = analyzeJson({}, 445.0, 1.0);
    // Panel, at least one block and summary: this keeps front, back and the loop between them on
    // separate lines.
    ASSERT_GE(run.lines.size(), 3u);
    const JsonValue& panel = run.lines.front();
    EXPECT_EQ(panel["type"].text, "panel");
    EXPECT_EQ(panel["t"].number, 0);
    expectReadingShape(panel);
    const JsonValue& summary = run.lines.back();
    EXPECT_EQ(summary["type"].text, "summary");
    for (const Key& key : kSummaryKeys) {
        ASSERT_NE(summary.find(key.name), nullptr) << key.name;
        EXPECT_EQ(summary[key.name].kind, key.kind) << key.name;
    }
    size_t blockLines = 0;
    // Skips the first and last lines; writing i + 1 on the left avoids subtracting from an
    // unsigned size.
    for (size_t i = 1; i + 1 < run.lines.size(); ++i) {
        EXPECT_EQ(run.lines[i]["type"].text, "block");
        expectReadingShape(run.lines[i]);
        ++blockLines;
    }
    EXPECT_EQ(double(blockLines), summary["blocks"].number);
    EXPECT_EQ(summary["dropped"].number, 0);
    // The length of the whole file, not of the blocks: 13 blocks of 3207 frames cover only about
    // 0.945 s of it.
    EXPECT_EQ(summary["seconds"].number, 1.0);
}

// A block is 3207 frames at 44100 Hz; its line carries the time of its last
// frame, also when one host slice completes several blocks.
class BlockTimes : public ::testing::TestWithParam<const char*> {};

// Counting starts at 1, so the first line is expected at 3207 / 44100 = 0.0727 s, the end of its
// block rather than its start.
TEST_P(BlockTimes, EachBlockLineCarriesTheEndOfItsBlock) {
    JsonRun run = analyzeJson({"--block", GetParam()}, 445.0, 1.0);
    int k = 0;
    for (const JsonValue& line : run.lines) {
        if (line["type"].text != "block") continue;
        ++k;
        EXPECT_NEAR(line["t"].number, k * 3207 / 44100.0, 1e-8) << "block " << k;
    }
    // Integer division gives 13; the 2409 frames left over must not produce a line.
    EXPECT_EQ(k, 44100 / 3207);
}

// One frame at a time, less than a block, exactly one block, a little more than one, and a slice
// in which six blocks end.
INSTANTIATE_TEST_SUITE_P(Slices, BlockTimes, ::testing::Values("1", "512", "3207", "4000", "20000"));

TEST(JsonSchema, TextsAreEmptyStringsWhenTheFieldShowsNothing) {
    JsonRun run = analyzeJson({}, 445.0, 0.5);
    const JsonValue& panel = run.lines.front();
    EXPECT_EQ(panel["transpose"].kind, Kind::String);
    EXPECT_EQ(panel["transpose"].text, "");  // no transposition: no label
    EXPECT_EQ(panel["accidental"].text, "");  // A has no sign
}

}  // namespace
