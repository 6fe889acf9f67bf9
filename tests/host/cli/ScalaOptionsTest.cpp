// --scl and --kbm in analyze: the note read as the nearest degree of a Scala
// scale on its keyboard map, in the JSON, the timeline and the errors. The
// expected degree and cents are worked out here from each scale's steps.
#include "MiniJson.h"
#include "NamedCase.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace hosttest;

namespace {

// Scala file text for n equal steps to the octave. 1/1 is implied and not listed, so k runs from 1
// to n and the last pitch is the octave, 1200. std::to_string prints six decimals, and the period
// marks a pitch as cents: step 3 of 19 becomes 189.473684.
std::string equalDivisions(int n) {
    std::string text = "! edo.scl\n" + std::to_string(n) + "-EDO\n" + std::to_string(n) + "\n";
    for (int k = 1; k <= n; ++k) text += std::to_string(1200.0 * k / n) + "\n";
    return text;
}

// Degree 0 is the implied 1/1, so the list starts at degree 1 and its twelfth pitch, 2/1, closes
// the octave.
const char* const kJust = "Just\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";

// A map of size 0 lays the degrees on consecutive keys. Key 69 is both the middle key, which takes
// degree 0, and the reference key, so degree 0 sounds at referenceHz, written with one decimal.
std::string linearMap(double referenceHz) {
    char text[64];
    std::snprintf(text, sizeof text, "0\n0\n127\n69\n69\n%.1f\n0\n", referenceHz);
    return text;
}

struct Case {
    const char* name;
    double rate;
    std::string scl;
    std::string kbm;  // "" for none
    double hz;
    int degree, degrees, octave;
    double cents;
    const char* label;  // precise_note
    const char* note;   // the panel's note text
};

class ScalaAnalyze : public ::testing::TestWithParam<Case> {};

TEST_P(ScalaAnalyze, ReadsTheDegreeAndItsCents) {
    const Case& c = GetParam();
    TempFolder folder;
    writeText(folder.file("s.scl"), c.scl);
    std::vector<std::string> args = {"analyze", "--json", "--scl", folder.file("s.scl")};
    if (!c.kbm.empty()) {
        writeText(folder.file("m.kbm"), c.kbm);
        args.insert(args.end(), {"--kbm", folder.file("m.kbm")});
    }
    writeSine(folder.file("tone.wav"), c.hz, c.rate, 1, 1.0);
    args.push_back(folder.file("tone.wav"));
    const RunResult r = runTuner(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<JsonValue> lines = parseJsonLines(r.out);
    ASSERT_GT(lines.size(), 8u);
    // One second gives 13 whole blocks, and the last has the longest run of tone behind it. The
    // size check above keeps this index valid.
    const JsonValue& last = lines[lines.size() - 2];  // the last block
    ASSERT_EQ(last["type"].text, "block");
    EXPECT_EQ(last["degree"].number, c.degree);
    EXPECT_EQ(last["degrees"].number, c.degrees);
    EXPECT_EQ(last["precise_note"].text, c.label);
    EXPECT_EQ(last["note"].text, c.note);
    EXPECT_EQ(last["octave"].text, std::to_string(c.octave));
    char cents[16];
    std::snprintf(cents, sizeof cents, "%.1f", c.cents);
    EXPECT_EQ(last["precise_cents"].text, cents);
}

// 19 steps of 2^(1/19) above (below) a reference.
int nearestStep(double hz, double referenceHz, int n) { return int(std::lround(n * std::log2(hz / referenceHz))); }
double centsFromStep(double hz, double referenceHz, int n) {
    const double steps = n * std::log2(hz / referenceHz);
    return (steps - std::round(steps)) * 1200.0 / n;
}

const double k19Degree3 = 440.0 * std::pow(2.0, 3.0 / 19.0);
// On the default map degree 9 is 440 Hz, so degree 7 lies two steps of 31 lower. The 4 cents on
// top, giving about 421.7 Hz, must come back as the reading.
const double k31Degree7 = 440.0 * std::pow(2.0, -2.0 / 31.0 + 4.0 / 1200.0);

// In the just scale 440 Hz is degree 9, 5/3, which puts 1/1 at 440 * 3/5 = 264 Hz. E4 is then 330
// Hz, and B flat 3 is 9/5 taken down an octave, 264 * 9/10 = 237.6 Hz, lowered by 15 cents.
INSTANTIATE_TEST_SUITE_P(
    Table, ScalaAnalyze,
    ::testing::Values(
        Case{"Edo19OnA440_44100", 44100, equalDivisions(19), linearMap(440), k19Degree3, 3, 19, 4, 0.0, "3 of 19, octave 4", "3"},
        Case{"Edo19OnA440_96000", 96000, equalDivisions(19), linearMap(440), k19Degree3, 3, 19, 4, 0.0, "3 of 19, octave 4", "3"},
        // A = 415 Hz moves the targets: the same tone is another degree.
        Case{"Edo19OnA415_48000", 48000, equalDivisions(19), linearMap(415), k19Degree3,
             nearestStep(k19Degree3, 415, 19), 19, 4, centsFromStep(k19Degree3, 415, 19), "5 of 19, octave 4", "5"},
        // Without a map: 1/1 on key 60, key 69 (degree 9) at 440 Hz.
        Case{"Edo31Default_48000", 48000, equalDivisions(31), "", k31Degree7, 7, 31, 4, 4.0, "7 of 31, octave 4", "7"},
        Case{"JustE4_44100", 44100, kJust, "", 264.0 * 5 / 4, 4, 12, 4, 0.0, "E4", "E"},
        Case{"JustBb3_22050", 22050, kJust, "", 264.0 * 9 / 10 * std::pow(2.0, -15.0 / 1200), 10, 12, 3, -15.0, "B\u266D3", "B"}),
    lumo::test::CaseName());

TEST(ScalaAnalyze, TimelineNamesTheDegree) {
    TempFolder folder;
    writeText(folder.file("s.scl"), equalDivisions(31));
    writeSine(folder.file("tone.wav"), k31Degree7, 44100, 1, 1.0);
    const RunResult r = runTuner({"analyze", "--scl", folder.file("s.scl"), folder.file("tone.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The spaces are part of the check: they pin the columns and the explicit plus sign.
    EXPECT_NE(r.out.find(" 7 of 31, octave 4    +4.0 "), std::string::npos) << r.out;
}

struct Refusal {
    const char* name;
    std::vector<std::string> options;  // {scl} and {kbm} stand for the files below
    int exitCode;
    const char* message;
};

class ScalaRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ScalaRefusal, OneLineAndTheExitCode) {
    const Refusal& c = GetParam();
    TempFolder folder;
    writeText(folder.file("bad.scl"), "desc\n2\n100.0\nthree halves\n");
    writeText(folder.file("good.kbm"), linearMap(440));
    writeSine(folder.file("tone.wav"), 440, 44100, 1, 0.3);
    std::vector<std::string> args = {"analyze"};
    for (const std::string& o : c.options)
        args.push_back(o == "{scl}" ? folder.file("bad.scl") : o == "{kbm}" ? folder.file("good.kbm") : o);
    args.push_back(folder.file("tone.wav"));
    const RunResult r = runTuner(args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    std::string expected = c.message;
    const size_t at = expected.find("{dir}");
    if (at != std::string::npos) expected.replace(at, 5, folder.path());
    EXPECT_EQ(r.err, "lumo-tuner: " + expected + "\n");
}

// Exit code 1 is for a file that cannot be used, 2 for options that do not go together.
// ScaleAndTuning and MapAndReference pass the malformed scale too, yet expect only the complaint
// about the options, so the clash must be reported before the scale's own error.
INSTANTIATE_TEST_SUITE_P(
    Table, ScalaRefusal,
    ::testing::Values(
        Refusal{"MalformedPitch", {"--scl", "{scl}"}, 1,
                "{dir}/bad.scl:4: \"three\" is neither cents (with a period) nor a ratio"},
        Refusal{"MissingScale", {"--scl", "/nonexistent/x.scl"}, 1,
                "/nonexistent/x.scl: cannot read (No such file or directory)"},
        Refusal{"MapWithoutScale", {"--kbm", "{kbm}"}, 2, "--kbm {dir}/good.kbm: needs --scl"},
        Refusal{"ScaleAndTuning", {"--scl", "{scl}", "--tuning", "1"}, 2,
                "--scl and --tuning: the scale replaces the tuning"},
        Refusal{"MapAndReference", {"--scl", "{scl}", "--kbm", "{kbm}", "--reference", "415"}, 2,
                "--kbm and --reference: the map gives its own reference frequency"}),
    lumo::test::CaseName());

}  // namespace
