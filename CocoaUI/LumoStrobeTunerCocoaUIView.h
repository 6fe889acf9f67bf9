#pragma once
// The panel view: the tuner's controls and displays, bound to one unit.
// Every method runs on the main thread except PanelCaptureCallback, which the
// unit calls on its render thread.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "appkit/AppKit.h"
#include "audiounit/AUListener.h"
#include "audiounit/AudioUnit.h"
#include "core/LevelMeter.h"
#include "core/Temperaments.h"

class Tavi_StrobeView;
class Tavi_TuningMeterView;
namespace lumo::core {
class PrecisePitchDetector;
struct NoteDisplay;
}
class PanelBlockQueue;
struct PanelListenerTarget;

// The unit's CaptureCallback: hands the block to the panel's queue.
// [render thread]; no locks, no allocation
void PanelCaptureCallback(void* context, const float* samples, uint32_t frameCount);

class LumoStrobeTunerCocoaUIView : public NSView {
public:
    LumoStrobeTunerCocoaUIView();

    // Loading the interface file: images, creation defaults, the block queue.
    NSView* initWithFrame(const NSRect& frame) override;

    // Owned image of type "tiff" from the panel bundle, or nullptr (panelImageNamed).
    Ref<NSImage> bundleImagenamed(std::string_view name) const;

    // Binding to a unit: listener, values, display reset, capture link.
    void setAU(AudioUnit unit);

    // Pitch and level of a block. precisePitch keeps the precise detector's
    // history across blocks (LumoStrobeTunerCocoaUIView_Precise.cpp).
    float detectPitch(NSData* block);
    float precisePitch(NSData* block);
    float peakWithData(NSData* block);
    void setLevelMeter();

    // Tuning model.
    void setupTemperaments();
    lumo::core::NoteDisplay noteDisplayOf(float frequencyHz) const;
    void updateTunerUI();
    void updateTonicMenu();
    void updateTransposeText();
    Ref<NSString> plusMinusValueString(int32_t value);

    // Needle, lights and cents (LumoStrobeTunerCocoaUIView_Meter.cpp).
    void setTuningMeter(float deviationSemitones);
    void updateCentText(int32_t cents);

    // The update cycle of one block (TaviCallback:).
    void processBlock(NSData* block);
    void updateUI(NSData* block);
    float sampleRate();

    // Actions of the controls, registered under their selectors
    // (iaReferencePitchUpDown:, iaReferencePitchChanged:, iaTuningChanged:,
    // iaTonicChanged:, iaTransposeChanged:), which the interface file names.
    void stepReferencePitch(NSObject* sender);
    void enterReferencePitch(NSObject* sender);
    void chooseTuning(NSObject* sender);
    void chooseTonic(NSObject* sender);
    void chooseTransposition(NSObject* sender);
    // setDetector: with "precise" or "classic" (the default): which detector's
    // frequency the panel accepts. Anything else is ignored.
    void chooseDetector(NSObject* sender);

    // Parameter binding.
    void _addListeners();
    void _removeListeners();
    void _synchronizeUIWithParameterValues();
    void _parameterListener(void* object, const AudioUnitParameter* parameter, float value);

    // Adds the panel's model state ("frequency", "detected", "blocks", …).
    void inspectState(NSDictionary* state) const override;
    const char* className() const override;

    // Outlets (set by the interface file, not owned) and model state, in
    // declaration order.
    NSTextField* uiActualPitchText = nullptr;
    NSTextField* uiIdealPitchText = nullptr;
    NSTextField* uiDiffPitchText = nullptr;
    NSTextField* uiCentText = nullptr;
    NSTextField* uiNoteText = nullptr;
    NSTextField* uiAccidentalText = nullptr;
    NSTextField* uiOctaveText = nullptr;
    NSTextField* uiTransposeText = nullptr;
    NSImageView* mLevel0 = nullptr;
    NSImageView* mLevel1 = nullptr;
    NSImageView* mLevel2 = nullptr;
    NSImageView* mLevel3 = nullptr;
    NSImageView* mLevel4 = nullptr;
    NSImageView* mLevel5 = nullptr;
    NSImageView* mLevel6 = nullptr;
    NSImageView* mLevel7 = nullptr;
    NSImageView* mFlatDot = nullptr;
    NSImageView* mInTuneDot = nullptr;
    NSImageView* mSharpDot = nullptr;
    Tavi_StrobeView* mStrobeView = nullptr;
    Tavi_TuningMeterView* mTuningMeterView = nullptr;
    NSPopUpButton* uiTuningPopUpButton = nullptr;
    NSPopUpButton* mTonicPopUpButton = nullptr;
    NSTextField* uiReferencePitchText = nullptr;
    NSStepper* uiReferencePitchStepper = nullptr;
    NSPopUpButton* mTransposePopUpButton = nullptr;
    AudioUnit mAU = nullptr;
    AUParameterListenerRef mParameterListener = nullptr;
    AudioUnitParameter parameter[4] = {};
    float mSampleRate = 0.0f;
    float mReferencePitch = 0.0f;
    int32_t mTuning = 0;
    int32_t mTonic = 0;
    int32_t mTranspose = 0;
    Ref<NSImage> mGreen16x16, mRed16x16, mGray16x16, mYellow16x16;
    Ref<NSImage> mGray24x24, mRed24x24;
    Ref<NSImage> mGray28x28, mGreen28x28, mBlue28x28;
    float mFrequency = 0.0f;
    float mDisplayFrequency = 0.0f;
    double mNextTunerUpdateTime = 0.0;
    int32_t mPeak = 0;
    int32_t mDisplayPeak = 0;
    int32_t mPeakHold = 0;
    int32_t mDisplayPeakHold = 0;
    double mNextPeakHoldTime = 0.0;
    std::vector<lumo::core::TemperamentTable> mTemperamentTables;
    int32_t mTemperamentCount = 0;
    int32_t mDisplayCent = 0;

    // Hand-off from the render thread, and what inspection reports about it.
    // The render thread reads the queue and the source only while the capture
    // link is installed: both exist before it is set and after it is cleared.
    std::unique_ptr<PanelBlockQueue> mBlockQueue;
    NSRunLoop::Source* mBlockSource = nullptr;
    PanelListenerTarget* mListenerTarget = nullptr;
    float mDetectedFrequency = 0.0f;  // what the chosen detector answered for the last block
    // The precise detector runs beside the peak scan on every block; its
    // frequency is accepted in place of the scan's only when chosen.
    std::unique_ptr<lumo::core::PrecisePitchDetector> mPreciseDetector;
    float mPreciseFrequency = 0.0f;
    bool mPreciseDetectorChosen = false;
    float mBlockPeak = 0.0f;          // peakWithData of the last block
    uint64_t mBlockCount = 0;         // blocks processed on the main thread

protected:
    // dealloc: listener, capture link, images, cached text, tables.
    ~LumoStrobeTunerCocoaUIView() override;

private:
    void _installCaptureLink();
    void _clearCaptureLink();
    void _drainBlocks();
    void _levelHoldStep(double t);
    void _showLevelLights(const lumo::core::LevelLights& lights);
    void _forgetListenerTarget();
    bool mTemperamentsLoaded = false;
};
