// Instruments by their strings and the sweeteners: strings written as notes,
// the presets, the nearest string, offsets per note and the in-tune band.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Instruments.h"
#include "core/NeedleGeometry.h"
#include "core/Sweeteners.h"

namespace lumo::core {
namespace {

// Checks the conversions from written strings and offsets to numbers, and the lookups built on
// them. Notes are MIDI keys throughout, with E2 as 40 and A4 as 69. Parsed strings give the key
// list that nearestString searches, using a function that supplies each key's target frequency.
// Parsed offsets give cents per key, which offsetTargetHz applies to a target. Malformed text
// throws std::invalid_argument, whereas an unknown preset or an unusable frequency gives an empty
// result.
struct StringsCase {
    const char* text;
    int32_t anchor;
    StringKeys keys;
};
// GoogleTest finds this by argument-dependent lookup and names a failing case by its text instead
// of its raw bytes.
void PrintTo(const StringsCase& c, std::ostream* os) { *os << c.text; }

class Strings : public ::testing::TestWithParam<StringsCase> {};

TEST_P(Strings, NamesBecomeKeys) { EXPECT_EQ(parseStrings(GetParam().text, GetParam().anchor), GetParam().keys); }

// For "D A D G B E" at anchor 40, D could be 38 or 50, and 38 is nearer. A is then the first one
// above 38, which is 45, and so on up to E at 64. Written octaves override the anchor, and both
// lower case and the Unicode sharp sign are accepted.
INSTANTIATE_TEST_SUITE_P(
    Written, Strings,
    ::testing::Values(StringsCase{"E2 A2 D3 G3 B3 E4", 40, {40, 45, 50, 55, 59, 64}},
                      // Without octaves: the first nearest the anchor, then each above the one before.
                      StringsCase{"D A D G B E", 40, {38, 45, 50, 55, 59, 62 + 2}},
                      StringsCase{"E,A,D,G", 28, {28, 33, 38, 43}},
                      StringsCase{"B E A D G", 28, {23, 28, 33, 38, 43}},
                      StringsCase{"G D A E", 55, {55, 62, 69, 76}},
                      StringsCase{"Bb3 C#", 40, {58, 61}},
                      StringsCase{"c\u266F4", 40, {61}},
                      // Six below to five above the anchor.
                      StringsCase{"A#", 40, {34}}, StringsCase{"A", 40, {45}}));

TEST(Strings, RefusesWhatIsNoNote) {
    // C9 is key 120 and G#0 is key 20. MIDI could number both, but they lie outside the accepted
    // range.
    for (const char* text : {"", "  ", "E2 H2", "X", "C9", "G#0"}) EXPECT_THROW(parseStrings(text), std::invalid_argument) << text;
}

TEST(Strings, PresetsAreTheirInstrumentsOpenStrings) {
    EXPECT_EQ(instrumentStrings("guitar"), (StringKeys{40, 45, 50, 55, 59, 64}));
    // Preset names are matched without regard to case.
    EXPECT_EQ(instrumentStrings("Drop-D"), (StringKeys{38, 45, 50, 55, 59, 64}));
    EXPECT_EQ(instrumentStrings("open-g"), (StringKeys{38, 43, 50, 55, 59, 62}));
    EXPECT_EQ(instrumentStrings("dadgad"), (StringKeys{38, 45, 50, 55, 57, 62}));
    EXPECT_EQ(instrumentStrings("bass5"), (StringKeys{23, 28, 33, 38, 43}));
    EXPECT_EQ(instrumentStrings("violin"), (StringKeys{55, 62, 69, 76}));
    // The strings keep the instrument's order and are not sorted: 67 comes before 60. Code that
    // uses the list cannot assume rising keys.
    EXPECT_EQ(instrumentStrings("ukulele"), (StringKeys{67, 60, 64, 69}));
    EXPECT_FALSE(instrumentStrings("lute"));
    for (const InstrumentPreset& p : instrumentPresets()) EXPECT_TRUE(instrumentStrings(p.name)) << p.name;
}

TEST(Strings, NearestStringByPitchAndItsNumber) {
    const StringKeys guitar = *instrumentStrings("guitar");
    auto equal = [](int32_t key) { return float(440.0 * std::pow(2.0, (key - 69) / 12.0)); };
    struct Tone {
        double hz;
        int32_t key, number;
    };
    // 95 Hz lies nearer E2 (82.41 Hz) in pitch, 96 Hz nearer A2 (110 Hz).
    for (const Tone& t : {Tone{82.0, 40, 6}, Tone{95.0, 40, 6}, Tone{96.0, 45, 5}, Tone{330.0, 64, 1}, Tone{1000.0, 64, 1},
                          Tone{30.0, 40, 6}}) {
        // Numbers count from the end of the list, so key 40, first of six, is string 6. The border
        // between E2 and A2 is their geometric mean, about 95.2 Hz. Measured in hertz it would be
        // 96.2, and 96 Hz would go to the wrong string. Tones beyond the outer strings still get
        // the outer string.
        const StringReading r = nearestString(float(t.hz), guitar, equal);
        ASSERT_TRUE(r.found) << t.hz;
        EXPECT_EQ(r.key, t.key) << t.hz;
        EXPECT_EQ(r.number, t.number) << t.hz;
    }
    // Neither a zero input nor zero targets have a pitch to compare, so nothing is found.
    EXPECT_FALSE(nearestString(0.0f, guitar, equal).found);
    EXPECT_FALSE(nearestString(82.0f, guitar, [](int32_t) { return 0.0f; }).found);
}

TEST(Offsets, PitchClassesAndSingleNotes) {
    // A name without an octave applies to that note in every octave, and one with an octave
    // overrides it for that key alone. E2 therefore gets -3.25 and not the -2 of E. Commas and
    // spaces both separate entries.
    const NoteOffsets o = parseOffsets("E:-2 B:+1.5, E2:-3.25 Bb:0.5");
    EXPECT_EQ(o.centsFor(64), -2.0f);   // E4
    EXPECT_EQ(o.centsFor(40), -3.25f);  // E2: its own
    EXPECT_EQ(o.centsFor(59), 1.5f);    // B3
    EXPECT_EQ(o.centsFor(70), 0.5f);    // Bb4
    EXPECT_EQ(o.centsFor(69), 0.0f);
    EXPECT_FALSE(o.empty());
    EXPECT_TRUE(parseOffsets("").empty());
    // Pitch classes come first, counted up from C, then the single notes. Positive values get a
    // plus sign, and parsing this text again must give the same cents for every key.
    EXPECT_EQ(o.text(), "E:-2 Bb:+0.5 B:+1.5 E2:-3.25");
    const NoteOffsets again = parseOffsets(o.text());
    for (int key = 0; key < 128; ++key) EXPECT_EQ(again.centsFor(key), o.centsFor(key)) << key;
}

TEST(Offsets, RefusesEachMalformedEntry) {
    // Exponents and "nan" are refused although common number parsers read them. 50.5 and -51 are
    // well formed but exceed the limit of 50 cents either way, which is itself allowed.
    for (const char* text : {"E-2", "H:1", "E:", "E:abc", "E:+-1", "E:50.5", "E:-51", "E:1e1", "E:nan"})
        EXPECT_THROW(parseOffsets(text), std::invalid_argument) << text;
    EXPECT_NO_THROW(parseOffsets("E:50 F:-50"));
}

TEST(Offsets, RaiseTheTarget) {
    // 1200 / 12 is 100 cents, one semitone, which raises 440 Hz to about 466.16 Hz.
    EXPECT_NEAR(offsetTargetHz(440.0f, 1200.0f / 12.0f), 440.0 * std::pow(2.0, 1.0 / 12.0), 1e-3);
    EXPECT_EQ(offsetTargetHz(440.0f, 0.0f), 440.0f);
}

TEST(InTuneBand, WidensAndNarrowsTheGreenLight) {
    struct Case {
        int32_t cents;
        float band;
        bool green;
    };
    // The band includes its edge on both sides: 3 and -3 are green at 3.0, 4 is not. A band of 0
    // leaves just 0 cents, and so does 0.5, because the cents are whole numbers.
    for (const Case& c : {Case{3, 3.0f, true}, Case{4, 3.0f, false}, Case{-3, 3.0f, true}, Case{1, 0.5f, false},
                          Case{0, 0.0f, true}, Case{2, 2.0f, true}, Case{-10, 10.0f, true}, Case{11, 10.0f, false}})
        EXPECT_EQ(meterLights(c.cents, c.band).inTune == DotImage::Green28, c.green) << c.cents << " " << c.band;
}

}  // namespace
}  // namespace lumo::core
