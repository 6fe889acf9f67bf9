// The piano technician's reading of the capture stream: with a note locked,
// the string's partials measured over the last second, its f0 and B, and a
// chosen partial against its target; and the note display relative to the
// locked note's target, or to a stretched curve's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/NoteCalculator.h"
#include "core/StretchCurve.h"
#include "core/StringPartials.h"

namespace lumo::core {

// How much of the stream a piano reading looks at: A0's partials 27 Hz apart
// stand clear of each other, and a held note's decay barely shows.
inline constexpr double kPianoHistorySeconds = 1.0;
// The least of it measured, at the start of the stream.
inline constexpr double kPianoShortestSeconds = 0.25;
inline constexpr int32_t kHighestLockedPartial = 16;

// The technician's choices. [pure] value type.
struct PianoChoice {
    int32_t lockedNote = 0;  // concert note, A4 = 57; 0: not locked
    int32_t partial = 0;     // 1 to 16 with a lock: that partial is the reading; 0: none
    bool stretched = false;  // targets raised by the stretch curve
    std::array<double, kPianoKeys> stretchCents{};  // by key, A0 first

    bool locked() const { return lockedNote != 0; }
    // The note's stretch, 0 unstretched or outside A0 to C8.
    double stretchOf(int32_t concertNoteNumber) const;
    // The locked note's target under the panel's own tunings, stretched.
    double lockedTargetHz(const TunerSettings& settings, std::span<const TemperamentTable> rows) const;
};

// A stretch curve as choices take it.
void setStretch(PianoChoice& choice, const std::array<StretchPoint, kPianoKeys>& curve);

// The locked string as the last second shows it. [pure] value type.
struct PianoReading {
    bool measured = false;         // the string was found
    double fundamentalHz = 0.0;    // from the fit
    double inharmonicity = 0.0;    // B; 0 when not measured
    bool inharmonicityMeasured = false;
    int32_t partialCount = 0;      // partials the fit used
    double partialHz = 0.0;        // the chosen partial, 0 when not found
    double partialCents = 0.0;     // against partial number x the target
};

// The stream's last second and its analyser. [any thread], one caller.
class PianoListener {
public:
    // Allocates all it needs: appending and measuring allocate nothing.
    explicit PianoListener(double sampleRateHz);
    double sampleRate() const { return mAnalyzer.sampleRate(); }
    void reset() { mFilled = 0; }
    // Appends a block and reads the string near `targetHz` (the locked note's
    // target).
    PianoReading read(const float* samples, uint32_t count, double targetHz, int32_t partial, int32_t lockedNote) {
        append(samples, count);
        return measure(targetHz, partial, lockedNote);
    }
    // The two steps of read, for a caller that measures less often than it appends.
    void append(const float* samples, uint32_t count);
    PianoReading measure(double targetHz, int32_t partial, int32_t lockedNote);

private:
    std::vector<float> mHistory;  // oldest first
    std::size_t mFilled = 0;
    StringAnalyzer mAnalyzer;
    StringMeasurement mMeasured;
};

// [pure] The display of `frequencyHz` as the note that is locked: that note
// whatever the frequency is nearest to, its deviation from `targetHz`, not in
// range beyond 600 cents.
NoteDisplay lockedNoteDisplay(float frequencyHz, int32_t concertNoteNumber, double targetHz,
                              const TunerSettings& settings);

// [pure] The panel's display under the choices: the seed's when nothing is
// chosen; the locked note's, against its target, or `partial` x its target
// when `frequencyHz` is that partial's; or the nearest note's against its
// stretched target.
NoteDisplay pianoNoteDisplay(float frequencyHz, const PianoChoice& choice, int32_t partial,
                             const TunerSettings& settings, std::span<const TemperamentTable> rows);

}  // namespace lumo::core
