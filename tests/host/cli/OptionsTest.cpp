// Settings given on the command line reach the panel through the unit's
// parameters and the panel's listener.
#include "MiniJson.h"
#include "NamedCase.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <ostream>

#include <gtest/gtest.h>

using namespace hosttest;

namespace {

// Runs analyze with different settings on the same 445 Hz tone and looks up single values in its
// JSON lines, to show that a setting reached the panel. Each case lists options and the values
// expected of them, taken either from the opening panel line or from the last block. A helper
// turns the JSON value, be it text, boolean or array element, into one string for comparison. A
// separate test checks that the numbers printed by the temperaments command can be given back to
// --tuning.
struct Expect {
    const char* line;  // "panel" or "block" (the last one)
    const char* key;
    int index;         // into an array, or -1
    const char* text;  // expected string, or "true"/"false" for booleans
};

struct OptionCase : lumo::test::NamedCase {
    std::vector<std::string> args;
    std::vector<Expect> expects;
};

// The tone reads as A4, so the transposed cases follow from it: at -2 the written note is two
// semitones higher, B, while the ideal stays 440.0Hz; at +3 it is three lower, F sharp. Menu
// indices count semitones from C. In Pythagorean tuning on C, A is 27/16 of C, which gives 440 /
// (27/16) = 260.7 Hz. Tonic 10 and tonic Bb must lead to the same C#/Db.
const OptionCase kCases[] = {
    {"Reference415",
     {"--reference", "415"},
     {{"panel", "reference", -1, "415.0"}, {"panel", "tonic_menu", 0, "C (246.8Hz)"},
      {"panel", "tonic_menu", 9, "A (415.0Hz)"}, {"panel", "tonic_menu", 11, "B (465.8Hz)"}}},
    {"Reference445CentresThe445Tone",
     {"--reference=445"},
     {{"block", "cents", -1, "\u00B10"}, {"block", "ideal", -1, "445.0Hz"}, {"block", "note", -1, "A"}}},
    {"TransposeMinus2",
     {"--transpose", "-2"},
     {{"panel", "transpose", -1, "C = A#/Bb (-2)"}, {"block", "note", -1, "B"}, {"block", "octave", -1, "4"},
      {"block", "ideal", -1, "440.0Hz"}}},
    {"TransposePlus3",
     {"--transpose", "+3"},
     {{"panel", "transpose", -1, "C = D#/Eb (+3)"}, {"block", "note", -1, "F"},
      {"block", "accidental", -1, "\u266F"}, {"block", "octave", -1, "4"}}},
    {"TuningByNameAnyCase",
     {"--tuning", "PYTHAGOREAN"},
     {{"panel", "tonic_enabled", -1, "true"}, {"panel", "tonic_menu", 0, "C (260.7Hz)"},
      {"panel", "tonic_menu", 9, "A (440.0Hz)"}, {"panel", "tonic_menu", 11, "B (495.0Hz)"}}},
    {"TonicByName",
     {"--tuning", "pythagorean", "--tonic", "d"},
     {{"panel", "tonic_menu", 3, "D#/Eb (313.2Hz)"}, {"panel", "tonic_menu", 10, "A#/Bb (469.9Hz)"}}},
    {"TonicByNumber",
     {"--tuning", "pythagorean", "--tonic", "10"},
     {{"panel", "tonic_menu", 1, "C#/Db (274.7Hz)"}, {"panel", "tonic_menu", 8, "G#/Ab (412.0Hz)"}}},
    {"TonicByEitherSpelling",
     {"--tuning", "pythagorean", "--tonic", "Bb"},
     {{"panel", "tonic_menu", 1, "C#/Db (274.7Hz)"}}},
    {"EqualTemperamentByNumber",
     {"--tuning", "0"},
     {{"panel", "tonic_enabled", -1, "false"}, {"panel", "tonic_menu", 0, "C (261.6Hz)"}}},
};

std::string shown(const JsonValue& line, const Expect& e) {
    const JsonValue& v = line[e.key];
    if (v.kind == JsonValue::Kind::Bool) return v.boolean ? "true" : "false";
    // An index past the end gives a text that no case expects, so a short menu fails the
    // comparison instead of reading outside the array.
    if (e.index >= 0) return size_t(e.index) < v.items.size() ? v.items[size_t(e.index)].text : "<none>";
    return v.text;
}

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, ReachThePanel) {
    const OptionCase& c = GetParam();
    TempFolder folder;
    std::string wav = folder.file("a445.wav");
    writeSine(wav, 445.0, 44100, 1, 1.0);
    std::vector<std::string> args = {"analyze", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(wav);
    RunResult r = runTuner(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<JsonValue> lines = parseJsonLines(r.out);
    // The least that can hold a panel line, a block and a closing line; the index size() - 2 below
    // relies on it.
    ASSERT_GE(lines.size(), 3u);
    const JsonValue& panel = lines.front();
    const JsonValue& lastBlock = lines[lines.size() - 2];
    ASSERT_EQ(lastBlock["type"].text, "block");
    for (const Expect& e : c.expects) {
        // The conversion to std::string makes this a comparison of characters; two plain char
        // pointers would be compared by address.
        const JsonValue& line = std::string(e.line) == "panel" ? panel : lastBlock;
        EXPECT_EQ(shown(line, e), e.text) << e.line << " " << e.key << "[" << e.index << "]";
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, Options, ::testing::ValuesIn(kCases), lumo::test::CaseName());

TEST(Temperaments, ListsEveryTuningTheMenuOffersWithItsNumber) {
    RunResult list = runTuner({"temperaments"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("  0  Equal Temperament"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("Pythagorean"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("cents"), std::string::npos) << list.out;  // the tool tips
    // The number listed for a title selects the same tuning as the title.
    size_t at = list.out.find("Pythagorean");
    // When the title is on the first line, rfind gives npos, and adding 1 wraps round to 0, the
    // start of the output.
    size_t lineStart = list.out.rfind('\n', at) + 1;
    std::string number = list.out.substr(lineStart, at - lineStart);
    TempFolder folder;
    std::string wav = folder.file("a445.wav");
    // A fifth of a second will do, because the panel line is read and no block is needed.
    writeSine(wav, 445.0, 44100, 1, 0.2);
    // The text before the title is the padded number; stoi skips the spaces and to_string gives
    // the bare digits.
    RunResult byNumber = runTuner({"analyze", "--json", "--tuning", std::to_string(std::stoi(number)), wav});
    ASSERT_EQ(byNumber.exitCode, 0) << byNumber.err;
    // C at 260.7Hz is Pythagorean; equal temperament would show 261.6Hz.
    EXPECT_EQ(parseJsonLines(byNumber.out).front()["tonic_menu"].items[0].text, "C (260.7Hz)");
}

}  // namespace
