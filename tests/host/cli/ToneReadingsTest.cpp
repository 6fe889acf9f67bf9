// What the panel shows for steady tones, read from lumo-tuner's JSON lines.
#include "MiniJson.h"
#include "NamedCase.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <vector>

using namespace hosttest;

namespace {

struct Tone : lumo::test::NamedCase {
    double hz;
    double sampleRate;
    int channels;
    const char* note;
    const char* accidental;
    const char* octave;
    const char* cents;
    const char* ideal;
};

// Tones whose period is a whole number of samples are measured exactly; the
// cents are the deviation from the equal-tempered note, truncated.
const Tone kTones[] = {
    {"A445_mono_44100", 445.0, 44100, 1, "A", "", "4", "+19", "440.0Hz"},
    {"A2_sharp_three_channels", 44100.0 / 400, 44100, 3, "A", "", "2", "+3", "110.0Hz"},
    {"D4_sharp_stereo_48000", 48000.0 / 160, 48000, 2, "D", "", "4", "+36", "293.7Hz"},
    {"Eflat7_flat", 44100.0 / 18, 44100, 1, "E", "\u266D", "7", "-27", "2489.0Hz"},
    {"G4_flat_96000", 96000.0 / 250, 96000, 1, "G", "", "4", "-35", "392.0Hz"},
};

class ToneReadings : public ::testing::TestWithParam<Tone> {};

TEST_P(ToneReadings, PanelShowsTheNoteItsCentsAndTheIdealFrequency) {
    const Tone& tone = GetParam();
    TempFolder folder;
    std::string wav = folder.file("tone.wav");
    // With blocks of about 72.7 ms, a tone of 1.5 s leaves around 16 blocks after the first 0.3 s.
    writeSine(wav, tone.hz, tone.sampleRate, tone.channels, 1.5);
    RunResult r = runTuner({"analyze", "--json", wav});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<JsonValue> lines = parseJsonLines(r.out);
    int steady = 0, agreeing = 0;
    for (const JsonValue& line : lines) {
        // Early blocks are left out of both counts, so they can neither help nor harm the share
        // computed below.
        if (line["type"].text != "block" || line["t"].number < 0.3) continue;
        ++steady;
        // Cents are cut toward zero: 96000 / 250 = 384 Hz lies 35.67 cents below G4 and is
        // expected as "-35", where rounding would give "-36".
        if (line["note"].text == tone.note && line["accidental"].text == tone.accidental &&
            line["octave"].text == tone.octave && line["cents"].text == tone.cents &&
            line["ideal"].text == tone.ideal)
            ++agreeing;
    }
    // Without this, zero blocks would satisfy the share below, as 0 >= 0. The share is three
    // quarters in whole numbers: of 16 blocks, 12 must agree.
    ASSERT_GT(steady, 10);
    // The detector may misread a block whose first peak falls near a period
    // from the block's start; most blocks read true.
    EXPECT_GE(agreeing * 4, steady * 3) << r.out.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Tones, ToneReadings, ::testing::ValuesIn(kTones), lumo::test::CaseName());

TEST(ToneReadings, A445ShowsItsNoteTextsAndLightsInEveryBlock) {
    TempFolder folder;
    std::string wav = folder.file("a445.wav");
    writeSine(wav, 445.0, 44100, 1, 1.0);
    RunResult r = runTuner({"analyze", "--json", wav});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int blocks = 0;
    for (const JsonValue& line : parseJsonLines(r.out)) {
        // Unlike the table test, this one skips no early block and allows no misreading.
        if (line["type"].text != "block") continue;
        ++blocks;
        EXPECT_EQ(line["note"].text, "A");
        EXPECT_EQ(line["octave"].text, "4");
        EXPECT_EQ(line["cents"].text, "+19");
        EXPECT_EQ(line["ideal"].text, "440.0Hz");
        // The measured text is the accepted frequency, one decimal.
        char actual[32];
        // The expected text is built from the frequency in the same line, so the check holds even
        // if the measured value differs slightly between blocks.
        std::snprintf(actual, sizeof actual, "%.1fHz", line["frequency"].number);
        EXPECT_EQ(line["actual"].text, actual);
        // Just the sign is checked here, because the size of the difference depends on the
        // measured frequency.
        EXPECT_EQ(line["diff"].text.substr(0, 1), "+");
        EXPECT_EQ(line["sharp"].text, "red24x24");
        EXPECT_EQ(line["flat"].text, "gray24x24");
        EXPECT_EQ(line["intune"].text, "blue28x28");
    }
    // The checks above sit inside the loop and would pass unnoticed if no block were printed.
    EXPECT_GT(blocks, 10);
}

// The text timeline of a tone at 44.1 kHz.
struct TimelineCase : lumo::test::NamedCase {
    double hz;  // 0: silence
    int channels;
    double seconds;
    std::vector<const char*> shows;
};

const TimelineCase kTimelines[] = {
    // 445 Hz is 19.56 cents above A4.
    {"SteadyNoteNamedOnce", 445.0, 2, 2.0, {"A4", "+19.6", "440.0Hz", "1 reading,"}},
    {"SilenceGivesNoReading", 0.0, 1, 1.0, {"no note"}},
};

class ToneTimeline : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(ToneTimeline, ShowsWhatThePanelRead) {
    const TimelineCase& c = GetParam();
    TempFolder folder;
    std::string wav = folder.file("tone.wav");
    writeSine(wav, c.hz, 44100, c.channels, c.seconds);
    RunResult r = runTuner({"analyze", wav});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* text : c.shows) EXPECT_NE(r.out.find(text), std::string::npos) << text << " in " << r.out;
}

INSTANTIATE_TEST_SUITE_P(Tones, ToneTimeline, ::testing::ValuesIn(kTimelines), lumo::test::CaseName());

}  // namespace
