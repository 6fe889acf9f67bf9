// The user's changes on the panel, written back to the unit. Each change also
// comes back through the listener, which sets the same control again.
#include "LumoStrobeTunerCocoaUIView.h"

#include <cmath>

#include "PanelAssert.h"
#include "TunerUnitProperties.h"

namespace {

constexpr float kLowestReferencePitchHz = static_cast<float>(kTunerReferencePitchLowestHz);
// Compared in double, as the stepper's limit is.
constexpr double kHighestReferencePitchHz = kTunerReferencePitchHighestHz;

}  // namespace

void LumoStrobeTunerCocoaUIView::_sendParameter(uint32_t parameterId, float value, NSObject* sender, PanelCall call) {
    // An unbound panel has no unit to take the change: refused.
    if (mLink == nullptr || !mLink->setParameter(parameterId, value, sender)) panelReportFailure(call, this);
}

void LumoStrobeTunerCocoaUIView::stepReferencePitch(NSObject* sender) {
    // No clamp: the stepper's own limits bound it.
    NSStepper* stepper = uiReferencePitchStepper != nullptr ? uiReferencePitchStepper : as<NSStepper>(sender);
    if (stepper == nullptr) return;
    const float v = stepper->floatValue();
    mReferencePitch = v;
    if (uiReferencePitchText != nullptr) uiReferencePitchText->setFloatValue(v);
    updateTonicMenu();
    updateTunerUI();
    _sendParameter(kTunerParam_ReferencePitch, mReferencePitch, sender, PanelCall::ReferencePitchUpDownSet);
}

void LumoStrobeTunerCocoaUIView::enterReferencePitch(NSObject* sender) {
    NSTextField* field = uiReferencePitchText != nullptr ? uiReferencePitchText : as<NSTextField>(sender);
    if (field == nullptr) return;
    float v = field->floatValue();
    if (v == mReferencePitch) return;
    if (std::isnan(v)) {
        // Not a pitch at all: refuse it and show the pitch in force again.
        NSBeep();
        field->setFloatValue(mReferencePitch);
        return;
    }
    if (v < kLowestReferencePitchHz) {
        NSBeep();
        v = kLowestReferencePitchHz;
    } else if (static_cast<double>(v) > kHighestReferencePitchHz) {
        NSBeep();
        v = static_cast<float>(kHighestReferencePitchHz);
    }
    mReferencePitch = v;
    field->setFloatValue(v);
    if (uiReferencePitchStepper != nullptr) uiReferencePitchStepper->setFloatValue(v);
    updateTonicMenu();
    updateTunerUI();
    _sendParameter(kTunerParam_ReferencePitch, mReferencePitch, sender, PanelCall::ReferencePitchChangedSet);
}

void LumoStrobeTunerCocoaUIView::chooseTuning(NSObject* sender) {
    // Item 1 is not a temperament: it means equal temperament too.
    if (uiTuningPopUpButton == nullptr) return;
    const NSInteger i = uiTuningPopUpButton->indexOfSelectedItem();
    mTuning = TunerTuningOfMenuItem(static_cast<int32_t>(i));
    _sendParameter(kTunerParam_Tuning, static_cast<float>(mTuning), sender, PanelCall::TuningChangedSet);
    updateTonicMenu();
    updateTunerUI();
}

void LumoStrobeTunerCocoaUIView::chooseTonic(NSObject* sender) {
    if (mTonicPopUpButton == nullptr) return;
    const int32_t i = static_cast<int32_t>(mTonicPopUpButton->indexOfSelectedItem());
    mTonic = i;
    _sendParameter(kTunerParam_Tonic, static_cast<float>(i), sender, PanelCall::TonicChangedSet);
    updateTonicMenu();
    updateTunerUI();
}

void LumoStrobeTunerCocoaUIView::chooseTransposition(NSObject* sender) {
    if (mTransposePopUpButton == nullptr) return;
    const int32_t i = static_cast<int32_t>(mTransposePopUpButton->indexOfSelectedItem());
    mTranspose = i + kTunerTransposeLowest;
    _sendParameter(kTunerParam_Transpose, static_cast<float>(mTranspose), sender, PanelCall::TransposeChangedSet);
    updateTransposeText();
    updateTonicMenu();
    updateTunerUI();
}

void LumoStrobeTunerCocoaUIView::chooseDetector(NSObject* sender) {
    // Takes effect with the next block; what is shown stays.
    const auto* name = as<NSString>(sender);
    if (name == nullptr) return;
    if (name->UTF8String() == "precise") mReadoutSettings.preciseChosen = true;
    if (name->UTF8String() == "classic") mReadoutSettings.preciseChosen = false;
}
