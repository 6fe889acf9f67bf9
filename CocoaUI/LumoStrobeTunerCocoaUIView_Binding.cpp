// Binding the panel to a unit through its link: the parameter listener,
// pulling the unit's values, and the capture link.
#include "LumoStrobeTunerCocoaUIView.h"

#include <algorithm>

#include "PanelBlockQueue.h"
#include "TunerUnitProperties.h"
#include "core/NumericCast.h"
#include "core/Temperaments.h"


namespace {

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

// The panel's report of a failed call that its link made for it.
PanelCall panelCallOf(TunerLinkCall call) {
    switch (call) {
        case TunerLinkCall::ListenerCreate: return PanelCall::ListenerCreate;
        case TunerLinkCall::ListenerAddParameter: return PanelCall::ListenerAddParameter;
        case TunerLinkCall::ListenerDispose: return PanelCall::ListenerDispose;
        case TunerLinkCall::ParameterGet: return PanelCall::SynchronizeGet;
        case TunerLinkCall::ParameterSet: return PanelCall::SynchronizeSet;
        case TunerLinkCall::ParameterNotify: break;
    }
    return PanelCall::SynchronizeNotify;
}

}  // namespace

void LumoStrobeTunerCocoaUIView::setLink(std::unique_ptr<TunerLink> link) {
    if (mLink) {
        // The previous unit must stop calling this panel before it is unbound.
        _clearCaptureLink();
        mLink->removeListeners();
    } else {
        setupTemperaments();
    }
    mLink = std::move(link);
    // No unit: stay unbound rather than listen to nothing.
    if (!mLink) return;

    mLink->addListeners(*this);
    // The values come back through the listener after this returns: the reset
    // below still shows the creation defaults.
    mLink->synchronizeParameters(static_cast<void*>(this));

    setTuningMeter(0.0f);
    setLevelMeter();
    updateTransposeText();
    updateTonicMenu();
    updateTunerUI();

    _installCaptureLink();
}

void LumoStrobeTunerCocoaUIView::linkCallFailed(TunerLinkCall call) {
    panelReportFailure(panelCallOf(call), this);
}

void LumoStrobeTunerCocoaUIView::_installCaptureLink() {
    // While no link is installed: the queue can still be replaced
    uint32_t slotFrames = slotFramesForRate(kLargestCommonSampleRate);
    double rate = 0.0;
    if (mLink->sampleRate(&rate)) slotFrames = std::max(slotFrames, slotFramesForRate(rate));
    if (!mBlockQueue || mBlockQueue->slotFrames() < slotFrames)
        mBlockQueue = std::make_unique<PanelBlockQueue>(kBlockQueueSlots, slotFrames);
    if (mBlockSource == nullptr) {
        // The four modes in which the panel takes blocks: ordinary operation,
        // a modal panel, and tracking a control or a menu.
        static const std::vector<RunLoopMode> modes = {NSDefaultRunLoopMode, NSModalPanelRunLoopMode,
                                                       NSEventTrackingRunLoopMode, NSConnectionReplyMode};
        mBlockSource = NSRunLoop::mainRunLoop()->addSource([this] { _drainBlocks(); }, modes, kBlockPolling);
    }

    mLink->installCaptureLink(*this);
}

void LumoStrobeTunerCocoaUIView::_clearCaptureLink() {
    // The link returns only when no delivery to this panel is
    // still running.
    if (mLink) mLink->clearCaptureLink();
}

void LumoStrobeTunerCocoaUIView::parameterChanged(uint32_t parameterId, float value) {
    // From the listener. Sets the control and the model; never
    // sends an action, so nothing is written back to the unit.
    switch (parameterId) {
        case kTunerParam_ReferencePitch:
            mReferencePitch = value;
            if (uiReferencePitchText != nullptr) uiReferencePitchText->setFloatValue(value);
            if (uiReferencePitchStepper != nullptr) uiReferencePitchStepper->setFloatValue(value);
            break;
        case kTunerParam_Tuning:
            mTuning = lumo::core::truncToInt32(value);
            _selectTuningItem();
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
