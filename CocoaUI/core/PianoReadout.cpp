/*
 * Turns captured sound into a piano string reading and a note display, both judged against a
 * target that may carry a per-key stretch. The listener keeps the newest samples in a fixed-size
 * history: append fills it, and measure passes the filled part to the string analyser, so enough
 * must be appended before anything can be read. The display functions keep no state: with a lock
 * they compare with the locked note's target, otherwise they correct the nearest note's reading
 * for its stretch.
 */
#include "core/PianoReadout.h"

#include <algorithm>
#include <cmath>

#include "core/NoteLock.h"
#include "core/NumericCast.h"
#include "core/TextFormat.h"

namespace lumo::core {

double PianoChoice::stretchOf(int32_t concertNoteNumber) const {
    if (!stretched || concertNoteNumber < kLowestNoteNumber || concertNoteNumber > kHighestNoteNumber) return 0.0;
    return stretchCents[static_cast<std::size_t>(pianoKey(concertNoteNumber) - 1)];
}

double PianoChoice::lockedTargetHz(const TunerSettings& settings, std::span<const TemperamentTable> rows) const {
    // The target lookup takes MIDI keys, so note 57 goes in as 69, while the stretch is looked up
    // by the note number itself.
    return stretchedTargetHz(temperamentTargetOfKey(keyOfNote(lockedNote), settings, rows), stretchOf(lockedNote));
}

void setStretch(PianoChoice& choice, const std::array<StretchPoint, kPianoKeys>& curve) {
    choice.stretched = true;
    for (std::size_t k = 0; k < curve.size(); ++k) choice.stretchCents[k] = curve[k].cents;
}

// The history's size is fixed here and bounds mFilled; a zero or negative rate still gets 16
// samples.
PianoListener::PianoListener(double sampleRateHz)
    : mHistory(static_cast<std::size_t>(std::max(16.0, sampleRateHz * kPianoHistorySeconds))),
      mAnalyzer(sampleRateHz) {
    mAnalyzer.reserve(mHistory.size());
    mMeasured.partials.reserve(static_cast<std::size_t>(kHighestMeasuredPartial));
}

void PianoListener::append(const float* samples, uint32_t count) {
    const std::size_t size = mHistory.size();
    if (count >= size) {
        std::copy(samples + (count - size), samples + count, mHistory.begin());
        mFilled = size;
    } else if (mFilled + count <= size) {
        std::copy(samples, samples + count, mHistory.begin() + static_cast<std::ptrdiff_t>(mFilled));
        mFilled += count;
    } else {
        // With room for 48000, 47000 filled and 2000 arriving, drop is 1000: the 46000 newest move
        // to the front and the block follows them. As count is below size here, drop stays below
        // mFilled.
        const std::size_t drop = mFilled + count - size;
        std::copy(mHistory.begin() + static_cast<std::ptrdiff_t>(drop),
                  mHistory.begin() + static_cast<std::ptrdiff_t>(mFilled), mHistory.begin());
        mFilled -= drop;
        std::copy(samples, samples + count, mHistory.begin() + static_cast<std::ptrdiff_t>(mFilled));
        mFilled += count;
    }
}

PianoReading PianoListener::measure(double targetHz, int32_t partial, int32_t lockedNote) {
    PianoReading r;
    // The negated comparison also turns away a NaN target. At 48 kHz, fewer than 12000 samples
    // give an unmeasured reading.
    if (static_cast<double>(mFilled) < kPianoShortestSeconds * sampleRate() || !(targetHz > 0.0)) return r;
    StringSearch search;
    search.expectedHz = targetHz;
    search.inharmonicityGuess = typicalInharmonicity(lockedNote);
    search.highestPartial = std::max<int32_t>(kHighestMeasuredPartial, partial);
    mAnalyzer.measure(mHistory.data(), mFilled, search, mMeasured);
    const StringMeasurement& m = mMeasured;
    if (!m.found) return r;
    r.measured = true;
    r.fundamentalHz = m.fit.fundamentalHz;
    r.inharmonicityMeasured = m.fit.inharmonicityMeasured;
    r.inharmonicity = m.fit.inharmonicityMeasured ? m.fit.inharmonicity : 0.0;
    r.partialCount = static_cast<int32_t>(m.partials.size());
    if (partial >= 1) {
        if (const MeasuredPartial* p = m.partial(partial)) {
            r.partialHz = p->hz;
            // With a target of 440 Hz, partial 2 found at 882 Hz is compared with 880 Hz and reads
            // about +3.9 cents.
            r.partialCents = 1200.0 * std::log2(p->hz / (partial * targetHz));
        }
    }
    return r;
}

NoteDisplay lockedNoteDisplay(float frequencyHz, int32_t concertNoteNumber, double targetHz,
                              const TunerSettings& settings) {
    NoteReading d;
    const std::optional<double> cents = lockedCents(static_cast<double>(frequencyHz), targetHz);
    if (!cents) return NoteDisplay{};
    d.inRange = true;
    d.noteNumber = concertNoteNumber;
    d.pitchClass = ((concertNoteNumber % 12) + 12) % 12;
    d.octave = (concertNoteNumber - d.pitchClass) / 12;
    const int32_t written = concertNoteNumber - settings.transpose;
    // Adding 12 keeps the class in 0 to 11 below zero: a written note of -3 gives class 9, octave
    // -1.
    d.writtenPitchClass = ((written % 12) + 12) % 12;
    d.writtenOctave = (written - d.writtenPitchClass) / 12;
    d.noteLetter = gNoteLetterTable[static_cast<std::size_t>(d.writtenPitchClass)];
    d.accidental = gAccidentalTable[static_cast<std::size_t>(d.writtenPitchClass)];
    // A note's centre lies at its number plus a half: note 57 read 20 cents sharp gives 57.7.
    d.notePosition = toFloat(static_cast<double>(concertNoteNumber) + 0.5 + *cents / 100.0);
    d.deviationSemitones = toFloat(*cents / 100.0);
    d.idealHz = toFloat(targetHz);
    return displayOfReading(d, frequencyHz);
}

NoteDisplay pianoNoteDisplay(float frequencyHz, const PianoChoice& choice, int32_t partial,
                             const TunerSettings& settings, std::span<const TemperamentTable> rows) {
    // Partial 0 counts as 1, the plain target.
    if (choice.locked())
        return lockedNoteDisplay(frequencyHz, choice.lockedNote,
                                 std::max(partial, 1) * choice.lockedTargetHz(settings, rows), settings);
    NoteReading r = computeNoteReading(frequencyHz, settings, rows);
    if (choice.stretched && r.inRange) {
        // Raise the target first, since the deviation is taken from it.
        r.idealHz = stretchedTargetHz(r.idealHz, choice.stretchOf(r.noteNumber));
        r.deviationSemitones =
            toFloat(12.0 * std::log2(static_cast<double>(frequencyHz) / static_cast<double>(r.idealHz)));
    }
    return displayOfReading(r, frequencyHz);
}

}  // namespace lumo::core
