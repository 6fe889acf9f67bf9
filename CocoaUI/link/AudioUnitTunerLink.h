#pragma once
// The panel's link to an Audio Unit: the platform's parameter and listener
// calls, and the unit's capture link properties. [main thread] every call but
// deliverBlock, which the unit makes on its render thread.
#include <cstddef>

#include "TunerLink.h"
#include "TunerParameters.h"
#include "audiounit/AUListener.h"
#include "audiounit/AudioUnit.h"

class AudioUnitTunerLink final : public TunerLink {
public:
    // `unit` may be nullptr: every call into it then fails.
    explicit AudioUnitTunerLink(AudioUnit unit);
    // The listener survived: it keeps a target that calls nobody.
    ~AudioUnitTunerLink() override;
    AudioUnitTunerLink(const AudioUnitTunerLink&) = delete;
    AudioUnitTunerLink& operator=(const AudioUnitTunerLink&) = delete;

    void addListeners(TunerLinkClient& client) override;
    void removeListeners() override;
    // The values come back through the listener, on the run loop.
    void synchronizeParameters(void* sender) override;
    bool setParameter(uint32_t parameterId, float value, void* sender) override;
    void installCaptureLink(TunerLinkClient& client) override;
    void clearCaptureLink() override;
    bool sampleRate(double* rateHz) const override;

    // The listener and its records, for a host or a test that works beside it.
    AUParameterListenerRef listener() const { return mListener; }
    const AudioUnitParameter& parameterRecord(size_t index) const { return mParameters[index]; }

private:
    struct ListenerTarget;
    // From the main run loop in the default mode
    static void deliverParameter(void* userData, void* object, const AudioUnitParameter* parameter,
                                 AudioUnitParameterValue value);
    // [render thread]; no locks, no allocation
    static void deliverBlock(void* context, const Float32* samples, UInt32 frameCount);
    void forgetListenerTarget();
    void report(OSStatus status, TunerLinkCall call);

    AudioUnit mUnit;
    AudioUnitParameter mParameters[kTunerParameterCount];
    AUParameterListenerRef mListener = nullptr;
    ListenerTarget* mListenerTarget = nullptr;
    TunerLinkClient* mListenerClient = nullptr;
    // Written before the link is installed; the render thread reaches it only
    // through the installed context, whose store in the unit orders it.
    TunerLinkClient* mCaptureClient = nullptr;
};
