#include "StandIns.h"

#include <cmath>

namespace appkit_test {
namespace {
// A plain pointer that keeps nothing alive, so the bundle must outlive the loading of the views.
// It is read only while a view initialises: changing it later leaves existing views with the
// images they have.
NSBundle* gBundle = nullptr;

// Gives null when no bundle is set or the bundle has no such tiff; the callers store that null and
// test it when drawing.
Ref<NSImage> bundleImage(const char* name) {
    const std::string path = gBundle ? gBundle->pathForResource(name, "tiff") : std::string();
    return path.empty() ? nullptr : NSImage::initWithContentsOfFile(path);
}
}  // namespace

void setStandInBundle(NSBundle* bundle) { gBundle = bundle; }

NSView* StandInStrobe::initWithFrame(const NSRect& frame) {
    if (!NSView::initWithFrame(frame)) return nullptr;
    mBackground = bundleImage("strobeviewbackground");
    mBar = bundleImage("strobeviewbar");
    return this;
}

void StandInStrobe::drawRect(const NSRect&) {
    if (mBackground) mBackground->drawAtPoint(NSZeroPoint, NSZeroRect, NSCompositeSourceOver, 1.0);
    if (!mBar) return;
    const double h = mBar->size().height;
    const int w = static_cast<int>(bounds().size.width);
    int runStart = 0, run = 0;
    // Copies one run of the bar, shifted by (2, 4). It captures by reference, so it sees runStart
    // and run as they are at the call: for lit columns 5 to 7 it takes source x 5, width 3, and
    // draws it at x 7.
    auto slice = [&] { mBar->drawAtPoint(NSMakePoint(runStart + 2.0, 4.0), NSMakeRect(runStart, 0, run, h), NSCompositeCopy, 1.0); };
    // Joins neighbouring lit columns into one draw. With columns {-1, 0, 5, -1}, columns 1 and 2
    // form a single run of width 2, since zero counts as lit. Columns past the end of the vector
    // are unlit, and entries beyond the view's width are ignored.
    for (int x = 0; x < w; ++x) {
        const bool lit = x < static_cast<int>(columns.size()) && columns[x] >= 0;
        if (lit) {
            if (run == 0) runStart = x;
            ++run;
        } else if (run > 0) {
            slice();
            run = 0;
        }
    }
    // A run that reaches the last column has no unlit column after it to end it, so it is drawn
    // here.
    if (run > 0) slice();
}

NSView* StandInMeter::initWithFrame(const NSRect& frame) {
    if (!NSView::initWithFrame(frame)) return nullptr;
    mFace = bundleImage("tuningmeter");
    mScale = bundleImage("tuningscale");
    mNeedle = bundleImage("tuningneedle");
    mInTune = bundleImage("intuneneedle");
    mOutTune = bundleImage("outtuneneedle");
    return this;
}

void StandInMeter::drawRect(const NSRect&) {
    if (mFace) mFace->drawAtPoint(NSZeroPoint, NSZeroRect, NSCompositeSourceOver, 1.0);
    // The cast drops the fraction, so 2.9 and -2.9 both give 2 and count as in tune, and 48.9
    // still gives 48.
    const int a = std::abs(static_cast<int>(cent));
    NSImage* needle = a < 3 ? mInTune.get() : a <= 48 ? mNeedle.get() : mOutTune.get();
    // From 49 cents on, the needle is pinned at 49 on its side, however large the reading.
    const float d = a <= 48 ? cent : (cent < 0 ? -49.0f : 49.0f);
    // The width of the normal needle centres all three, whichever is drawn. At 10 cents with a
    // needle 8 wide, x is 10 * 4 + 202 - 4 = 238.
    const double w = mNeedle ? mNeedle->size().width : 0;
    const float x = static_cast<float>(static_cast<double>(d * 4.0f + 202.0f) - 0.5 * w);
    if (needle) needle->drawAtPoint(NSMakePoint(x, 3.0), NSZeroRect, NSCompositeSourceOver, 1.0);
    // Drawn last so that the scale lies over the needle.
    if (mScale) mScale->drawAtPoint(NSZeroPoint, NSZeroRect, NSCompositeSourceOver, 1.0);
}

void StandInMeter::inspectState(NSDictionary* state) const {
    NSView::inspectState(state);
    state->setObject(NSNumber::numberWithFloat(cent).get(), "cent");
}

void registerStandIns() {
    // The initialiser of a static local runs once, so later calls register nothing again.
    static const bool done = [] {
        auto panel = ClassRegistry::registerClass<StandInPanel>("LumoStrobeTunerCocoaUIView", "NSView");
        panel.outlet("uiActualPitchText", &StandInPanel::uiActualPitchText)
            .outlet("uiIdealPitchText", &StandInPanel::uiIdealPitchText)
            .outlet("uiDiffPitchText", &StandInPanel::uiDiffPitchText)
            .outlet("uiCentText", &StandInPanel::uiCentText)
            .outlet("uiNoteText", &StandInPanel::uiNoteText)
            .outlet("uiAccidentalText", &StandInPanel::uiAccidentalText)
            .outlet("uiOctaveText", &StandInPanel::uiOctaveText)
            .outlet("uiTransposeText", &StandInPanel::uiTransposeText)
            .outlet("uiReferencePitchText", &StandInPanel::uiReferencePitchText)
            .outlet("mFlatDot", &StandInPanel::mFlatDot)
            .outlet("mInTuneDot", &StandInPanel::mInTuneDot)
            .outlet("mSharpDot", &StandInPanel::mSharpDot)
            .outlet("mStrobeView", &StandInPanel::mStrobeView)
            .outlet("mTuningMeterView", &StandInPanel::mTuningMeterView)
            .outlet("uiTuningPopUpButton", &StandInPanel::uiTuningPopUpButton)
            .outlet("mTonicPopUpButton", &StandInPanel::mTonicPopUpButton)
            .outlet("mTransposePopUpButton", &StandInPanel::mTransposePopUpButton)
            .outlet("uiReferencePitchStepper", &StandInPanel::uiReferencePitchStepper)
            .action("iaReferencePitchUpDown:", &StandInPanel::iaReferencePitchUpDown)
            .action("iaReferencePitchChanged:", &StandInPanel::iaReferencePitchChanged)
            .action("iaTuningChanged:", &StandInPanel::iaTuningChanged)
            .action("iaTonicChanged:", &StandInPanel::iaTonicChanged)
            .action("iaTransposeChanged:", &StandInPanel::iaTransposeChanged);
        // The eight level outlets are plain fields in the real panel; here an array.
        for (int i = 0; i < 8; ++i) {
            // Adds mLevel0 to mLevel7 by hand, as an array element has no member pointer to pass
            // to outlet(). The first function accepts a panel as owner with an image view or null
            // as value; the second stores it. i is captured by value because the function is
            // called after the loop has ended.
            panel.description()->addOutlet(
                "mLevel" + std::to_string(i),
                {[](const NSObject* owner, const NSObject* value) {
                     return as<StandInPanel>(owner) && (!value || as<NSImageView>(value));
                 },
                 [i](NSObject* owner, NSObject* value) { as<StandInPanel>(owner)->mLevel[i] = as<NSImageView>(value); }});
        }
        ClassRegistry::registerClass<StandInFactory>("LumoStrobeTunerCocoaUI", "NSObject")
            .outlet("uiFreshlyLoadedView", &StandInFactory::uiFreshlyLoadedView);
        ClassRegistry::registerClass<StandInStrobe>("Tavi_StrobeView", "NSView");
        ClassRegistry::registerClass<StandInMeter>("Tavi_TuningMeterView", "NSView");
        return true;
    }();
    (void)done;
}

}  // namespace appkit_test
