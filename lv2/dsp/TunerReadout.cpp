#include "TunerReadout.h"

#include <algorithm>
#include <utility>

#include "core/NeedleGeometry.h"
#include "core/PrecisePitch.h"
#include "OutputRanges.h"
#include "TunerPorts.h"
#include "core/NoteLock.h"

namespace lumo::lv2 {

TunerReadout::TunerReadout(double sampleRateHz, StringMeasuring measuring)
    : mSampleRateHz(sampleRateHz), mSecondsPerFrame(sampleRateHz > 0.0 ? 1.0 / sampleRateHz : 0.0) {
    core::prepareReadout(mState, sampleRateHz);
    if (measuring != StringMeasuring::Never && sampleRateHz > 0.0 && sampleRateHz <= kPianoMeasuredRateHz)
        mPiano.emplace(sampleRateHz);
    if (measuring == StringMeasuring::Sparse) mMeasureEvery = uint64_t(kSparseMeasureSeconds * sampleRateHz);
}

void TunerReadout::reset() {
    // Everything anew but the precise detector's storage.
    std::optional<core::PrecisePitchDetector> precise = std::move(mState.precise);
    mState = {};
    mState.precise = std::move(precise);
    restartPrecise();
    mValues = {};
    mNow = 0.0;
    mPianoReading = {};
    mMeasuredLock = {};
    mMeasuredTargetHz = 0.0;
    mSinceMeasured = 0;
}

namespace {

// The note, its deviation and whether it is in tune: under the settings'
// tuning, or the scale's nearest key. False outside the tuning's range.
struct Note {
    bool found = false;
    int64_t midiNote = 0;
    float deviationSemitones = 0.0f;
    int32_t degree = 0;
};

Note noteOf(float hz, const core::TunerSettings& settings, std::span<const core::TemperamentTable> rows,
            const core::TuningModel* scale) {
    if (scale != nullptr) {
        const float reference = scale->map().bounded ? scale->map().referenceHz : settings.referencePitchHz;
        const core::ScaleReading r = scale->nearest(hz, reference);
        return {r.found, r.key, r.deviationSemitones, r.degree};
    }
    // A temperament is a 12-degree scale on the tonic.
    const core::NoteReading reading = core::computeNoteReading(hz, settings, rows);
    const int32_t degree = ((reading.noteNumber - settings.tonic) % 12 + 12) % 12;
    return {reading.inRange, reading.noteNumber + kMidiNoteOffset, reading.deviationSemitones, degree};
}

}  // namespace

void TunerReadout::addBlock(const float* samples, uint32_t frameCount, uint64_t elapsedFrames,
                            const core::TunerSettings& settings, std::span<const core::TemperamentTable> rows,
                            const core::TuningModel* scale, const PianoLock& lock) {
    mNow += static_cast<double>(elapsedFrames) * mSecondsPerFrame;
    const core::ReadoutEvents events =
        core::readBlock(core::ReadoutSettings{}, mState, {samples, frameCount, mSampleRateHz, mNow});
    mValues.level = static_cast<float>(mState.level.level);
    mValues.frequencyHz = events.accepted ? mState.detectedHz : 0.0f;

    // Settings may have changed since the last block: read the kept frequency anew.
    const Note shown = noteOf(mState.frequencyHz, settings, rows, scale);
    if (shown.found) {
        mValues.midiNote = static_cast<float>(shown.midiNote);
        mValues.cents = shown.deviationSemitones * 100.0f;
        mValues.degree = static_cast<float>(shown.degree);
        const int32_t wholeCents = core::centsFromDeviation(shown.deviationSemitones);
        mValues.inTune = core::meterLights(wholeCents).inTune == core::DotImage::Green28 ? 1.0f : 0.0f;
    }
    if (mState.inTuneDark) mValues.inTune = 0.0f;

    // A tone the panel's detector finds above the precise detector's range is
    // read by it only as a subharmonic: nothing is read.
    mValues.preciseHz = mState.detectedHz > core::kPreciseHighestHz ? 0.0f : mState.preciseHz;
    const Note precise = noteOf(mValues.preciseHz, settings, rows, scale);
    mValues.preciseCents = precise.found ? precise.deviationSemitones * 100.0f : 0.0f;
    readPiano(samples, frameCount, elapsedFrames, settings, rows, scale, lock);
}

// The locked string as the panel reads it: the chosen partial, or the
// fundamental its partials fit (the detectors read stretched partials sharp),
// or, before the string is measured, the detector's frequency.
void TunerReadout::readPiano(const float* samples, uint32_t frameCount, uint64_t elapsedFrames,
                             const core::TunerSettings& settings, std::span<const core::TemperamentTable> rows,
                             const core::TuningModel* scale, const PianoLock& lock) {
    if (lock.midiNote < kLowestLockedMidiNote) {
        if (mPiano) mPiano->reset();
        mPianoReading = {};
        mMeasuredLock = {};
        mValues.lockedCents = mValues.fundamentalHz = mValues.inharmonicity = mValues.partialHz = 0.0f;
        mValues.lockTargetHz = 0.0f;
        return;
    }
    const int32_t concert = lock.midiNote - kMidiNoteOffset;
    const double target = scale != nullptr ? double(scale->targetOfKey(lock.midiNote))
                                           : double(core::temperamentTargetOfKey(lock.midiNote, settings, rows));
    if (mPiano) {
        if (samples != nullptr) mPiano->append(samples, frameCount);
        mSinceMeasured += elapsedFrames;
        if (mMeasureEvery == 0 || mSinceMeasured >= mMeasureEvery || !(lock == mMeasuredLock) ||
            target != mMeasuredTargetHz) {
            mPianoReading = mPiano->measure(target, lock.partial, concert);
            mMeasuredLock = lock;
            mMeasuredTargetHz = target;
            mSinceMeasured = 0;
        }
    }
    const core::PianoReading& r = mPianoReading;
    const double shown = lock.partial >= 1 ? r.partialHz : r.measured ? r.fundamentalHz : double(mState.frequencyHz);
    const std::optional<double> cents = core::lockedCents(shown, std::max(lock.partial, 1) * target);
    mValues.lockedCents = cents ? float(*cents) : 0.0f;
    mValues.fundamentalHz = float(r.fundamentalHz);
    mValues.inharmonicity = float(r.inharmonicity);
    mValues.partialHz = float(r.partialHz);
    mValues.lockTargetHz = float(target);
}

}  // namespace lumo::lv2
