// The road of a capture block: the render thread queues it, the main thread
// turns it into display updates.
#include "LumoStrobeTunerCocoaUIView.h"

#include "DetectionWindow.h"
#include "PanelBlockQueue.h"
#include "Tavi_StrobeView.h"
#include "core/LevelMeter.h"
#include "core/NumericCast.h"

namespace {

// The in-tune light goes dark this long after the last accepted frequency.
constexpr double kInTuneTimeoutSeconds = 0.2;
// The strobe shows only blocks louder than this peak.
constexpr double kStrobePeakThreshold = 0.01;

}  // namespace

void LumoStrobeTunerCocoaUIView::captureBlockArrived(const float* samples, uint32_t frameCount) noexcept {
    // [render thread]; no locks, no allocation. The link delivers only while
    // installed, and the panel installs it after the queue and the source
    // exist and clears it (waiting for a delivery in flight) before freeing
    // them, so both are valid here.
    if (!mBlockQueue) return;
    if (mBlockQueue->push(samples, frameCount) && mBlockSource != nullptr) mBlockSource->signal();
}

void LumoStrobeTunerCocoaUIView::_drainBlocks() {
    // [main thread], from the block source in any of its four modes
    if (!mBlockQueue) return;
    mBlockQueue->drain([this](const float* samples, uint32_t frameCount) {
        // Each block becomes its own immutable copy, which the strobe view may keep.
        Ref<NSData> block = NSData::dataWithBytes(samples, static_cast<size_t>(frameCount) * sizeof(float));
        processBlock(block.get());
    });
}

void LumoStrobeTunerCocoaUIView::processBlock(NSData* block) {
    // [main thread]
    const float peak = peakWithData(block);
    mBlockPeak = peak;
    mPeak = lumo::core::levelNumber(peak);
    updateUI(block);
    // After the update, so that the strobe already has this block's sample
    // rate and the frequency updateTunerUI may just have set.
    const double strobeGate = mMusicianDisplay ? mSensitivityPeak : kStrobePeakThreshold;
    if (mStrobeView != nullptr) mStrobeView->setData(static_cast<double>(peak) > strobeGate ? block : nullptr);
    ++mBlockCount;
}

void LumoStrobeTunerCocoaUIView::updateUI(NSData* block) {
    // [main thread] One time stamp for every comparison and deadline of the block.
    const double t = NSDate::timeIntervalSinceReferenceDate();

    const float rate = sampleRate();
    mSampleRate = rate;
    if (mStrobeView != nullptr) mStrobeView->setSampleRate(rate);

    const float scanned = detectPitch(block);
    mPreciseFrequency = precisePitch(block);
    float f = mPreciseDetectorChosen ? mPreciseFrequency : scanned;
    // The musician's sensitivity gates either detector (the scan has it as its gate).
    if (mMusicianDisplay && !(static_cast<double>(mBlockPeak) > mSensitivityPeak)) f = 0.0f;
    mDetectedFrequency = f;
    const bool accepted = isInDetectionWindow(f);
    if (accepted) {
        mFrequency = f;
        mNextTunerUpdateTime = t + kInTuneTimeoutSeconds;
    }

    // != is true for an unordered pair as well.
    if (mMusicianDisplay) _musicianReading(t, accepted);
    else if (mDisplayFrequency != mFrequency) updateTunerUI();

    if (t > mNextTunerUpdateTime) {
        if (mInTuneDot != nullptr) mInTuneDot->setImage(mGray28x28);
        mNextTunerUpdateTime = t + kInTuneTimeoutSeconds;
    }

    _levelHoldStep(t);
}

float LumoStrobeTunerCocoaUIView::sampleRate() {
    // [main thread] A unit that does not answer leaves 0.0, and with it no pitch.
    double rate = 0.0;
    if (mLink) (void)mLink->sampleRate(&rate);
    return lumo::core::toFloat(rate);
}
