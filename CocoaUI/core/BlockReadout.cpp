#include "core/BlockReadout.h"

#include "core/DetectionWindow.h"
#include "core/NumericCast.h"
#include "core/PitchDetector.h"

namespace lumo::core {
namespace {

float pitchOf(std::optional<PrecisePitchDetector>& detector, double historySeconds, const ReadoutBlock& block) {
    const double rate = block.sampleRateHz;
    if (!(rate > 0.0)) {
        detector.reset();
        return 0.0f;
    }
    if (!detector || detector->sampleRate() != rate) detector.emplace(rate, historySeconds);
    if (block.samples == nullptr) return 0.0f;
    return detector->process(block.samples, block.frameCount);
}

float precisePitch(const ReadoutSettings& settings, ReadoutState& state, const ReadoutBlock& block) {
    const float hz = pitchOf(state.precise, kPreciseHistorySeconds, block);
    const bool onsetLook = settings.quickOnset && settings.preciseChosen;
    if (!onsetLook) state.onset.reset();
    // The onset look hears the whole stream, so that its history is whole
    // when a note starts.
    const float onsetHz = onsetLook ? pitchOf(state.onset, kOnsetHistorySeconds, block) : 0.0f;
    const bool starting = !state.preciseRead;
    state.preciseRead = hz > 0.0f;
    if (hz > 0.0f || !starting || !state.onset) return hz;
    return double(onsetHz) >= kOnsetReachFactor * state.onset->lowestHz() ? onsetHz : 0.0f;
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
    state.preciseHz = precisePitch(settings, state, block);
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
