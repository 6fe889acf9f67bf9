// Each shipped temperament written as a Scala scale reads exactly as the
// temperament: the same row, and the same target for every note, tonic and
// reference, to the last bit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FloatBits.h"
#include "OpenStepText.h"
#include "core/NoteCalculator.h"
#include "core/ScalaScale.h"
#include "core/TuningModel.h"

namespace lumo::core {
namespace {

using lumo::test::sameBits;

// "1.0449067265" as the ratio "10449067265/10000000000".
std::string decimalAsRatio(const std::string& decimal) {
    // The text is converted digit by digit, never through a float, so the ratio holds exactly the
    // decimal that was written.
    const std::size_t point = decimal.find('.');
    if (point == std::string::npos) return decimal + "/1";
    // "0.95" joins to "095" and loses its leading zero; the last digit always stays, so "0.0"
    // still has a numerator.
    std::string numerator = decimal.substr(0, point) + decimal.substr(point + 1);
    while (numerator.size() > 1 && numerator.front() == '0') numerator.erase(0, 1);
    // One zero for each digit after the point: "1.125" becomes 1125/1000.
    return numerator + "/1" + std::string(decimal.size() - point - 1, '0');
}

// A Scala file leaves the 1/1 unwritten and ends with the period, so degree 0 is skipped and 2/1
// is added as the twelfth line.
std::string asScl(const test::RawEntry& entry) {
    std::string text = "! " + entry.first + ".scl\n" + entry.first + "\n12\n";
    for (std::size_t j = 1; j < 12; ++j) text += decimalAsRatio(entry.second[j]) + "\n";
    return text + "2/1\n";
}

TEST(TemperamentScales, ShippedTemperamentsReadAsTheirScalaFiles) {
    const auto bytes = test::readFile(LUMO_SHIPPED_TEMPERAMENTS);
    ASSERT_TRUE(bytes.has_value());
    const auto raw = test::parseDictionaryOfArrays(*test::decodeUtf16WithBom(*bytes));
    ASSERT_TRUE(raw.has_value());
    ASSERT_FALSE(raw->empty());
    for (const test::RawEntry& entry : *raw) {
        SCOPED_TRACE(entry.first);
        // The Scala ratios are the written decimals over 1/1; the rows divide by the first.
        ASSERT_EQ(entry.second.front(), "1.0");
        // Each entry is built alone, so rows[0] is its row whatever the sorting order of the whole
        // file.
        const std::vector<TemperamentEntry> one = test::entriesFrom({entry});
        const TemperamentSet set = buildTemperaments(one);
        ASSERT_EQ(set.rows.size(), 1u);
        const Scale scale = parseScale(asScl(entry), entry.first + ".scl");
        ASSERT_TRUE(scale.isTwelveToneOctave());
        const TemperamentTable row = temperamentRowOf(scale);
        for (std::size_t j = 0; j < 12; ++j) EXPECT_TRUE(sameBits(row[j], set.rows[0][j])) << j;

        for (float reference : {349.0f, 415.0f, 440.0f, 499.9f}) {
            for (int32_t tonic = 0; tonic < 12; ++tonic) {
                const TunerSettings settings{reference, 1, tonic, 0};
                // The map is moved by the same tonic as the settings, so both sides start the
                // scale on the same note.
                const TuningModel model(scale, defaultKeyboardMap(reference, kMiddleC + tonic));
                for (int32_t n = kLowestNoteNumber; n <= kHighestNoteNumber; ++n) {
                    // The note's equal-tempered frequency serves as the input. The reading must
                    // name note n itself, otherwise the targets compared below would belong to
                    // different notes.
                    const NoteReading seed =
                        computeNoteReading(equalTemperamentHz(n - kReferenceNoteNumber, reference), settings, set.rows);
                    ASSERT_TRUE(seed.inRange);
                    ASSERT_EQ(seed.noteNumber, n);
                    // The model counts keys and the calculator counts notes; the difference of the
                    // two reference constants converts one to the other.
                    ASSERT_TRUE(sameBits(model.targetOfKey(n + kReferenceKey - kReferenceNoteNumber), seed.idealHz))
                        << "reference " << reference << " tonic " << tonic << " note " << n;
                }
            }
        }
    }
}

}  // namespace
}  // namespace lumo::core
