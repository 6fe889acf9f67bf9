// The block readout's state across blocks: the in-tune timeout, the chosen
// detector and the precise detector's history over rate changes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/BlockReadout.h"

namespace {

using lumo::core::ReadoutBlock;
using lumo::core::ReadoutSettings;
using lumo::core::ReadoutState;
using lumo::core::readBlock;

// Feeds synthetic blocks to readBlock and checks the events it returns and the ReadoutState it
// updates. The state carries the last frequency, the light's deadline and the precise detector
// from one block to the next, so the order and times of the calls are part of each case. Settings
// are passed with each call and choose the detector, the level gate and the idle rule. A fresh
// state starts each independent case.
ReadoutSettings preciseOrNot(bool precise) {
    ReadoutSettings settings;
    settings.preciseChosen = precise;
    return settings;
}

constexpr double kRate = 44100.0;
// About 73 ms at 44100 Hz. That holds 31.997 periods of 440 Hz and 5.993 of E2, so repeating the
// same block gives an almost unbroken tone.
constexpr uint32_t kFrames = 3207;

std::vector<float> tone(double hz) {
    std::vector<float> out(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i) out[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * i / kRate));
    return out;
}

TEST(BlockReadout, InTuneLightGoesDarkAfterTheTimeoutAndAgainEveryTimeout) {
    const std::vector<float> a4 = tone(440.0), quiet(kFrames, 0.0f);
    ReadoutState state;
    struct Step {
        const std::vector<float>* samples;
        double time;
        bool accepted, expired, dark;
    };
    // Accepted at 0.1 s: the deadline is 0.3 s; once passed it is renewed each timeout.
    const Step steps[] = {{&a4, 0.1, true, false, false},     {&quiet, 0.3, false, false, false},
                          {&quiet, 0.31, false, true, true},  {&quiet, 0.5, false, false, true},
                          {&quiet, 0.52, false, true, true},  {&a4, 0.6, true, false, false}};
    // Each step continues from the state the previous one left. Expiry is an event of a single
    // block, while dark lasts: at 0.5 s the light is still dark though nothing expires, and the
    // accepted tone at 0.6 s lights it again.
    for (const Step& s : steps) {
        const auto events = readBlock({}, state, ReadoutBlock{s.samples->data(), kFrames, kRate, s.time});
        EXPECT_EQ(events.accepted, s.accepted) << "at " << s.time;
        EXPECT_EQ(events.inTuneExpired, s.expired) << "at " << s.time;
        EXPECT_EQ(state.inTuneDark, s.dark) << "at " << s.time;
    }
    // Silence keeps the last accepted frequency for the note display.
    EXPECT_NEAR(state.frequencyHz, 440.0, 2.0);
}

TEST(BlockReadout, ChosenDetectorDecidesTheFrequencyAndTheNoteChange) {
    const std::vector<float> e2 = tone(82.4069);
    for (const bool precise : {false, true}) {
        ReadoutState state;
        // 82.0 Hz and the tone's 82.41 Hz are both nearest to E2. The change expected below is
        // therefore one of frequency, not of note name.
        state.shownHz = 82.0f;
        lumo::core::ReadoutEvents events;
        for (int k = 0; k < 4; ++k)
            events = readBlock(preciseOrNot(precise), state, ReadoutBlock{e2.data(), kFrames, kRate, 0.1 * k});
        // Both detectors leave their result in the state, and the setting picks which one is
        // copied to detectedHz.
        EXPECT_EQ(state.detectedHz, precise ? state.preciseHz : state.scannedHz);
        EXPECT_EQ(state.frequencyHz, state.detectedHz);
        EXPECT_TRUE(events.noteChanged);
        // readBlock compares with shownHz but leaves it to the caller to update. Once it matches,
        // a block without samples keeps the frequency and reports no change.
        state.shownHz = state.frequencyHz;
        EXPECT_FALSE(readBlock(preciseOrNot(precise), state, ReadoutBlock{nullptr, 0, kRate, 1.0}).noteChanged);
    }
}

TEST(BlockReadout, PreciseHistoryFollowsTheRate) {
    const std::vector<float> a4 = tone(440.0);
    ReadoutState state;
    lumo::core::prepareReadout(state, kRate);
    ASSERT_TRUE(state.precise.has_value());
    const lumo::core::PrecisePitchDetector* made = &*state.precise;
    readBlock({}, state, ReadoutBlock{a4.data(), kFrames, kRate, 0.0});
    EXPECT_EQ(&*state.precise, made);
    EXPECT_EQ(state.precise->sampleRate(), kRate);

    // A new rate must reach the detector, since a period counted in samples means another
    // frequency at 48000 Hz.
    readBlock({}, state, ReadoutBlock{a4.data(), kFrames, 48000.0, 0.1});
    EXPECT_EQ(state.precise->sampleRate(), 48000.0);

    // A unit that gives no rate: no pitch from either detector, no history.
    readBlock({}, state, ReadoutBlock{a4.data(), kFrames, 0.0, 0.2});
    EXPECT_FALSE(state.precise.has_value());
    EXPECT_EQ(state.scannedHz, 0.0f);
    EXPECT_EQ(state.preciseHz, 0.0f);
    // The peak is taken from the samples alone, so it is still measured without a rate. The tone's
    // amplitude is 0.5.
    EXPECT_GT(state.peak, 0.49f);
}

}  // namespace

TEST(BlockReadout, ASensitivityGatesBothDetectorsAndIdleFollowsTheLastReading) {
    std::vector<float> quiet = tone(440.0);
    // The tone already has amplitude 0.5, so the factor 2 brings it to full scale first. The
    // result peaks at about 0.00178.
    for (float& v : quiet) v *= float(2.0 * std::pow(10.0, -55.0 / 20.0));  // -55 dBFS of peak
    const std::vector<float> silence(kFrames, 0.0f);
    struct Row {
        bool precise;
        // Without a gate, 0.00178 is under the scan's 0.01 but enough for the precise detector. A
        // gate applies to both: -60 dBFS is 0.001 and lets the tone through, -50 dBFS is about
        // 0.0032 and stops it.
        std::optional<double> gate;
        bool accepted;
    } rows[] = {{false, std::nullopt, false}, {true, std::nullopt, true},  // the seed's: the scan's 0.01 only
                {false, lumo::core::sensitivityPeak(-60.0), true}, {true, lumo::core::sensitivityPeak(-60.0), true},
                {false, lumo::core::sensitivityPeak(-50.0), false}, {true, lumo::core::sensitivityPeak(-50.0), false}};
    for (const Row& r : rows) {
        ReadoutState state;
        ReadoutSettings settings;
        settings.preciseChosen = r.precise;
        settings.sensitivityPeak = r.gate;
        settings.idleAfterSilence = true;
        // With no reading yet, the first silent block is idle at once; there is no waiting time to
        // run out.
        EXPECT_TRUE(readBlock(settings, state, ReadoutBlock{silence.data(), kFrames, kRate, 0.0}).idle);
        bool accepted = false;
        // The blocks fall at 0.1 to 0.4 s and the last one's answer is kept, which gives the
        // detectors time to build up history.
        for (int b = 1; b <= 4; ++b)
            accepted = readBlock(settings, state, ReadoutBlock{quiet.data(), kFrames, kRate, 0.1 * b}).accepted;
        EXPECT_EQ(accepted, r.accepted) << r.precise << " " << r.gate.value_or(0);
        // The waiting time runs from the last accepted block at 0.4 s, not from the start of the
        // silence at 0.5 s.
        const double later = 0.4 + lumo::core::kIdleAfterSilenceSeconds;
        // A tenth of a second after a reading the display is still active. If the gate refused the
        // tone there was no reading, so it stays idle.
        EXPECT_EQ(readBlock(settings, state, ReadoutBlock{silence.data(), kFrames, kRate, 0.5}).idle, !r.accepted);
        EXPECT_TRUE(readBlock(settings, state, ReadoutBlock{silence.data(), kFrames, kRate, later + 0.01}).idle);
    }
}
