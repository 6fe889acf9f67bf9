// Binding the panel to a unit: the parameter listener, pulling the unit's
// values, and the capture link.
#include "LumoStrobeTunerCocoaUIView.h"

#include <algorithm>

#include "PanelAssert.h"
#include "PanelBlockQueue.h"
#include "PanelListenerTarget.h"
#include "TunerUnitProperties.h"
#include "core/NumericCast.h"
#include "core/Temperaments.h"


namespace {

constexpr AudioUnitParameter kParameterTemplate[4] = {
    {nullptr, kTunerParam_ReferencePitch, kAudioUnitScope_Global, 0},
    {nullptr, kTunerParam_Tuning, kAudioUnitScope_Global, 0},
    {nullptr, kTunerParam_Tonic, kAudioUnitScope_Global, 0},
    {nullptr, kTunerParam_Transpose, kAudioUnitScope_Global, 0},
};

// Blocks in flight between the render and the main thread: 32 blocks are
// about 2.3 s of audio at any rate, room for a main thread that stalls.
constexpr uint32_t kBlockQueueSlots = 32;
// Polled, so that handing over a block never costs the render thread a
// system call: every 10 ms (far below the 72.7 ms between blocks) while blocks
// come; after a second without one (the host stopped rendering) four times a
// second, so an idle panel does not wake its host a hundred times a second. The
// first block after a pause then waits at most a quarter second.
constexpr NSRunLoop::Polling kBlockPolling{0.010, 1.0, 0.25};
// Slots hold a block of the highest rate hosts offer (768 kHz) at least: a
// host may switch to it after the panel is open, and a block longer than a
// slot is dropped, every one of them. 32 such slots take about 7 MB.
constexpr double kLargestCommonSampleRate = 768000.0;
// Beyond this a rate is not believable; its blocks are dropped and counted.
constexpr uint32_t kLargestSlotFrames = 1u << 20;

uint32_t slotFramesForRate(double sampleRate) {
    return std::min(TunerCaptureBlockLength(sampleRate), kLargestSlotFrames);
}

// Panels gone while their listener survived a failed removal: the targets
// stay allocated (and reachable) for as long as such a listener may call.
std::vector<PanelListenerTarget*>& orphanedListenerTargets() {
    static auto* targets = new std::vector<PanelListenerTarget*>();
    return *targets;
}

// Callback before context, when setting and when clearing: the unit calls
// only while both are set. [main thread]
void writeCaptureLink(AudioUnit unit, CaptureCallback callback, void* context) {
    (void)AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Global, 0, &callback,
                               sizeof(callback));
    (void)AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, 0, &context,
                               sizeof(context));
}

// The listener's plain function: forwards its three arguments unchanged.
void PanelParameterListener(void* userData, void* object, const AudioUnitParameter* parameter,
                            AudioUnitParameterValue value) {
    // [main thread], from the main run loop in the default mode
    auto* target = static_cast<PanelListenerTarget*>(userData);
    if (target != nullptr && target->panel != nullptr) target->panel->_parameterListener(object, parameter, value);
}

}  // namespace

void LumoStrobeTunerCocoaUIView::setAU(AudioUnit unit) {
    // [main thread]
    if (mAU != nullptr) {
        // The previous unit must stop calling this panel before it is unbound.
        _clearCaptureLink();
        _removeListeners();
    } else {
        setupTemperaments();
    }
    mAU = unit;
    // No unit: stay unbound rather than listen to nothing.
    if (unit == nullptr) return;

    for (int i = 0; i < 4; ++i) parameter[i] = kParameterTemplate[i];
    _addListeners();
    _synchronizeUIWithParameterValues();

    setTuningMeter(0.0f);
    setLevelMeter();
    updateTransposeText();
    updateTonicMenu();
    updateTunerUI();

    _installCaptureLink();
}

void LumoStrobeTunerCocoaUIView::_installCaptureLink() {
    // [main thread], while no link is installed: the queue can still be replaced
    uint32_t slotFrames = slotFramesForRate(kLargestCommonSampleRate);
    Float64 rate = 0.0;
    UInt32 size = sizeof(rate);
    if (AudioUnitGetProperty(mAU, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate, &size) == noErr)
        slotFrames = std::max(slotFrames, slotFramesForRate(rate));
    if (!mBlockQueue || mBlockQueue->slotFrames() < slotFrames)
        mBlockQueue = std::make_unique<PanelBlockQueue>(kBlockQueueSlots, slotFrames);
    if (mBlockSource == nullptr) {
        // The four modes in which the panel takes blocks: ordinary operation,
        // a modal panel, and tracking a control or a menu.
        static const std::vector<RunLoopMode> modes = {NSDefaultRunLoopMode, NSModalPanelRunLoopMode,
                                                       NSEventTrackingRunLoopMode, NSConnectionReplyMode};
        mBlockSource = NSRunLoop::mainRunLoop()->addSource([this] { _drainBlocks(); }, modes, kBlockPolling);
    }

    writeCaptureLink(mAU, &PanelCaptureCallback, this);
}

void LumoStrobeTunerCocoaUIView::_clearCaptureLink() {
    // [main thread] The unit returns from the clearing write only when no call
    // with the old context is still running.
    if (mAU == nullptr) return;
    writeCaptureLink(mAU, nullptr, nullptr);
}

void LumoStrobeTunerCocoaUIView::_addListeners() {
    // [main thread]
    // A listener that survived a failed removal is about to be forgotten.
    if (mParameterListener != nullptr) _forgetListenerTarget();
    if (mListenerTarget == nullptr) mListenerTarget = new PanelListenerTarget{this};

    const OSStatus created = AUListenerCreate(PanelParameterListener, mListenerTarget, CFRunLoopGetCurrent(),
                                              kCFRunLoopDefaultMode, kTunerPanelListenerIntervalSeconds, &mParameterListener);
    panelAssertNoErr(created, PanelCall::ListenerCreate, this);
    for (AudioUnitParameter& record : parameter) {
        record.mAudioUnit = mAU;
        panelAssertNoErr(AUListenerAddParameter(mParameterListener, nullptr, &record), PanelCall::ListenerAddParameter,
                         this);
    }
}

void LumoStrobeTunerCocoaUIView::_removeListeners() {
    // [main thread]
    if (mParameterListener == nullptr) return;
    for (const AudioUnitParameter& record : parameter) {
        // A failed removal leaves the listener in place, unreported.
        if (AUListenerRemoveParameter(mParameterListener, nullptr, &record) != noErr) return;
    }
    panelAssertNoErr(AUListenerDispose(mParameterListener), PanelCall::ListenerDispose, this);
    mParameterListener = nullptr;
}

void LumoStrobeTunerCocoaUIView::_forgetListenerTarget() {
    // [main thread] The current listener may still call: leave it a target that
    // calls nobody, and give this panel a fresh one.
    if (mListenerTarget == nullptr) return;
    mListenerTarget->panel = nullptr;
    orphanedListenerTargets().push_back(mListenerTarget);
    mListenerTarget = nullptr;
}

void LumoStrobeTunerCocoaUIView::_synchronizeUIWithParameterValues() {
    // [main thread] The controls follow when the notifications come back
    // through the panel's own listener, on the run loop.
    for (const AudioUnitParameter& record : parameter) {
        AudioUnitParameterValue value = 0.0f;
        panelAssertNoErr(AudioUnitGetParameter(mAU, record.mParameterID, kAudioUnitScope_Global, 0, &value),
                         PanelCall::SynchronizeGet, this);
        panelAssertNoErr(AUParameterSet(mParameterListener, this, &record, value, 0), PanelCall::SynchronizeSet, this);
        panelAssertNoErr(AUParameterListenerNotify(mParameterListener, this, &record), PanelCall::SynchronizeNotify,
                         this);
    }
}

void LumoStrobeTunerCocoaUIView::_parameterListener(void* object, const AudioUnitParameter* p, float value) {
    // [main thread], from the listener. Sets the control and the model; never
    // sends an action, so nothing is written back to the unit.
    if (p == nullptr) return;
    switch (p->mParameterID) {
        case kTunerParam_ReferencePitch:
            mReferencePitch = value;
            if (uiReferencePitchText != nullptr) uiReferencePitchText->setFloatValue(value);
            if (uiReferencePitchStepper != nullptr) uiReferencePitchStepper->setFloatValue(value);
            break;
        case kTunerParam_Tuning:
            mTuning = lumo::core::truncToInt32(value);
            if (uiTuningPopUpButton != nullptr)
                uiTuningPopUpButton->selectItemAtIndex(TunerMenuItemOfTuning(mTuning));
            break;
        case kTunerParam_Tonic:
            mTonic = lumo::core::truncToInt32(value);
            if (mTonicPopUpButton != nullptr) mTonicPopUpButton->selectItemAtIndex(mTonic);
            break;
        case kTunerParam_Transpose: {
            mTranspose = lumo::core::truncToInt32(value);
            const float index = value - static_cast<float>(kTunerTransposeLowest);
            if (mTransposePopUpButton != nullptr)
                mTransposePopUpButton->selectItemAtIndex(lumo::core::truncToInt32(index));
            updateTransposeText();
            break;
        }
        default:
            return;
    }
    updateTonicMenu();
    updateTunerUI();
}
