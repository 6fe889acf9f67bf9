// The user's changes on the panel, written back to the unit. Each change also
// comes back through the listener, which sets the same control again.
#include "LumoStrobeTunerCocoaUIView.h"

#include <cmath>

#include "PanelAssert.h"
#include "TunerUnitProperties.h"
#include "core/NoteLock.h"
#include "core/StretchCurve.h"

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
    // The scale's own item keeps the scale.
    if (mScaleMenuItem >= 0 && i == mScaleMenuItem) return;
    if (mScaleMenuItem >= 0) {
        mScale.reset();
        mScaleMap.reset();
        mScaleModel.reset();
        uiTuningPopUpButton->removeItemAtIndex(mScaleMenuItem);
        mScaleMenuItem = -1;
        if (mLink) mLink->scaleDropped();
    }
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

void LumoStrobeTunerCocoaUIView::lockNote(NSObject* sender) {
    // Shown from the next block on.
    const auto* name = as<NSString>(sender);
    if (name == nullptr) return;
    if (name->UTF8String().empty()) {
        mPiano.lockedNote = 0;
    } else if (const std::optional<int32_t> written = lumo::core::parseNoteName(name->UTF8String())) {
        mPiano.lockedNote = lumo::core::concertNote(*written, _settings());
    }
    mReadout.shownHz = 0.0f;  // the display follows the lock with the next block
}

void LumoStrobeTunerCocoaUIView::choosePartial(NSObject* sender) {
    const auto* text = as<NSString>(sender);
    if (text == nullptr) return;
    const std::string value = text->UTF8String();
    for (int32_t n = 0; n <= lumo::core::kHighestLockedPartial; ++n)
        if (value == std::to_string(n)) mPiano.partial = n;
    mReadout.shownHz = 0.0f;
}

void LumoStrobeTunerCocoaUIView::chooseStretch(NSObject* sender) {
    // A file that does not read leaves the targets as they are.
    const auto* text = as<NSString>(sender);
    if (text == nullptr) return;
    if (text->UTF8String().empty()) {
        mPiano.stretched = false;
    } else {
        std::string error;
        const std::vector<lumo::core::PianoNote> notes = lumo::core::parsePianoFile(text->UTF8String(), error);
        if (!error.empty()) return;
        lumo::core::setStretch(mPiano, lumo::core::stretchCurve(notes));
    }
    mReadout.shownHz = 0.0f;
}
