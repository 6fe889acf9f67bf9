// The musician's display, a mode of the panel that its host chooses: the
// precise reading in tenths of a cent, a sensitivity, an idle state with no
// note, and the strobe at display rate on the panel's frame timer. The seed's
// display (the default) is left exactly as it is.
#include "LumoStrobeTunerCocoaUIView.h"

#include "Tavi_StrobeView.h"
#include "Tavi_TuningMeterView.h"
#include "core/DisplayStrobe.h"
#include "core/PitchDetector.h"
#include "core/ReadingGate.h"

namespace {

void showText(NSTextField* field, std::string_view text) {
    if (field != nullptr) field->setStringValue(text);
}

}  // namespace

void LumoStrobeTunerCocoaUIView::chooseDisplay(NSObject* sender) {
    // "musician" or "seed"; anything else is ignored.
    const auto* name = as<NSString>(sender);
    if (name == nullptr) return;
    const std::string& which = name->UTF8String();
    if (which != "musician" && which != "seed") return;
    const bool musician = which == "musician";
    mMusicianDisplay = musician;
    mReadoutSettings.preciseChosen = musician;
    mReadoutSettings.sensitivityPeak.reset();
    if (musician) mReadoutSettings.sensitivityPeak = lumo::core::sensitivityPeak(lumo::core::kMusicianSensitivityDbfs);
    mReadoutSettings.idleAfterSilence = musician;
    mReadoutSettings.quickOnset = musician;
    mReadout.idle.forget();
    _setDisplayRateStrobe(musician);
    if (musician) {
        _showIdle();
    } else {
        mShowingIdle = false;
        if (mTuningMeterView != nullptr) mTuningMeterView->setParked(false);
        mDisplayCent = -100;
        updateTunerUI();
    }
}

void LumoStrobeTunerCocoaUIView::chooseStrobe(NSObject* sender) {
    // "display" (display rate) or "blocks" (one step per block).
    const auto* name = as<NSString>(sender);
    if (name == nullptr) return;
    if (name->UTF8String() == "display") _setDisplayRateStrobe(true);
    if (name->UTF8String() == "blocks") _setDisplayRateStrobe(false);
}

void LumoStrobeTunerCocoaUIView::chooseSensitivity(NSObject* sender) {
    // dBFS of peak, held inside the settable range.
    const auto* number = as<NSNumber>(sender);
    if (number == nullptr) return;
    mReadoutSettings.sensitivityPeak = lumo::core::sensitivityPeak(number->doubleValue());
}

void LumoStrobeTunerCocoaUIView::_setDisplayRateStrobe(bool on) {
    if (mStrobeView == nullptr) return;
    mStrobeView->setDisplayRate(on);
    _runFrameTimer(on && !mShowingIdle);
}

void LumoStrobeTunerCocoaUIView::_runFrameTimer(bool on) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    if (on && mFrameTimer == 0) {
        // The window's frame pace; in every mode the blocks come in, so menus
        // and tracking do not stop the pattern.
        mFrameTimer = loop->addTimer(NSDate::timeIntervalSinceReferenceDate() + lumo::core::kStrobeFrameSeconds,
                                     lumo::core::kStrobeFrameSeconds,
                                     [this] {
                                         if (mStrobeView != nullptr)
                                             mStrobeView->advanceFrame(NSDate::timeIntervalSinceReferenceDate());
                                     },
                                     {NSDefaultRunLoopMode, NSModalPanelRunLoopMode, NSEventTrackingRunLoopMode});
    } else if (!on) {
        _stopFrameTimer();
    }
}

void LumoStrobeTunerCocoaUIView::_stopFrameTimer() {
    if (mFrameTimer != 0) NSRunLoop::mainRunLoop()->removeTimer(mFrameTimer);
    mFrameTimer = 0;
}

void LumoStrobeTunerCocoaUIView::_showIdle() {
    // No note: dashes, the needle parked, the lights off.
    mShowingIdle = true;
    showText(uiNoteText, lumo::core::kIdleNoteText);
    showText(uiAccidentalText, "");
    showText(uiOctaveText, "");
    showText(uiCentText, lumo::core::kIdleCentsText);
    showText(uiActualPitchText, lumo::core::kIdleHzText);
    showText(uiDiffPitchText, lumo::core::kIdleHzText);
    showText(uiIdealPitchText, lumo::core::kIdleHzText);
    if (mFlatDot != nullptr) mFlatDot->setImage(mGray24x24);
    if (mSharpDot != nullptr) mSharpDot->setImage(mGray24x24);
    if (mInTuneDot != nullptr) mInTuneDot->setImage(mGray28x28);
    if (mTuningMeterView != nullptr) mTuningMeterView->setParked(true);
    if (mStrobeView != nullptr) mStrobeView->hidePattern(NSDate::timeIntervalSinceReferenceDate());
    // A stopped pattern has nothing to move: an idle panel (a tuner left open
    // all session) need not wake 60 times a second.
    _runFrameTimer(false);
    // Whatever comes next is shown anew.
    mDisplayCent = -100;
    mDisplayTenths = INT32_MIN;
}

void LumoStrobeTunerCocoaUIView::_musicianReading(double t, const lumo::core::ReadoutEvents& events) {
    // The musician's half of a block's update.
    if (events.idle) {
        if (!mShowingIdle) _showIdle();
        return;
    }
    if (mShowingIdle) {
        mShowingIdle = false;
        if (mTuningMeterView != nullptr) mTuningMeterView->setParked(false);
        _runFrameTimer(mStrobeView != nullptr && mStrobeView->displayRate());
        updateTunerUI();
    } else if (events.noteChanged || mPiano.locked()) {
        updateTunerUI();
    }
    if (mStrobeView == nullptr || !mStrobeView->displayRate()) return;
    int32_t partial = 0;
    const float f = _shownHz(partial);
    const lumo::core::ScaleNoteDisplay d = events.accepted ? noteDisplayOf(f, partial) : lumo::core::ScaleNoteDisplay{};
    if (d.inRange)
        mStrobeView->showDeviation(t, double(f) - double(d.idealHz), 100.0 * double(d.deviationSemitones));
    else
        mStrobeView->hidePattern(t);
}
