// Locked notes: their names, their targets under the panel's settings, and
// the reach of the lock.
#include "core/NoteLock.h"
#include "core/PianoReadout.h"

#include <cmath>

#include <gtest/gtest.h>

namespace lumo::core {
namespace {

// A note number is 12 times the octave plus the semitones above C, so A4 is 48 + 9 = 57. An
// accidental may carry the number past its written octave: Cb4 is 48 - 1 = 47 and B#3 is 36 + 12 =
// 48. G#0 would be 8 and C#8 would be 97, each one step outside the range 9 to 96, so both are
// refused.
TEST(NoteLock, ParsesNoteNamesInEverySpellingAndRefusesOthers) {
    struct Case {
        const char* text;
        std::optional<int32_t> note;
    } cases[] = {
        {"A0", 9}, {"C8", 96}, {"A4", 57}, {"C#7", 85}, {"Db7", 85}, {"bb3", 46},
        {"c\u266f4", 49}, {"B\u266d2", 34}, {"Cb4", 47}, {"B#3", 48},
        {"G#0", std::nullopt}, {"C#8", std::nullopt}, {"A9", std::nullopt}, {"H2", std::nullopt},
        {"A", std::nullopt}, {"A10", std::nullopt}, {"A#", std::nullopt}, {"", std::nullopt}, {"A-1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseNoteName(c.text), c.note) << c.text;
}

// A name the parser refused would come back as nullopt, which equals no number, so the round trip
// catches that too. It cannot catch a changed spelling, since a sharp and a flat can parse to the
// same note; the two fixed names do.
TEST(NoteLock, NamesEveryPianoNoteAsItParses) {
    for (int32_t n = kLowestNoteNumber; n <= kHighestNoteNumber; ++n) EXPECT_EQ(parseNoteName(noteName(n)), n) << n;
    EXPECT_EQ(noteName(58), "Bb4");
    EXPECT_EQ(noteName(54), "F#4");
}

TEST(NoteLock, TargetsAreTheUnlockedIdealsOfTheConcertNoteToTheBit) {
    const TemperamentTable row = {1.0f, 1.0449f, 1.1180f, 1.1963f, 1.2500f, 1.3375f,
                                  1.3975f, 1.4953f, 1.5625f, 1.6719f, 1.7889f, 1.8692f};
    const TemperamentTable rows[] = {row};
    TunerSettings settings;
    settings.referencePitchHz = 442.0f;
    EXPECT_EQ(temperamentTargetOfKey(69, settings, rows), 442.0f);
    EXPECT_NEAR(temperamentTargetOfKey(keyOfNote(9), settings, rows), 442.0 / 16.0, 1e-4);
    // 12 cents are a hundredth of an octave; the product is formed in double and rounded to float
    // once.
    EXPECT_EQ(stretchedTargetHz(442.0f, 12.0), float(442.0 * std::exp2(0.01)));
    PianoChoice choice;
    choice.stretched = true;
    // Each key gets its own stretch, so reading a neighbour's entry would move the target by 0.37
    // cent and fail the exact comparison below.
    for (std::size_t k = 0; k < choice.stretchCents.size(); ++k) choice.stretchCents[k] = 0.37 * double(k) - 20.0;
    for (int32_t tuning : {0, 1}) {
        settings.tuning = tuning;
        for (int32_t tonic : {0, 2, 11}) {
            settings.tonic = tonic;
            for (int32_t n = kLowestNoteNumber; n <= kHighestNoteNumber; ++n) {
                const float target = temperamentTargetOfKey(keyOfNote(n), settings, rows);
                const NoteReading r = computeNoteReading(target, settings, rows);
                ASSERT_EQ(r.noteNumber, n);
                ASSERT_EQ(r.idealHz, target) << n;
                // Locked or not, a stretched note has the same target.
                choice.lockedNote = n;
                // The locked target must be read before lockedNote goes back to 0, which makes the
                // display find the note from the pitch alone.
                const double locked = choice.lockedTargetHz(settings, rows);
                choice.lockedNote = 0;
                ASSERT_EQ(pianoNoteDisplay(target, choice, 0, settings, rows).idealHz, float(locked)) << n;
            }
        }
    }
    settings.transpose = -2;  // a B-flat instrument: its written C sounds B-flat
    EXPECT_EQ(concertNote(60, settings), 58);
}

TEST(NoteLock, ReadsUpTo600CentsEitherWay) {
    const double target = 110.0;
    struct Case {
        double hz;
        std::optional<double> cents;
    } cases[] = {
        {110.0, 0.0},
        {110.0 * std::exp2(0.4999), 599.88},
        {110.0 / std::exp2(0.4999), -599.88},
        {220.0, std::nullopt},  // the octave above is another note, not a deviation
        {110.0 * std::exp2(0.51), std::nullopt},
        {0.0, std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> got = lockedCents(c.hz, target);
        // Must stop the test on a mismatch, because the expected cents are dereferenced next.
        ASSERT_EQ(got.has_value(), c.cents.has_value()) << c.hz;
        if (got) {
            EXPECT_NEAR(*got, *c.cents, 1e-9) << c.hz;
        }
    }
    EXPECT_FALSE(lockedCents(110.0, 0.0));
}

}  // namespace
}  // namespace lumo::core
