// The panel view's creation, destruction, registration and inspection.
#include "LumoStrobeTunerCocoaUIView.h"

#include "PanelBlockQueue.h"
#include "PanelBundle.h"
#include "Tavi_StrobeView.h"
#include "Tavi_TuningMeterView.h"
#include "core/NoteCalculator.h"
#include "core/NoteLock.h"
#include "core/PitchDetector.h"


LumoStrobeTunerCocoaUIView::LumoStrobeTunerCocoaUIView() = default;

NSView* LumoStrobeTunerCocoaUIView::initWithFrame(const NSRect& frame) {
    // While the interface file loads
    if (NSView::initWithFrame(frame) == nullptr) return nullptr;
    mGray16x16 = bundleImagenamed("gray16x16");
    mGreen16x16 = bundleImagenamed("green16x16");
    mRed16x16 = bundleImagenamed("red16x16");
    mYellow16x16 = bundleImagenamed("yellow16x16");
    mGray24x24 = bundleImagenamed("gray24x24");
    mRed24x24 = bundleImagenamed("red24x24");
    mGray28x28 = bundleImagenamed("gray28x28");
    mGreen28x28 = bundleImagenamed("green28x28");
    mBlue28x28 = bundleImagenamed("blue28x28");
    mReferencePitch = 440.0f;
    mReadout.frequencyHz = 440.0f;
    mDisplayCent = -100;
    return this;
}

Ref<NSImage> LumoStrobeTunerCocoaUIView::bundleImagenamed(std::string_view name) const {
    // A missing image is no image: the light that uses it shows nothing.
    return panelImageNamed(name);
}

LumoStrobeTunerCocoaUIView::~LumoStrobeTunerCocoaUIView() {
    if (mLink) {
        try {
            mLink->removeListeners();
        } catch (const std::exception&) {
            // The assertion handler has reported the failed disposal; a destructor
            // cannot raise it further.
        }
    }
    // The unit waits for a call in flight, so after this no block arrives and
    // the queue and its source can go. A listener that survived its removal is
    // left, by the link, a target that calls nobody.
    _clearCaptureLink();
    _stopFrameTimer();
    mLink.reset();
    if (mBlockSource != nullptr) NSRunLoop::mainRunLoop()->removeSource(mBlockSource);
    mBlockSource = nullptr;
    mBlockQueue.reset();

    mGray16x16.reset();
    mGreen16x16.reset();
    mRed16x16.reset();
    mYellow16x16.reset();
    mGray24x24.reset();
    mRed24x24.reset();
    mGray28x28.reset();
    mGreen28x28.reset();
    mBlue28x28.reset();
    mTemperamentTables.clear();
    mTemperamentTables.shrink_to_fit();
}

const char* LumoStrobeTunerCocoaUIView::className() const { return "LumoStrobeTunerCocoaUIView"; }

void LumoStrobeTunerCocoaUIView::inspectState(NSDictionary* state) const {
    // "dropped" is the one value the render thread writes
    NSView::inspectState(state);
    auto real = [state](std::string_view key, double value) {
        state->setObject(NSNumber::numberWithDouble(value).get(), key);
    };
    auto integer = [state](std::string_view key, int64_t value) {
        state->setObject(NSNumber::numberWithInt(value).get(), key);
    };
    real("frequency", mReadout.frequencyHz);
    real("detected", mReadout.detectedHz);
    // The precise detector's reading of the last block, with the note and the
    // deviation the panel's tuning gives it; "" and 0 when it found no pitch.
    real("precise", mReadout.preciseHz);
    const lumo::core::ScaleNoteDisplay precise = noteDisplayOf(mReadout.preciseHz);
    real("preciseCents", precise.inRange ? 100.0 * double(precise.deviationSemitones) : 0.0);
    real("preciseIdealFrequency", precise.inRange ? double(precise.idealHz) : 0.0);
    auto text = [state](std::string_view key, std::string value) {
        state->setObject(make<NSString>(std::move(value)).get(), key);
    };
    text("preciseNote", precise.inRange ? precise.label : "");
    text("preciseIdeal", precise.inRange ? precise.idealPitchText : "");
    text("detector", mReadoutSettings.preciseChosen ? "precise" : "classic");
    // The locked note in the player's naming ("" unlocked), its target, the
    // partial read and what the string's last second showed.
    const lumo::core::PianoReading& piano = mReadout.pianoReading;
    text("lock", mPiano.locked() ? lumo::core::noteName(mPiano.lockedNote - mTranspose) : "");
    real("lockTarget", mPiano.locked() ? _lockedTargetHz() : 0.0);
    integer("partial", mPiano.partial);
    real("partialHz", piano.partialHz);
    real("partialCents", piano.partialCents);
    real("fundamental", piano.fundamentalHz);
    real("inharmonicity", piano.inharmonicity);
    integer("partialsUsed", piano.partialCount);
    state->setObject(NSNumber::numberWithBool(mPiano.stretched).get(), "stretched");
    text("display", mMusicianDisplay ? "musician" : "seed");
    real("sensitivity", mReadoutSettings.sensitivityPeak.value_or(lumo::core::kDetectorAmplitudeGate));
    state->setObject(NSNumber::numberWithBool(mShowingIdle).get(), "idle");
    state->setObject(NSNumber::numberWithBool(mFrameTimer != 0).get(), "frameTimer");
    real("blockPeak", mReadout.peak);
    real("detectionThreshold", lumo::core::kDetectorAmplitudeGate);
    // The ideal frequency of the note shown, as the strobe was given it.
    real("idealFrequency", mStrobeView != nullptr ? mStrobeView->frequencyHz() : 0.0);
    real("displayFrequency", mReadout.shownHz);
    real("sampleRate", mSampleRate);
    real("referencePitch", mReferencePitch);
    integer("tuning", mTuning);
    integer("tonic", mTonic);
    integer("transpose", mTranspose);
    integer("peak", mReadout.level.level);
    integer("peakHold", mReadout.level.holdLevel);
    integer("displayCent", mDisplayCent);
    integer("temperamentCount", mTemperamentCount);
    integer("blocks", static_cast<int64_t>(mBlockCount));
    integer("dropped", mBlockQueue ? static_cast<int64_t>(mBlockQueue->droppedCount()) : 0);
    // The hand-off's room: blocks in flight and the longest block a slot holds.
    integer("blockSlots", mBlockQueue ? static_cast<int64_t>(mBlockQueue->slotCount()) : 0);
    integer("blockSlotFrames", mBlockQueue ? static_cast<int64_t>(mBlockQueue->slotFrames()) : 0);
    state->setObject(NSNumber::numberWithBool(mLink != nullptr).get(), "bound");
    _inspectScale(state);
}

using Panel = LumoStrobeTunerCocoaUIView;

bool Panel::registerClass() {
    ClassRegistry::registerClass<Panel>("LumoStrobeTunerCocoaUIView", "NSView")
        .outlet("uiActualPitchText", &Panel::uiActualPitchText)
        .outlet("uiIdealPitchText", &Panel::uiIdealPitchText)
        .outlet("uiDiffPitchText", &Panel::uiDiffPitchText)
        .outlet("uiCentText", &Panel::uiCentText)
        .outlet("uiNoteText", &Panel::uiNoteText)
        .outlet("uiAccidentalText", &Panel::uiAccidentalText)
        .outlet("uiOctaveText", &Panel::uiOctaveText)
        .outlet("uiTransposeText", &Panel::uiTransposeText)
        .outlet("mLevel0", &Panel::mLevel0)
        .outlet("mLevel1", &Panel::mLevel1)
        .outlet("mLevel2", &Panel::mLevel2)
        .outlet("mLevel3", &Panel::mLevel3)
        .outlet("mLevel4", &Panel::mLevel4)
        .outlet("mLevel5", &Panel::mLevel5)
        .outlet("mLevel6", &Panel::mLevel6)
        .outlet("mLevel7", &Panel::mLevel7)
        .outlet("mFlatDot", &Panel::mFlatDot)
        .outlet("mInTuneDot", &Panel::mInTuneDot)
        .outlet("mSharpDot", &Panel::mSharpDot)
        .outlet("mStrobeView", &Panel::mStrobeView)
        .outlet("mTuningMeterView", &Panel::mTuningMeterView)
        .outlet("uiTuningPopUpButton", &Panel::uiTuningPopUpButton)
        .outlet("mTonicPopUpButton", &Panel::mTonicPopUpButton)
        .outlet("uiReferencePitchText", &Panel::uiReferencePitchText)
        .outlet("uiReferencePitchStepper", &Panel::uiReferencePitchStepper)
        .outlet("mTransposePopUpButton", &Panel::mTransposePopUpButton)
        .action("iaReferencePitchUpDown:", &Panel::stepReferencePitch)
        .action("iaReferencePitchChanged:", &Panel::enterReferencePitch)
        .action("iaTuningChanged:", &Panel::chooseTuning)
        .action("iaTonicChanged:", &Panel::chooseTonic)
        .action("iaTransposeChanged:", &Panel::chooseTransposition)
        .action("setDetector:", &Panel::chooseDetector)
        .action("setLock:", &Panel::lockNote)
        .action("setPartial:", &Panel::choosePartial)
        .action("setStretch:", &Panel::chooseStretch)
        .action("setDisplay:", &Panel::chooseDisplay)
        .action("setStrobe:", &Panel::chooseStrobe)
        .action("setSensitivity:", &Panel::chooseSensitivity)
        .action("setScale:", &Panel::chooseScale)
        .action("setStrings:", &Panel::chooseStrings)
        .action("setOffsets:", &Panel::chooseOffsets)
        .action("setInTuneBand:", &Panel::chooseInTuneBand);
    return true;
}

const bool Panel::sRegistered = Panel::registerClass();
