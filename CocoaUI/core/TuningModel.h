// One tuning: a scale on a keyboard map. Gives the target frequency of a key and
// the nearest key (degree, octave, deviation) of a frequency. The temperaments
// are such scales: twelve degrees, period 2/1, the 1/1 on the tonic's key.
#pragma once

// [pure] Every function here: no state beyond the model, callable from any
// thread; targetOfKey and nearest do not allocate.

#include <cstdint>
#include <span>
#include <string>

#include "core/KeyboardMap.h"
#include "core/ScalaScale.h"
#include "core/Temperaments.h"

namespace lumo::core {

inline constexpr int32_t kMiddleC = 60;  // keys are numbered as MIDI notes: A4 = 69
inline constexpr int32_t kReferenceKey = 69;

// Where a key sits: its degree 0 to N-1, the periods above the 1/1 of the
// middle key, and the repetitions of a map whose formal octave is not the
// period (0 otherwise).
struct KeyPlace {
    bool mapped = false;
    int32_t degree = 0;
    int64_t periods = 0;
    int64_t repetitions = 0;
};

// [pure] A key on a linear map of `degreeCount` degrees with the 1/1 on `middleKey`.
KeyPlace linearPlace(int64_t key, int64_t middleKey, int32_t degreeCount);

// [pure] The arithmetic every target goes through, in the temperaments' order:
// the reference divided by its degree's ratio, times the key's ratio, in single
// precision; then the periods (and repetitions) in double, stored as float.
float placeTargetHz(std::span<const float> ratios, double periodRatio, double octaveRatio, float referenceHz,
                    const KeyPlace& reference, const KeyPlace& key);

struct ScaleReading {
    bool found = false;  // false: no finite positive frequency, or no mapped key
    int64_t key = 0;
    int32_t degree = 0;   // 0 to degreeCount - 1
    int32_t octave = 0;   // the middle key's MIDI octave (60 and 69: 4) plus the periods
    float targetHz = 0.0f;
    float deviationSemitones = 0.0f;  // 12 log2(f / target): positive is sharp
};

class TuningModel {
public:
    // The scale on the map; without a map, the default one with the reference
    // frequency on key 69 and the 1/1 on `middleKey`.
    TuningModel(Scale scale, KeyboardMap map);

    // [pure] The seed's temperament on a tonic (pitch class, any integer taken
    // modulo 12): its 1/1 on key 60 + tonic, the reference on key 69.
    static TuningModel ofTemperament(const TemperamentTable& row, int32_t tonic, float referenceHz);

    KeyPlace placeOfKey(int64_t key) const;
    // 0 for a key outside the map's range or one that plays no degree.
    float targetOfKey(int64_t key) const;
    // The mapped key, within the map's range, whose target lies nearest in pitch.
    ScaleReading nearest(float frequencyHz) const { return nearest(frequencyHz, mMap.referenceHz); }
    // The same with the reference frequency on the reference key given anew,
    // for a model that follows a reference pitch setting without being made again.
    ScaleReading nearest(float frequencyHz, float referenceHz) const;

    const Scale& scale() const { return mScale; }
    const KeyboardMap& map() const { return mMap; }
    std::size_t degreeCount() const { return mScale.degreeCount(); }

private:
    bool inRange(int64_t key) const;
    int32_t octaveOf(const KeyPlace& place) const;

    Scale mScale;
    KeyboardMap mMap;
    double mOctaveRatio = 0.0;  // the formal octave's interval, when it is not the period
    KeyPlace mReferencePlace;
};

}  // namespace lumo::core
