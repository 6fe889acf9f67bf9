// The road of a capture block: the render thread queues it, the main thread
// reads it with the core's block readout and shows what changed.
#include "LumoStrobeTunerCocoaUIView.h"

#include "PanelBlockQueue.h"
#include "Tavi_StrobeView.h"
#include "core/NumericCast.h"

namespace {

// The strobe shows only blocks louder than this peak.
constexpr double kStrobePeakThreshold = 0.01;

// A block is 4 x N bytes of float samples; a trailing partial sample is ignored.
uint32_t sampleCount(const NSData* block) {
    if (block == nullptr || block->bytes() == nullptr) return 0;
    const size_t count = block->length() / sizeof(float);
    return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

const float* samplesOf(const NSData* block) {
    return block != nullptr ? static_cast<const float*>(block->bytes()) : nullptr;
}

}  // namespace

void LumoStrobeTunerCocoaUIView::captureBlockArrived(const float* samples, uint32_t frameCount) noexcept {
    // [render thread]; no locks, no allocation. The link delivers only while
    // installed, and the panel installs it after the queue and the source
    // exist and clears it (waiting for a delivery in flight) before freeing
    // them, so both are valid here.
    if (!mBlockQueue) return;
    if (mBlockQueue->push(samples, frameCount) && mBlockSource != nullptr) mBlockSource->signal();
}

void LumoStrobeTunerCocoaUIView::captureBlockOnMainThread(const float* samples, uint32_t frameCount) {
    if (!mBlockQueue) return;
    _drainBlocks();
    _processSamples(samples, frameCount);
}

void LumoStrobeTunerCocoaUIView::_drainBlocks() {
    // From the block source in any of its four modes
    if (!mBlockQueue) return;
    mBlockQueue->drain([this](const float* samples, uint32_t frameCount) { _processSamples(samples, frameCount); });
}

void LumoStrobeTunerCocoaUIView::_processSamples(const float* samples, uint32_t frameCount) {
    // Each block becomes its own immutable copy, which the strobe view may keep.
    Ref<NSData> block = NSData::dataWithBytes(samples, static_cast<size_t>(frameCount) * sizeof(float));
    processBlock(block.get());
}

void LumoStrobeTunerCocoaUIView::processBlock(NSData* block) {
    // One time stamp for every comparison and deadline of the block.
    const double t = NSDate::timeIntervalSinceReferenceDate();

    const float rate = sampleRate();
    mSampleRate = rate;
    if (mStrobeView != nullptr) mStrobeView->setSampleRate(rate);

    mReadoutSettings.lockedNote = mPiano.lockedNote;
    mReadoutSettings.partial = mPiano.locked() ? mPiano.partial : 0;
    mReadoutSettings.lockedTargetHz = mPiano.locked() ? _lockedTargetHz() : 0.0;
    const lumo::core::ReadoutEvents events =
        lumo::core::readBlock(mReadoutSettings, mReadout, {samplesOf(block), sampleCount(block), rate, t});
    if (mMusicianDisplay) _musicianReading(t, events);
    // A locked string's reading changes with every block, whatever the detector's.
    else if (events.noteChanged || mPiano.locked()) updateTunerUI();
    if (events.inTuneExpired && mInTuneDot != nullptr) mInTuneDot->setImage(mGray28x28);
    if (events.levelLights) _showLevelLights(*events.levelLights);

    // After the update, so that the strobe already has this block's sample
    // rate and the frequency updateTunerUI may just have set.
    const double strobeGate = mReadoutSettings.sensitivityPeak.value_or(kStrobePeakThreshold);
    if (mStrobeView != nullptr)
        mStrobeView->setData(static_cast<double>(mReadout.peak) > strobeGate ? block : nullptr);
    ++mBlockCount;
}

float LumoStrobeTunerCocoaUIView::sampleRate() {
    // A unit that does not answer leaves 0.0, and with it no pitch.
    double rate = 0.0;
    if (mLink) (void)mLink->sampleRate(&rate);
    return lumo::core::toFloat(rate);
}
