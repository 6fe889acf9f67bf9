// The timeline as lumo-tuner prints it for what was played: vibrato, a note
// played twice, a note that fades to near silence, a near-silent recording.
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace hosttest;

namespace {

// Builds tones whose pitch and loudness change over time, runs the analyze command on them and
// checks the readings it prints. analyzeTone writes the recording, starts the command and hands
// its stdout to a parser that keeps just the rows shaped like a reading. The tests then compare
// count, note, cents and time limits, and use the raw output to explain a failure.
constexpr double kRate = 44100;

struct Reading {
    double start = 0, end = 0;
    std::string note;
    double cents = 0, spread = 0, measuredHz = 0;
};

// "+14.2", "±0.0", "-3.1"; the spread is "±19.8".
double signedFigure(const std::string& text) {
    // The sign takes two bytes in UTF-8, so its own size is what must be cut off. std::stod would
    // throw on it.
    const std::string plusMinus = "\u00B1";
    if (text.rfind(plusMinus, 0) == 0) return std::stod(text.substr(plusMinus.size()));
    return std::stod(text);
}

// Lines "start - end note cents spread measured Hz ideal".
std::vector<Reading> readings(const std::string& out) {
    std::vector<Reading> list;
    std::istringstream text(out);
    for (std::string row; std::getline(text, row);) {
        std::istringstream fields(row);
        Reading r;
        std::string dash, cents, spread, hz;
        // Headings, summaries and other lines fail one of these extractions or lack the dash, and
        // are skipped. The word "Hz" is read only to prove the shape of the row.
        if (!(fields >> r.start >> dash >> r.end >> r.note >> cents >> spread >> r.measuredHz >> hz) || dash != "-")
            continue;
        r.cents = signedFigure(cents);
        r.spread = signedFigure(spread);
        list.push_back(r);
    }
    return list;
}

std::vector<Reading> analyzeTone(const ToneShape& hz, const ToneShape& amplitude, double seconds,
                                 std::string* out = nullptr) {
    TempFolder folder;
    std::string wav = folder.file("played.wav");
    writeTone(wav, kRate, seconds, hz, amplitude);
    RunResult r = runTuner({"analyze", wav});
    // A failed run does not stop the test here, so the caller still gets whatever rows were
    // printed.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (out) *out = r.out;
    return readings(r.out);
}

double steady(double) { return 0.5; }

TEST(TimelineRules, VibratoIsOneReadingAtItsCentreWithItsSpread) {
    std::string out;
    // The exponent swings between -20 and +20 cents five times a second, which moves the tone
    // between about 434.9 and 445.1 Hz.
    auto list = analyzeTone([](double t) { return 440.0 * std::exp2(20 * std::sin(2 * M_PI * 5 * t) / 1200); },
                            steady, 3.0, &out);
    ASSERT_EQ(list.size(), 1u) << out;
    EXPECT_EQ(list[0].note, "A4");
    EXPECT_LE(std::fabs(list[0].cents), 2.0) << out;
    // The precise detector's 145 ms window sees less of a 5 Hz swing than its ±20 cents.
    EXPECT_GE(list[0].spread, 12.0) << out;
    // The tone itself never strays more than 20 cents; the remaining half cent is tolerance.
    EXPECT_LE(list[0].spread, 20.5) << out;
    EXPECT_NEAR(list[0].measuredHz, 440.0, 1.0);
}

TEST(TimelineRules, ANotePlayedTwiceWithSilenceBetweenIsTwoReadings) {
    std::string out;
    auto list = analyzeTone([](double) { return 441.0; }, [](double t) { return t < 1.0 || t >= 1.5 ? 0.5 : 0.0; },
                            2.5, &out);
    ASSERT_EQ(list.size(), 2u) << out;
    for (const Reading& r : list) {
        EXPECT_EQ(r.note, "A4");
        EXPECT_NEAR(r.cents, 3.9, 0.15) << out;  // 441 Hz is 3.93 cents above A4
    }
    // A capture block at 44100 Hz is 3207 frames, or 72.7 ms, so a boundary may be off by about
    // one block.
    EXPECT_LE(list[0].end, 1.0 + 0.073);
    EXPECT_GE(list[1].start, 1.5 - 0.073);
}

TEST(TimelineRules, ANoteThatFadesToNearSilenceEndsWhereTheLevelDrops) {
    std::string out;
    // The tone goes on at the same pitch at a hundredth of its amplitude, 40 dB lower. Only the
    // level can therefore end the reading.
    auto list = analyzeTone([](double) { return 440.0; }, [](double t) { return t < 1.0 ? 0.5 : 0.005; }, 2.5, &out);
    ASSERT_EQ(list.size(), 1u) << out;
    EXPECT_LE(list[0].end, 1.0 + 0.073) << out;
}

TEST(TimelineRules, ANearSilentRecordingHasNoNote) {
    std::string out;
    auto list = analyzeTone([](double) { return 440.0; }, [](double) { return 0.005; }, 1.5, &out);
    EXPECT_TRUE(list.empty()) << out;
    EXPECT_NE(out.find("no note"), std::string::npos) << out;
    EXPECT_NE(out.find("0 readings"), std::string::npos) << out;
}

}  // namespace
