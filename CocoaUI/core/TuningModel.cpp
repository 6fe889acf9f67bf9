/*
 * Converts keys to frequencies and finds the key nearest to a frequency. placeOfKey resolves a key
 * to a degree, periods and repetitions, and placeTargetHz turns that place, taken relative to the
 * reference key's, into a frequency. targetOfKey and nearest both go through this pair, so they
 * agree on a key's target for the same reference frequency. The constructor fixes the octave ratio
 * and the reference place that the other methods read.
 */
#include "core/TuningModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/NoteCalculator.h"
#include "core/NumericCast.h"

namespace lumo::core {

namespace {

// C++ division truncates towards zero, but keys below the middle key need the lower quotient: -1
// over 12 gives -1 here, not 0.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// Keys this far from the middle key are beyond any frequency a float holds.
constexpr int64_t kFarthestKey = int64_t{1} << 40;

}  // namespace

// With middle key 60 and twelve degrees, key 69 is degree 9 in period 0, and key 59 is degree 11
// in period -1.
KeyPlace linearPlace(int64_t key, int64_t middleKey, int32_t degreeCount) {
    const int64_t offset = key - middleKey;
    return {true, static_cast<int32_t>(floorMod(offset, degreeCount)), floorDiv(offset, degreeCount), 0};
}

float placeTargetHz(std::span<const float> ratios, double periodRatio, double octaveRatio, float referenceHz,
                    const KeyPlace& reference, const KeyPlace& key) {
    float x = referenceHz / ratios[static_cast<std::size_t>(reference.degree)];
    x = x * ratios[static_cast<std::size_t>(key.degree)];
    double factor = std::pow(periodRatio, static_cast<double>(key.periods - reference.periods));
    // The model's octaveRatio is 0 when the map has no separate formal octave; repetitions are
    // then 0 on both sides, and the 0 stays out of the product.
    if (key.repetitions != reference.repetitions)
        factor *= std::pow(octaveRatio, static_cast<double>(key.repetitions - reference.repetitions));
    return toFloat(static_cast<double>(x) * factor);
}

TuningModel::TuningModel(Scale scale, KeyboardMap map) : mScale(std::move(scale)), mMap(std::move(map)) {
    const auto n = static_cast<int64_t>(mScale.degreeCount());
    // mOctaveRatio stays 0 when the formal octave is the period, which placeOfKey and nearest take
    // as the sign of that case. Otherwise, with twelve degrees, period 2 and 1.5 on degree 7,
    // octaveDegree 19 gives 1.5 times 2, or 3.
    if (mMap.mapSize > 0 && mMap.octaveDegree != n) {
        const int64_t o = mMap.octaveDegree;
        mOctaveRatio = static_cast<double>(mScale.ratios[static_cast<std::size_t>(floorMod(o, n))]) *
                       std::pow(mScale.periodRatio, static_cast<double>(floorDiv(o, n)));
    }
    // Must come after mOctaveRatio is set, because placeOfKey chooses its branch by it.
    mReferencePlace = placeOfKey(mMap.referenceKey);
}

TuningModel TuningModel::ofTemperament(const TemperamentTable& row, int32_t tonic, float referenceHz) {
    return TuningModel(scaleOfTemperament(row, {}), defaultKeyboardMap(referenceHz, kMiddleC + normalizedTonic(tonic)));
}

KeyPlace TuningModel::placeOfKey(int64_t key) const {
    const auto n = static_cast<int32_t>(mScale.degreeCount());
    if (mMap.mapSize == 0) return linearPlace(key, mMap.middleKey, n);
    const int64_t offset = key - mMap.middleKey;
    const int32_t entry = mMap.mapping[static_cast<std::size_t>(floorMod(offset, mMap.mapSize))];
    if (entry == kUnmappedKey) return {};
    const int64_t repetitions = floorDiv(offset, mMap.mapSize);
    // Repetitions of the map are whole periods here and fold into the degree number: with seven
    // degrees, entry 4 one repetition up is 11, so degree 4 in period 1.
    if (mOctaveRatio == 0.0) return linearPlace(entry + repetitions * n, 0, n);
    return {true, static_cast<int32_t>(floorMod(entry, n)), floorDiv(entry, n), repetitions};
}

bool TuningModel::inRange(int64_t key) const {
    if (!mMap.bounded) return key > -kFarthestKey && key < kFarthestKey;
    return key >= mMap.firstKey && key <= mMap.lastKey;
}

float TuningModel::targetOfKey(int64_t key) const {
    if (!inRange(key)) return 0.0f;
    const KeyPlace place = placeOfKey(key);
    if (!place.mapped) return 0.0f;
    return placeTargetHz(mScale.ratios, mScale.periodRatio, mOctaveRatio, mMap.referenceHz, mReferencePlace, place);
}

int32_t TuningModel::octaveOf(const KeyPlace& place) const {
    // Octaves change at the 1/1, not at C: with the middle key on 69, key 68 lies in period -1 and
    // reads octave 3.
    const int64_t octave = floorDiv(mMap.middleKey, 12) - 1 + place.periods + place.repetitions;
    return static_cast<int32_t>(std::clamp<int64_t>(octave, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

ScaleReading TuningModel::nearest(float frequencyHz, float referenceHz) const {
    ScaleReading best;
    if (!(frequencyHz > 0.0f) || !std::isfinite(frequencyHz)) return best;

    int64_t low = mMap.firstKey;
    int64_t high = mMap.lastKey;
    if (!mMap.bounded) {
        // The keys repeat every pattern at one period (or formal octave) higher:
        // look from one pattern below the frequency's to one above.
        const int64_t pattern = mMap.mapSize > 0 ? mMap.mapSize : static_cast<int64_t>(mScale.degreeCount());
        const double step = mOctaveRatio != 0.0 ? mOctaveRatio : mScale.periodRatio;
        const double anchor = static_cast<double>(referenceHz);
        const double position = std::floor(std::log(static_cast<double>(frequencyHz) / anchor) / std::log(step));
        // Negated to catch NaN too, as from a negative reference. The bound also keeps the cast
        // and the product with pattern well inside int64_t.
        if (!(std::fabs(position) < static_cast<double>(kFarthestKey / (2 * pattern + 2)))) return best;
        // For 1000 Hz against 440 Hz on key 69 with twelve degrees and period 2, position is 1 and
        // centre 81, so keys 57 to 105 are searched.
        const int64_t centre = mMap.referenceKey + static_cast<int64_t>(position) * pattern;
        low = centre - 2 * pattern;
        high = centre + 2 * pattern;
    }
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int64_t key = low; key <= high; ++key) {
        const KeyPlace place = placeOfKey(key);
        if (!place.mapped) continue;
        // mReferencePlace holds for any referenceHz, since it depends on the scale and map alone.
        const float target =
            placeTargetHz(mScale.ratios, mScale.periodRatio, mOctaveRatio, referenceHz, mReferencePlace, place);
        if (!(target > 0.0f) || !std::isfinite(target)) continue;
        const float quotient = frequencyHz / target;
        const double semitones = 12.0 * std::log2(static_cast<double>(quotient));
        // Strictly less, so of keys equally near, the lowest is kept.
        if (std::fabs(semitones) < bestDistance) {
            bestDistance = std::fabs(semitones);
            best = {true, key, place.degree, octaveOf(place), target, toFloat(semitones)};
        }
    }
    return best;
}

}  // namespace lumo::core
