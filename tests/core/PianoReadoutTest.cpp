// The panel's display under the piano choices, and the block readout's
// locked string.
#include "core/BlockReadout.h"
#include "core/PianoReadout.h"

#include "SyntheticString.h"
#include "TunerUnitProperties.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace lumo::core {
namespace {

// The two floats are compared as bytes, so equal NaNs match and 0 differs from -0, unlike with ==.
// A field added to NoteDisplay has to be added here too, or a difference in it goes unnoticed.
bool sameDisplay(const NoteDisplay& a, const NoteDisplay& b) {
    return a.inRange == b.inRange && a.noteNumber == b.noteNumber && a.noteText == b.noteText &&
           a.accidentalText == b.accidentalText && a.octaveText == b.octaveText &&
           std::memcmp(&a.deviationSemitones, &b.deviationSemitones, sizeof(float)) == 0 &&
           std::memcmp(&a.idealHz, &b.idealHz, sizeof(float)) == 0 && a.diffPitchText == b.diffPitchText &&
           a.idealPitchText == b.idealPitchText && a.actualPitchText == b.actualPitchText;
}

TEST(PianoDisplay, WithoutChoicesItIsThePanelsOwnBitForBit) {
    const PianoChoice none;
    TunerSettings settings;
    // Each step is about 23.6 cents, so every semitone is met at several deviations, and the sweep
    // starts below A0 and ends above C8.
    for (float hz = 20.0f; hz < 5000.0f; hz *= 1.0137f)
        for (int32_t transpose : {0, -2, 5}) {
            settings.transpose = transpose;
            EXPECT_TRUE(sameDisplay(pianoNoteDisplay(hz, none, 0, settings, {}), computeNoteDisplay(hz, settings, {})))
                << hz;
        }
}

TEST(PianoDisplay, LockedAndStretchedTargets) {
    TunerSettings settings;
    PianoChoice choice;
    choice.stretched = true;
    // Piano keys count from 1 and the stretch table from 0, hence the - 1.
    choice.stretchCents[pianoKey(33) - 1] = -4.0;  // A2
    choice.stretchCents[pianoKey(45) - 1] = -2.0;  // A3
    const float a2 = 110.0f;
    // Unlocked: the nearest note against its stretched target.
    NoteDisplay d = pianoNoteDisplay(a2, choice, 0, settings, {});
    // The stretched target is 110 Hz lowered by 4 cents, about 109.75 Hz, so 110 Hz reads 4 cents
    // sharp, or 0.04 semitone.
    EXPECT_NEAR(d.deviationSemitones, 0.04f, 1e-5f);
    EXPECT_EQ(d.idealPitchText, "109.7Hz");
    // Locked a semitone above: that note's reading, whatever is nearest.
    choice.lockedNote = 34;  // B-flat 2, unstretched
    d = pianoNoteDisplay(a2, choice, 0, settings, {});
    EXPECT_EQ(d.noteText + d.accidentalText + d.octaveText, "B\u266d2");
    EXPECT_NEAR(d.deviationSemitones, -1.0f, 1e-5f);
    // A partial against partial x the target; the written note follows the transposition.
    choice.lockedNote = 45;
    settings.transpose = -2;
    // A3 lowered by 2 cents is about 219.75 Hz, and its second partial 439.49 Hz, so 440 Hz reads
    // 2 cents sharp. With a transposition of -2 the concert note 45 is written as 47, which is B3.
    d = pianoNoteDisplay(440.0f, choice, 2, settings, {});
    EXPECT_EQ(d.noteText + d.accidentalText + d.octaveText, "B3");
    EXPECT_NEAR(d.deviationSemitones, 0.02f, 1e-5f);
    EXPECT_EQ(d.idealPitchText, "439.5Hz");
    EXPECT_FALSE(pianoNoteDisplay(440.0f, choice, 1, settings, {}).inRange);  // 1200 cents off
}

TEST(PianoReadout, ALockedStringIsMeasuredFromTheBlocksAtEveryRate) {
    lumo::testing::SyntheticString s;
    // The string is 6 cents flat of the locked target, so a reading that merely returned the
    // target would miss the 0.05 cent tolerance.
    s.fundamentalHz = 55.0 * std::exp2(-6.0 / 1200.0);
    s.inharmonicity = 2.5e-4;
    for (double rate : {8000.0, 32000.0, 44100.0, 96000.0}) {
        const std::vector<float> audio = lumo::testing::renderString(s, rate, 1.6);
        ReadoutSettings settings;
        settings.lockedNote = 21;  // A1
        settings.lockedTargetHz = 55.0;
        settings.partial = 3;
        ReadoutState state;
        const uint32_t block = TunerCaptureBlockLength(rate);
        bool everMeasured = false;
        for (std::size_t at = 0; at + block <= audio.size(); at += block) {
            readBlock(settings, state, {audio.data() + at, block, rate, double(at) / rate});
            if (double(at) / rate < 0.2) {
                EXPECT_FALSE(state.pianoReading.measured);  // under a quarter second
            }
            // Without this, a string that was not measured at any block would go on to the figures
            // below with an unset reading.
            everMeasured = everMeasured || state.pianoReading.measured;
        }
        ASSERT_TRUE(everMeasured);
        // This refers into the state, so its figures must be checked before the unlocked block
        // below changes them.
        const PianoReading& r = state.pianoReading;
        EXPECT_NEAR(1200.0 * std::log2(r.fundamentalHz / s.fundamentalHz), 0.0, 0.05) << rate;
        EXPECT_NEAR(r.inharmonicity / s.inharmonicity, 1.0, 0.02) << rate;
        // The partial is judged against three times the locked target, 3 x 55 = 165 Hz, not
        // against three times the string's own fundamental.
        EXPECT_NEAR(r.partialCents, 1200.0 * std::log2(lumo::testing::syntheticPartialHz(s, 3) / 165.0), 0.05);
        // Unlocked, the listener goes and nothing is measured.
        settings.lockedNote = 0;
        // The target and the partial are still set here; clearing the note alone must be enough to
        // drop the listener.
        readBlock(settings, state, {audio.data(), block, rate, 2.0});
        EXPECT_FALSE(state.piano.has_value());
        EXPECT_FALSE(state.pianoReading.measured);
    }
}

}  // namespace
}  // namespace lumo::core
