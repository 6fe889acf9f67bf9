#pragma once
// Stand-ins for the panel's own classes, registered under their real names so
// the real interface file loads here: the factory (owner), the panel view with
// every outlet and action, and the two display views, which draw the real
// artwork the way the panel's views do (background, bar slices at (x + 2, 4);
// meter face, needle at 202 + 4 x cents − w / 2 with its foot at 3, scale).
#include "appkit/AppKit.h"

namespace appkit_test {

// Where the display stand-ins find their images; set before loading.
void setStandInBundle(NSBundle* bundle);

class StandInPanel : public NSView {
public:
    NSTextField *uiActualPitchText = nullptr, *uiIdealPitchText = nullptr, *uiDiffPitchText = nullptr,
                *uiCentText = nullptr, *uiNoteText = nullptr, *uiAccidentalText = nullptr, *uiOctaveText = nullptr,
                *uiTransposeText = nullptr, *uiReferencePitchText = nullptr;
    NSImageView* mLevel[8] = {};
    NSImageView *mFlatDot = nullptr, *mInTuneDot = nullptr, *mSharpDot = nullptr;
    NSView *mStrobeView = nullptr, *mTuningMeterView = nullptr;
    NSPopUpButton *uiTuningPopUpButton = nullptr, *mTonicPopUpButton = nullptr, *mTransposePopUpButton = nullptr;
    NSStepper* uiReferencePitchStepper = nullptr;

    // Every action received, as "selector" with its sender.
    std::vector<std::pair<std::string, NSObject*>> actions;
    void iaReferencePitchUpDown(NSObject* s) { actions.emplace_back("iaReferencePitchUpDown:", s); }
    void iaReferencePitchChanged(NSObject* s) { actions.emplace_back("iaReferencePitchChanged:", s); }
    void iaTuningChanged(NSObject* s) { actions.emplace_back("iaTuningChanged:", s); }
    void iaTonicChanged(NSObject* s) { actions.emplace_back("iaTonicChanged:", s); }
    void iaTransposeChanged(NSObject* s) { actions.emplace_back("iaTransposeChanged:", s); }

    const char* className() const override { return "LumoStrobeTunerCocoaUIView"; }
};

class StandInFactory : public NSObject {
public:
    StandInPanel* uiFreshlyLoadedView = nullptr;
    const char* className() const override { return "LumoStrobeTunerCocoaUI"; }
};

class StandInStrobe : public NSView {
public:
    NSView* initWithFrame(const NSRect& frame) override;
    void drawRect(const NSRect& dirty) override;
    // Lit columns: sample[i] >= 0 for column i (shorter: the rest unlit).
    std::vector<float> columns;
    const char* className() const override { return "Tavi_StrobeView"; }
private:
    Ref<NSImage> mBackground, mBar;
};

class StandInMeter : public NSView {
public:
    NSView* initWithFrame(const NSRect& frame) override;
    void drawRect(const NSRect& dirty) override;
    void inspectState(NSDictionary* state) const override;  // adds "cent"
    float cent = 0;
    const char* className() const override { return "Tavi_TuningMeterView"; }
private:
    Ref<NSImage> mFace, mScale, mNeedle, mInTune, mOutTune;
};

// Registers the four classes under the panel's names (idempotent).
void registerStandIns();

}  // namespace appkit_test
