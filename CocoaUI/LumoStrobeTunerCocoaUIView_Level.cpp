// Pitch and level of a block: thin methods over the core's detector and meter.
#include "LumoStrobeTunerCocoaUIView.h"

#include "core/PitchDetector.h"

namespace {

// A block is 4 x N bytes of float samples; a trailing partial sample is ignored.
uint32_t sampleCount(const NSData* block) {
    if (block == nullptr || block->bytes() == nullptr) return 0;
    const size_t count = block->length() / sizeof(float);
    return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

const float* samplesOf(const NSData* block) { return static_cast<const float*>(block->bytes()); }

}  // namespace

// The panel's level fields, which the core's meter reads and writes as one.
lumo::core::LevelMeterState LumoStrobeTunerCocoaUIView::_levelState() const {
    return {mPeak, mDisplayPeak, mPeakHold, mDisplayPeakHold, mNextPeakHoldTime};
}

void LumoStrobeTunerCocoaUIView::_storeLevelState(const lumo::core::LevelMeterState& state) {
    mPeak = state.level;
    mDisplayPeak = state.shownLevel;
    mPeakHold = state.holdLevel;
    mDisplayPeakHold = state.shownHoldLevel;
    mNextPeakHoldTime = state.holdReleaseTime;
}

float LumoStrobeTunerCocoaUIView::detectPitch(NSData* block) {
    // [main thread]; reads mSampleRate, which updateUI stores just before
    const uint32_t n = sampleCount(block);
    if (n == 0) return 0.0f;
    return lumo::core::detectPitch(samplesOf(block), n, mSampleRate, mSensitivityPeak);
}

float LumoStrobeTunerCocoaUIView::peakWithData(NSData* block) {
    // [main thread]
    const uint32_t n = sampleCount(block);
    if (n == 0) return 0.0f;
    return lumo::core::peakMagnitude(samplesOf(block), n);
}

void LumoStrobeTunerCocoaUIView::setLevelMeter() {
    // [main thread]
    lumo::core::LevelMeterState state = _levelState();
    const lumo::core::LevelLights lights = state.show();
    _storeLevelState(state);
    _showLevelLights(lights);
}

void LumoStrobeTunerCocoaUIView::_levelHoldStep(double t) {
    // [main thread]; the hold step of the update cycle, after mPeak was set
    lumo::core::LevelMeterState state = _levelState();
    const std::optional<lumo::core::LevelLights> redraw = state.step(t);
    _storeLevelState(state);
    if (redraw) _showLevelLights(*redraw);
}

void LumoStrobeTunerCocoaUIView::_showLevelLights(const lumo::core::LevelLights& lights) {
    // [main thread] All eight every time, top light first.
    NSImageView* const column[8] = {mLevel0, mLevel1, mLevel2, mLevel3, mLevel4, mLevel5, mLevel6, mLevel7};
    for (int i = 7; i >= 0; --i) {
        NSImage* image = nullptr;
        switch (lights[static_cast<size_t>(i)]) {
            case lumo::core::LevelLight::Gray: image = mGray16x16.get(); break;
            case lumo::core::LevelLight::Green: image = mGreen16x16.get(); break;
            case lumo::core::LevelLight::Yellow: image = mYellow16x16.get(); break;
            case lumo::core::LevelLight::Red: image = mRed16x16.get(); break;
        }
        if (column[i] != nullptr) column[i]->setImage(image);
    }
}
