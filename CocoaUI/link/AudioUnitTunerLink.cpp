#include "AudioUnitTunerLink.h"

#include <mutex>
#include <vector>

#include "TunerUnitProperties.h"

namespace {

// Callback before context, when setting and when clearing: the unit calls
// only while both are set, and returns from the clearing write only when no
// call with the old context is still running. [main thread]
void writeCaptureLink(AudioUnit unit, CaptureCallback callback, void* context) {
    (void)AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Global, 0, &callback,
                               sizeof(callback));
    (void)AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, 0, &context,
                               sizeof(context));
}

}  // namespace

// The listener's user data. A link that lets go of a listener it could not
// dispose of clears `client` first, so a late delivery calls nobody.
// [main thread] only: the listener delivers on the main run loop.
struct AudioUnitTunerLink::ListenerTarget {
    TunerLinkClient* client = nullptr;
};

namespace {

// Targets of listeners that survived a failed removal: they stay allocated
// (and reachable) for as long as such a listener may call. Guarded: two
// plug-in instances' panels have two main threads.
std::mutex gOrphansMutex;
std::vector<void*>& orphanedListenerTargets() {
    static auto* targets = new std::vector<void*>();
    return *targets;
}

}  // namespace

AudioUnitTunerLink::AudioUnitTunerLink(AudioUnit unit) : mUnit(unit) {
    for (size_t i = 0; i < kTunerParameterCount; ++i)
        mParameters[i] = {nullptr, kTunerParameters[i].id, kAudioUnitScope_Global, 0};
}

AudioUnitTunerLink::~AudioUnitTunerLink() {
    if (mListener != nullptr)
        forgetListenerTarget();
    else
        delete mListenerTarget;
    mListenerTarget = nullptr;
}

void AudioUnitTunerLink::report(OSStatus status, TunerLinkCall call) {
    if (status != noErr && mListenerClient != nullptr) mListenerClient->linkCallFailed(call);
}

void AudioUnitTunerLink::deliverParameter(void* userData, void*, const AudioUnitParameter* parameter,
                                          AudioUnitParameterValue value) {
    auto* target = static_cast<ListenerTarget*>(userData);
    if (target == nullptr || target->client == nullptr || parameter == nullptr) return;
    target->client->parameterChanged(parameter->mParameterID, value);
}

void AudioUnitTunerLink::addListeners(TunerLinkClient& client) {
    // A listener that survived a failed removal is about to be forgotten.
    if (mListener != nullptr) forgetListenerTarget();
    if (mListenerTarget == nullptr) mListenerTarget = new ListenerTarget{&client};
    mListenerTarget->client = &client;
    mListenerClient = &client;

    report(AUListenerCreate(deliverParameter, mListenerTarget, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode,
                            kTunerPanelListenerIntervalSeconds, &mListener),
           TunerLinkCall::ListenerCreate);
    for (AudioUnitParameter& record : mParameters) {
        record.mAudioUnit = mUnit;
        report(AUListenerAddParameter(mListener, nullptr, &record), TunerLinkCall::ListenerAddParameter);
    }
}

void AudioUnitTunerLink::removeListeners() {
    if (mListener == nullptr) return;
    for (const AudioUnitParameter& record : mParameters) {
        // A failed removal leaves the listener in place, unreported.
        if (AUListenerRemoveParameter(mListener, nullptr, &record) != noErr) return;
    }
    report(AUListenerDispose(mListener), TunerLinkCall::ListenerDispose);
    mListener = nullptr;
}

void AudioUnitTunerLink::forgetListenerTarget() {
    // The current listener may still call: leave it a target that
    // calls nobody; the next listener gets a fresh one.
    if (mListenerTarget == nullptr) return;
    mListenerTarget->client = nullptr;
    {
        std::lock_guard lock(gOrphansMutex);
        orphanedListenerTargets().push_back(mListenerTarget);
    }
    mListenerTarget = nullptr;
}

void AudioUnitTunerLink::synchronizeParameters(void* sender) {
    for (const AudioUnitParameter& record : mParameters) {
        AudioUnitParameterValue value = 0.0f;
        report(AudioUnitGetParameter(mUnit, record.mParameterID, kAudioUnitScope_Global, 0, &value),
               TunerLinkCall::ParameterGet);
        report(AUParameterSet(mListener, sender, &record, value, 0), TunerLinkCall::ParameterSet);
        report(AUParameterListenerNotify(mListener, sender, &record), TunerLinkCall::ParameterNotify);
    }
}

bool AudioUnitTunerLink::setParameter(uint32_t parameterId, float value, void* sender) {
    // A record the listener registered: the sender's own
    // registration pair is the only one not told.
    for (const AudioUnitParameter& record : mParameters)
        if (record.mParameterID == parameterId) return AUParameterSet(mListener, sender, &record, value, 0) == noErr;
    return false;
}

void AudioUnitTunerLink::deliverBlock(void* context, const Float32* samples, UInt32 frameCount) {
    auto* link = static_cast<AudioUnitTunerLink*>(context);
    if (link != nullptr && link->mCaptureClient != nullptr) link->mCaptureClient->captureBlockArrived(samples, frameCount);
}

void AudioUnitTunerLink::installCaptureLink(TunerLinkClient& client) {
    mCaptureClient = &client;
    writeCaptureLink(mUnit, &deliverBlock, this);
}

void AudioUnitTunerLink::clearCaptureLink() {
    if (mUnit == nullptr) return;
    writeCaptureLink(mUnit, nullptr, nullptr);
}

bool AudioUnitTunerLink::sampleRate(double* rateHz) const {
    if (mUnit == nullptr) return false;
    Float64 rate = *rateHz;
    UInt32 size = sizeof(rate);
    const bool answered =
        AudioUnitGetProperty(mUnit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate, &size) == noErr;
    *rateHz = rate;
    return answered;
}
