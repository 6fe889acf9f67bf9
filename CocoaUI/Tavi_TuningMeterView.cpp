/*
 * Draws a needle meter from images loaded once at creation. The setters store a value and mark the
 * view for redrawing only when it differs; the drawing itself happens later, in drawRect. Drawing
 * and state inspection both ask needlePlacement, which works the needle out afresh from the stored
 * cents and threshold, so no cached position can go stale. Parking suppresses the needle but
 * leaves the cents untouched, so an unparked needle stands where the latest cents value puts it.
 */
#include "Tavi_TuningMeterView.h"

#include "PanelBundle.h"

namespace {

// The constant exists for its initialiser, which registers the class by name during static
// initialisation.
const bool registered = [] {
    ClassRegistry::registerClass<Tavi_TuningMeterView>("Tavi_TuningMeterView", "NSView");
    return true;
}();

}  // namespace

NSView* Tavi_TuningMeterView::initWithFrame(const NSRect& frame) {
    if (!NSView::initWithFrame(frame)) return nullptr;
    tuningmeterImage = bundleImagenamed("tuningmeter");
    tuningscaleImage = bundleImagenamed("tuningscale");
    tuningneedleImage = bundleImagenamed("tuningneedle");
    intuneneedleImage = bundleImagenamed("intuneneedle");
    outtuneneedleImage = bundleImagenamed("outtuneneedle");
    // Without the ordinary needle every needle is centred on its left edge.
    tuningneedleSize = tuningneedleImage ? tuningneedleImage->size() : NSZeroSize;
    mThreshold = lumo::core::kDefaultNeedleThreshold;
    return this;
}

Tavi_TuningMeterView::~Tavi_TuningMeterView() {
    tuningmeterImage.reset();
    tuningscaleImage.reset();
    tuningneedleImage.reset();
    intuneneedleImage.reset();
    outtuneneedleImage.reset();
}

Ref<NSImage> Tavi_TuningMeterView::bundleImagenamed(std::string_view name) const { return panelImageNamed(name); }

void Tavi_TuningMeterView::setThreshold(int32_t thresholdCents) {
    if (thresholdCents == mThreshold) return;
    mThreshold = thresholdCents;
    setNeedsDisplay(true);
}

void Tavi_TuningMeterView::setCent(float cents) {
    // NaN never compares equal, so it always counts as a change.
    if (cents == mCent) return;
    mCent = cents;
    setNeedsDisplay(true);
}

void Tavi_TuningMeterView::setParked(bool parked) {
    if (parked == mParked) return;
    mParked = parked;
    setNeedsDisplay(true);
}

lumo::core::NeedlePlacement Tavi_TuningMeterView::needlePlacement() const {
    // The ordinary needle's width is used whichever image is chosen, so replacement artwork for
    // the other two needs the same width to stay centred alike.
    return lumo::core::placeNeedle(mCent, mThreshold, tuningneedleSize.width);
}

NSImage* Tavi_TuningMeterView::needleImage(lumo::core::NeedleImage which) const {
    switch (which) {
        case lumo::core::NeedleImage::Tuning: return tuningneedleImage.get();
        case lumo::core::NeedleImage::OutOfTune: return outtuneneedleImage.get();
        // Leaves the switch for the return below, which also gives any value outside the
        // enumerators an image.
        case lumo::core::NeedleImage::InTune: break;
    }
    return intuneneedleImage.get();
}

void Tavi_TuningMeterView::drawRect(const NSRect&) {
    if (tuningmeterImage) tuningmeterImage->drawAtPoint(NSZeroPoint, NSZeroRect, NSCompositeSourceOver, 1.0);
    const lumo::core::NeedlePlacement needle = needlePlacement();
    // Parked or without its image, the needle alone is skipped; meter and scale still draw.
    if (NSImage* image = mParked ? nullptr : needleImage(needle.image))
        image->drawAtPoint(NSMakePoint(needle.x, needle.y), NSZeroRect, NSCompositeSourceOver, 1.0);
    if (tuningscaleImage) tuningscaleImage->drawAtPoint(NSZeroPoint, NSZeroRect, NSCompositeSourceOver, 1.0);
}

void Tavi_TuningMeterView::inspectState(NSDictionary* state) const {
    NSView::inspectState(state);
    const lumo::core::NeedlePlacement needle = needlePlacement();
    state->setObject(NSNumber::numberWithFloat(mCent).get(), "cent");
    state->setObject(NSNumber::numberWithInt(mThreshold).get(), "threshold");
    state->setObject(NSString::stringWithUTF8String(mParked ? "" : lumo::core::needleImageName(needle.image)).get(),
                     "needle");
    // The 0 stands for no position when parked; the empty needle name is what tells the two apart.
    state->setObject(NSNumber::numberWithFloat(mParked ? 0.0f : needle.x).get(), "needleX");
}

const char* Tavi_TuningMeterView::className() const { return "Tavi_TuningMeterView"; }
