#include "TunerReadout.h"

#include <utility>

#include "core/NeedleGeometry.h"
#include "TunerPorts.h"

namespace lumo::lv2 {

TunerReadout::TunerReadout(double sampleRateHz)
    : mSampleRateHz(sampleRateHz), mSecondsPerFrame(sampleRateHz > 0.0 ? 1.0 / sampleRateHz : 0.0) {
    core::prepareReadout(mState, sampleRateHz);
}

void TunerReadout::reset() {
    // Everything anew but the precise detector's storage.
    std::optional<core::PrecisePitchDetector> precise = std::move(mState.precise);
    mState = {};
    mState.precise = std::move(precise);
    restartPrecise();
    mValues = {};
    mNow = 0.0;
}

void TunerReadout::addBlock(const float* samples, uint32_t frameCount, uint64_t elapsedFrames,
                            const core::TunerSettings& settings, std::span<const core::TemperamentTable> rows) {
    mNow += static_cast<double>(elapsedFrames) * mSecondsPerFrame;
    const core::ReadoutEvents events =
        core::readBlock(core::ReadoutSettings{}, mState, {samples, frameCount, mSampleRateHz, mNow});
    mValues.level = static_cast<float>(mState.level.level);
    mValues.frequencyHz = events.accepted ? mState.detectedHz : 0.0f;

    // Settings may have changed since the last block: read the kept frequency anew.
    const core::NoteReading reading = core::computeNoteReading(mState.frequencyHz, settings, rows);
    if (reading.inRange) {
        mValues.midiNote = static_cast<float>(reading.noteNumber + kMidiNoteOffset);
        mValues.cents = reading.deviationSemitones * 100.0f;
        const int32_t wholeCents = core::centsFromDeviation(reading.deviationSemitones);
        mValues.inTune = core::meterLights(wholeCents).inTune == core::DotImage::Green28 ? 1.0f : 0.0f;
    }
    if (mState.inTuneDark) mValues.inTune = 0.0f;

    mValues.preciseHz = mState.preciseHz;
    const core::NoteReading precise = core::computeNoteReading(mValues.preciseHz, settings, rows);
    mValues.preciseCents = precise.inRange ? precise.deviationSemitones * 100.0f : 0.0f;
}

}  // namespace lumo::lv2
