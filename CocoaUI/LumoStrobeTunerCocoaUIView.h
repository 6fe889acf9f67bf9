#pragma once
// The panel view: the tuner's controls and displays, bound to one unit.
// Every method runs on the main thread except captureBlockArrived, which the
// link calls on the unit's render thread (the Audio Unit's does). The panel
// reaches its unit only through its TunerLink.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "PanelAssert.h"
#include "appkit/AppKit.h"
#include "core/BlockReadout.h"
#include "core/LevelMeter.h"
#include "core/NeedleGeometry.h"
#include "core/NoteCalculator.h"
#include "core/Instruments.h"
#include "core/ScaleNote.h"
#include "core/Sweeteners.h"
#include "core/Temperaments.h"
#include "link/TunerLink.h"

class Tavi_StrobeView;
class Tavi_TuningMeterView;
class PanelBlockQueue;

class LumoStrobeTunerCocoaUIView : public NSView, public TunerLinkClient {
public:
    LumoStrobeTunerCocoaUIView();

    // Loading the interface file: images, creation defaults, the block queue.
    NSView* initWithFrame(const NSRect& frame) override;

    // Binding to a unit through its link: listener, values, display reset,
    // capture link. nullptr: unbound. The panel owns the link.
    void setLink(std::unique_ptr<TunerLink> link);

    // Rebuilds the tonic menu from the tuning model.
    void updateTonicMenu();
    // Needle, lights and cents (LumoStrobeTunerCocoaUIView_Meter.cpp).
    void setTuningMeter(float deviationSemitones);
    void updateCentText(int32_t cents);

    // Adds the panel's model state ("frequency", "detected", "blocks", …).
    void inspectState(NSDictionary* state) const override;
    const char* className() const override;

protected:
    // dealloc: listener, capture link, images, cached text, tables.
    ~LumoStrobeTunerCocoaUIView() override;

private:
    // The outlets, actions and names the interface file knows.
    static bool registerClass();
    static const bool sRegistered;

    // What the link delivers (TunerLinkClient).
    void parameterChanged(uint32_t parameterId, float value) override;
    void captureBlockArrived(const float* samples, uint32_t frameCount) noexcept override;
    void captureBlockOnMainThread(const float* samples, uint32_t frameCount) override;
    void linkCallFailed(TunerLinkCall call) override;

    // Owned image of type "tiff" from the panel bundle, or nullptr (panelImageNamed).
    Ref<NSImage> bundleImagenamed(std::string_view name) const;

    // The level lights as the readout last measured them.
    void setLevelMeter();

    // Tuning model.
    void setupTemperaments();
    // The note of a frequency: of the locked note, its partial `partial` when
    // that is not 0; else under the scale in use; else under the tuning
    // parameters and the stretch.
    lumo::core::ScaleNoteDisplay noteDisplayOf(float frequencyHz, int32_t partial = 0) const;
    // The locked note's target, under the scale when one is in use.
    double _lockedTargetHz() const;
    // The frequency the note display reads, and the partial it is (0: none).
    float _shownHz(int32_t& partial) const;
    lumo::core::TunerSettings _settings() const;
    std::span<const lumo::core::TemperamentTable> _temperamentRows() const;
    void updateTunerUI();
    void updateTransposeText();
    Ref<NSString> plusMinusValueString(int32_t value);
    NSImage* _dotImage(lumo::core::DotImage which) const;

    // The update cycle of one block (TaviCallback:).
    void processBlock(NSData* block);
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
    // setLock: with a note name in the player's naming ("A0", "C#7"): the
    // reading is that note's, whatever the nearest note; "" unlocks. Other
    // names are ignored. setPartial: with "1" to "16" reads that partial of
    // the locked note, "0" none. setStretch: with a piano file's text makes
    // the targets its stretch curve's, "" equal again.
    void lockNote(NSObject* sender);
    void choosePartial(NSObject* sender);
    void chooseStretch(NSObject* sender);
    // The host's choice of display (LumoStrobeTunerCocoaUIView_Display.cpp):
    // setDisplay: "musician" (precise, tenths, sensitivity -60 dBFS, idle
    // state, strobe at display rate) or "seed" (the default, as the panel
    // always was); setStrobe: "display" or "blocks"; setSensitivity: a number
    // of dBFS. Each later choice overrides what setDisplay: chose.
    void chooseDisplay(NSObject* sender);
    void chooseStrobe(NSObject* sender);
    void chooseSensitivity(NSObject* sender);
    void _setDisplayRateStrobe(bool on);
    void _runFrameTimer(bool on);
    void _stopFrameTimer();
    void _showIdle();
    void _musicianReading(double t, const lumo::core::ReadoutEvents& events);
    bool _showsTenths() const { return mMusicianDisplay && mReadoutSettings.preciseChosen; }
    // setScale: (LumoStrobeTunerCocoaUIView_Scale.cpp).
    void chooseScale(NSObject* sender);
    const lumo::core::TuningModel* _scaleModel() const;
    lumo::core::ScaleNoteDisplay _tuningNoteDisplayOf(float frequencyHz) const;
    // setStrings:, setOffsets:, setInTuneBand: (LumoStrobeTunerCocoaUIView_Sweeteners.cpp).
    void chooseStrings(NSObject* sender);
    void chooseOffsets(NSObject* sender);
    void chooseInTuneBand(NSObject* sender);
    float _targetOfKey(int32_t key) const;
    void _inspectScale(NSDictionary* state) const;
    // An action's change, written to the unit; a refusal is reported as `call`.
    void _sendParameter(uint32_t parameterId, float value, NSObject* sender, PanelCall call);

    void _installCaptureLink();
    void _clearCaptureLink();
    void _drainBlocks();
    void _processSamples(const float* samples, uint32_t frameCount);
    void _showLevelLights(const lumo::core::LevelLights& lights);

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
    std::unique_ptr<TunerLink> mLink;
    float mSampleRate = 0.0f;
    float mReferencePitch = 0.0f;
    int32_t mTuning = 0;
    int32_t mTonic = 0;
    int32_t mTranspose = 0;
    Ref<NSImage> mGreen16x16, mRed16x16, mGray16x16, mYellow16x16;
    Ref<NSImage> mGray24x24, mRed24x24;
    Ref<NSImage> mGray28x28, mGreen28x28, mBlue28x28;
    // Frequencies, level and timeouts of the blocks read so far, and how they are read.
    lumo::core::ReadoutState mReadout;
    lumo::core::ReadoutSettings mReadoutSettings;
    lumo::core::PianoChoice mPiano;  // lock, partial and stretch
    std::vector<lumo::core::TemperamentTable> mTemperamentTables;
    int32_t mTemperamentCount = 0;
    int32_t mDisplayCent = 0;

    // Hand-off from the render thread, and what inspection reports about it.
    // The render thread reads the queue and the source only while the capture
    // link is installed: both exist before it is set and after it is cleared.
    std::unique_ptr<PanelBlockQueue> mBlockQueue;
    NSRunLoop::Source* mBlockSource = nullptr;
    // The musician's display: whether no note is shown, the tenths last
    // shown, the frame timer of the display-rate strobe.
    bool mMusicianDisplay = false;
    bool mShowingIdle = false;
    int32_t mDisplayTenths = INT32_MIN;
    uint64_t mFrameTimer = 0;
    uint64_t mBlockCount = 0;         // blocks processed on the main thread
    bool mTemperamentsLoaded = false;
    // A Scala scale (and map) in place of the tuning parameters, and its model
    // for the reference it was last made for.
    std::optional<lumo::core::Scale> mScale;
    std::optional<lumo::core::KeyboardMap> mScaleMap;
    mutable std::optional<lumo::core::TuningModel> mScaleModel;
    mutable float mScaleModelReference = 0.0f;
    // The tuning menu's item that names the scale in use, when the host gave
    // it a title (-1: none); selected while the scale is in use.
    NSInteger mScaleMenuItem = -1;
    void _showScaleTitle(const std::string& title);
    void _selectTuningItem();
    // An instrument's open strings (none: every note), offsets per note, and
    // the in-tune light's band.
    lumo::core::StringKeys mStrings;
    lumo::core::NoteOffsets mOffsets;
    float mInTuneBandCents = lumo::core::kInTuneBandCents;
};
