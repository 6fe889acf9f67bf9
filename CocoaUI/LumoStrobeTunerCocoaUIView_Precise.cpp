// The precise detector on the panel: its history across blocks, and the
// choice of the detector whose frequency the panel accepts.
#include "LumoStrobeTunerCocoaUIView.h"

#include "core/PrecisePitch.h"

float LumoStrobeTunerCocoaUIView::precisePitch(NSData* block) {
    // [main thread] reads mSampleRate, which updateUI stores just before. A new
    // rate starts a new history.
    const double rate = mSampleRate;
    if (!(rate > 0.0)) {
        mPreciseDetector.reset();
        return 0.0f;
    }
    if (!mPreciseDetector || mPreciseDetector->sampleRate() != rate)
        mPreciseDetector = std::make_unique<lumo::core::PrecisePitchDetector>(rate);
    if (block == nullptr || block->bytes() == nullptr) return 0.0f;
    const size_t count = block->length() / sizeof(float);
    return mPreciseDetector->process(static_cast<const float*>(block->bytes()),
                                     count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count));
}

void LumoStrobeTunerCocoaUIView::chooseDetector(NSObject* sender) {
    // [main thread] Takes effect with the next block; what is shown stays.
    const auto* name = as<NSString>(sender);
    if (name == nullptr) return;
    if (name->UTF8String() == "precise") mPreciseDetectorChosen = true;
    if (name->UTF8String() == "classic") mPreciseDetectorChosen = false;
}
