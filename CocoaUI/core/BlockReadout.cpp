#include "core/BlockReadout.h"

#include "core/DetectionWindow.h"
#include "core/NumericCast.h"
#include "core/PitchDetector.h"

namespace lumo::core {
namespace {

// The detector for the block's rate (made anew when it changes, dropped at a
// rate of 0); nullptr when there is none or the block has no samples.
PrecisePitchDetector* detectorFor(std::optional<PrecisePitchDetector>& detector, double historySeconds,
                                  const ReadoutBlock& block) {
    const double rate = block.sampleRateHz;
    if (!(rate > 0.0)) {
        detector.reset();
        return nullptr;
    }
    if (!detector || detector->sampleRate() != rate) detector.emplace(rate, historySeconds);
    return block.samples != nullptr ? &*detector : nullptr;
}

// `heard`: the block passes the gate, without which no reading is shown.
float precisePitch(const ReadoutSettings& settings, ReadoutState& state, const ReadoutBlock& block, bool heard) {
    PrecisePitchDetector* precise = detectorFor(state.precise, kPreciseHistorySeconds, block);
    const float hz = precise ? precise->process(block.samples, block.frameCount) : 0.0f;
    const bool starting = !state.preciseRead;
    state.preciseRead = hz > 0.0f;
    if (!(settings.quickOnset && settings.preciseChosen)) {
        state.onset.reset();
        return hz;
    }
    // The onset look hears the whole stream, so that its history is whole
    // when a note starts, and searches it only then.
    PrecisePitchDetector* onset = detectorFor(state.onset, kOnsetHistorySeconds, block);
    if (!onset) return hz;
    if (hz > 0.0f || !starting || !heard) {
        onset->listen(block.samples, block.frameCount);
        return hz;
    }
    const float onsetHz = onset->process(block.samples, block.frameCount);
    return double(onsetHz) >= kOnsetReachFactor * onset->lowestHz() ? onsetHz : 0.0f;
}

PianoReading pianoReading(const ReadoutSettings& settings, ReadoutState& state, const ReadoutBlock& block) {
    const double rate = block.sampleRateHz;
    if (settings.lockedNote == 0 || !(rate > 0.0)) {
        state.piano.reset();
        return PianoReading{};
    }
    if (!state.piano || state.piano->sampleRate() != rate) state.piano.emplace(rate);
    if (block.samples == nullptr) return PianoReading{};
    return state.piano->read(block.samples, block.frameCount, settings.lockedTargetHz, settings.partial,
                             settings.lockedNote);
}

}  // namespace

void prepareReadout(ReadoutState& state, double sampleRateHz) {
    if (sampleRateHz > 0.0) state.precise.emplace(sampleRateHz);
}

ReadoutEvents readBlock(const ReadoutSettings& settings, ReadoutState& state, const ReadoutBlock& block) {
    const uint32_t n = block.samples != nullptr ? block.frameCount : 0;
    state.peak = n != 0 ? peakMagnitude(block.samples, n) : 0.0f;
    state.level.level = levelNumber(state.peak);

    const double gate = settings.sensitivityPeak.value_or(kDetectorAmplitudeGate);
    state.scannedHz = n != 0 ? detectPitch(block.samples, n, toFloat(block.sampleRateHz), gate) : 0.0f;
    state.preciseHz = precisePitch(settings, state, block, !settings.sensitivityPeak || double(state.peak) > gate);
    state.pianoReading = pianoReading(settings, state, block);
    float f = settings.preciseChosen ? state.preciseHz : state.scannedHz;
    if (settings.sensitivityPeak && !(static_cast<double>(state.peak) > gate)) f = 0.0f;
    state.detectedHz = f;

    ReadoutEvents events;
    events.accepted = isInDetectionWindow(f);
    if (events.accepted) {
        state.frequencyHz = f;
        state.inTuneDeadline = block.time + kInTuneTimeoutSeconds;
        state.inTuneDark = false;
    }
    // != is true for an unordered pair as well.
    events.noteChanged = state.shownHz != state.frequencyHz;
    // Once dark the light is put out again every timeout, whatever lit it since.
    if (block.time > state.inTuneDeadline) {
        events.inTuneExpired = true;
        state.inTuneDark = true;
        state.inTuneDeadline = block.time + kInTuneTimeoutSeconds;
    }
    events.levelLights = state.level.step(block.time);
    if (settings.idleAfterSilence) {
        if (events.accepted) state.idle.heard(block.time);
        events.idle = state.idle.idle(block.time);
    }
    return events;
}

}  // namespace lumo::core
