#include "TunerReadout.h"

#include "DetectionWindow.h"
#include "core/LevelMeter.h"
#include "core/NeedleGeometry.h"
#include "core/NumericCast.h"
#include "core/PitchDetector.h"
#include "TunerPorts.h"

namespace lumo::lv2 {
namespace {

// The panel's in-tune light goes dark this long after the last accepted frequency.
constexpr double kInTuneTimeoutSeconds = 0.2;

}  // namespace

TunerReadout::TunerReadout(double sampleRateHz)
    : mPrecise(sampleRateHz),
      mSampleRateHz(core::toFloat(sampleRateHz)),
      mSecondsPerFrame(sampleRateHz > 0.0 ? 1.0 / sampleRateHz : 0.0) {}

void TunerReadout::reset() {
    mValues = {};
    mPrecise.reset();
    mNow = 0.0;
    mInTuneDeadline = 0.0;
    mFrequencyHz = 0.0f;
    mDetectedHz = 0.0f;
}

// [render thread] or the worker; no allocation
void TunerReadout::addBlock(const float* samples, uint32_t frameCount, uint64_t elapsedFrames,
                            const core::TunerSettings& settings, std::span<const core::TemperamentTable> rows) {
    mNow += static_cast<double>(elapsedFrames) * mSecondsPerFrame;
    mValues.level = static_cast<float>(core::levelNumber(core::peakMagnitude(samples, frameCount)));

    const float f = core::detectPitch(samples, frameCount, mSampleRateHz);
    mDetectedHz = f;
    const bool accepted = isInDetectionWindow(f);
    mValues.frequencyHz = accepted ? f : 0.0f;
    if (accepted) {
        mFrequencyHz = f;
        mInTuneDeadline = mNow + kInTuneTimeoutSeconds;
    }
    // Settings may have changed since the last block: read the shown frequency anew.
    const core::NoteReading reading = core::computeNoteReading(mFrequencyHz, settings, rows);
    if (reading.inRange) {
        mValues.midiNote = static_cast<float>(reading.noteNumber + kMidiNoteOffset);
        mValues.cents = reading.deviationSemitones * 100.0f;
        const int32_t wholeCents = core::centsFromDeviation(reading.deviationSemitones);
        mValues.inTune = core::meterLights(wholeCents).inTune == core::DotImage::Green28 ? 1.0f : 0.0f;
    }
    if (mNow > mInTuneDeadline) mValues.inTune = 0.0f;

    // The precise detector reads every block it is given, as the panel's does.
    mValues.preciseHz = mPrecise.process(samples, frameCount);
    const core::NoteReading precise = core::computeNoteReading(mValues.preciseHz, settings, rows);
    mValues.preciseCents = precise.inRange ? precise.deviationSemitones * 100.0f : 0.0f;
}

}  // namespace lumo::lv2
