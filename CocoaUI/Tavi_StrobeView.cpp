#include "Tavi_StrobeView.h"

#include <cstdint>

#include "PanelBundle.h"

namespace {

const bool registered = [] {
    ClassRegistry::registerClass<Tavi_StrobeView>("Tavi_StrobeView", "NSView");
    return true;
}();

// Alternating lit and unlit columns give the most runs: one per two columns.
size_t mostSlicesFor(int32_t columns) { return columns > 0 ? static_cast<size_t>(columns) / 2 + 1 : 0; }

}  // namespace

NSView* Tavi_StrobeView::initWithFrame(const NSRect& frame) {
    if (!NSView::initWithFrame(frame)) return nullptr;
    strobeviewbackgroundImage = bundleImagenamed("strobeviewbackground");
    strobeviewbarImage = bundleImagenamed("strobeviewbar");
    strobeviewbarSize = strobeviewbarImage ? strobeviewbarImage->size() : NSZeroSize;
    mBarOpaque = strobeviewbarImage && strobeviewbarImage->isOpaque();
    mImage = NSImage::initWithSize(frame.size);
    mLastSlices.reserve(mostSlicesFor(lumo::core::strobeColumns(frame.size.width)));
    mNextSlices.reserve(mLastSlices.capacity());
    return this;
}

Tavi_StrobeView::~Tavi_StrobeView() {
    strobeviewbackgroundImage.reset();
    strobeviewbarImage.reset();
    mImage.reset();
    mData.reset();
}

Ref<NSImage> Tavi_StrobeView::bundleImagenamed(std::string_view name) const { return panelImageNamed(name); }

void Tavi_StrobeView::setSampleRate(float sampleRateHz) {
    // NaN never compares equal, so it always counts as a change.
    if (sampleRateHz == mSampleRate) return;
    mSampleRate = sampleRateHz;
    mFrameIndex = 0.0;
}

void Tavi_StrobeView::setFrequency(float frequencyHz) {
    if (frequencyHz == mFrequency) return;
    mFrequency = frequencyHz;
    mFrameIndex = 0.0;
}

void Tavi_StrobeView::setData(NSData* block) {
    if (block == mData.get()) return;
    mData = Ref<NSData>::retain(block);
    // At display rate the frame timer decides when to draw.
    if (!mDisplayRate) setNeedsDisplay(true);
}

void Tavi_StrobeView::setDisplayRate(bool on) {
    if (on == mDisplayRate) return;
    mDisplayRate = on;
    mPatternShown = false;
    mLastSlices.clear();
    setNeedsDisplay(true);
}

void Tavi_StrobeView::showDeviation(double t, double deviationHz, double deviationCents) {
    mDisplay.measure(t, deviationHz, deviationCents);
    mPatternShown = true;
    _layOutPattern();
}

void Tavi_StrobeView::hidePattern(double t) {
    mDisplay.stop(t);
    mPatternShown = false;
    _layOutPattern();
}

void Tavi_StrobeView::advanceFrame(double t) {
    mDisplay.advanceTo(t);
    if (!mPatternShown) return;
    _layOutPattern();
    // A frame whose pattern matches the last one is shown without drawing.
    if (window() != nullptr && window()->isVisible()) ++mDisplayFrames;
}

void Tavi_StrobeView::_layOutPattern() {
    using namespace lumo::core;
    mNextSlices.clear();
    if (mPatternShown)
        forEachDisplayStrobeSlice(mDisplay.phase(), strobeColumns(bounds().size.width),
                                  [&](const StrobeSlice& slice) { mNextSlices.push_back(slice); });
    // Only columns that change between lit and unlit are drawn again, and
    // only where the bar lands: the background under the rest is as it was.
    const double barHeight = strobeviewbarSize.height;
    forEachChangedRun(mLastSlices, mNextSlices, [&](double start, double width) {
        setNeedsDisplayInRect(NSMakeRect(start + kStrobeSliceOffsetX, kStrobeSliceOffsetY, width, barHeight));
    });
    mLastSlices.swap(mNextSlices);
}

void Tavi_StrobeView::drawRect(const NSRect& dirtyRect) {
    advanceDrawing(dirtyRect);
    repaintRect(dirtyRect);
}

void Tavi_StrobeView::advanceDrawing(const NSRect&) {
    using namespace lumo::core;
    // At display rate the slices are laid out when the phase moves, so that
    // each draw, whole or in part, shows the same pattern.
    if (mDisplayRate) return;
    mLastSlices.clear();
    if (!mData || mData->bytes() == nullptr) return;

    const int32_t columns = strobeColumns(bounds().size.width);
    // Any odd trailing bytes are not a sample; truncating to 32 bits can only
    // make the block look shorter, never longer.
    const uint32_t sampleCount = static_cast<uint32_t>(mData->length() >> 2);
    // An unusable rate, frequency or block leaves the phase where it is and
    // shows the background alone.
    const StrobePhase phase = advanceStrobePhase(mFrameIndex, mSampleRate, mFrequency, sampleCount);
    if (!phase.valid) return;
    mFrameIndex = phase.frameIndex;

    // Only after the frame has grown since creation does this allocate.
    if (mLastSlices.capacity() < mostSlicesFor(columns)) mLastSlices.reserve(mostSlicesFor(columns));
    const auto* samples = static_cast<const float*>(mData->bytes());
    forEachStrobeSlice(samples, sampleCount, phase, columns,
                       [&](const StrobeSlice& slice) { mLastSlices.push_back(slice); });
}

void Tavi_StrobeView::repaintRect(const NSRect&) {
    const NSRect r = bounds();
    // An opaque bar hides whatever lies under it: drawn straight into the
    // view, background and bars give the pixels the offscreen image would.
    if (!mImage || mBarOpaque) {
        drawStrobe();
        return;
    }
    mImage->lockFocus();
    NSColor::clearColor()->set();
    NSRectFill(r);
    drawStrobe();
    mImage->unlockFocus();
    mImage->drawInRect(r, NSZeroRect, NSCompositeSourceOver, 1.0);
}

void Tavi_StrobeView::drawStrobe() {
    if (strobeviewbackgroundImage)
        strobeviewbackgroundImage->drawAtPoint(NSZeroPoint, NSZeroRect, NSCompositeSourceOver, 1.0);
    NSImage* bar = strobeviewbarImage.get();
    const CGFloat barHeight = strobeviewbarSize.height;
    // A zero-height source would mean "the whole image" to the drawing call.
    if (!bar || !(barHeight > 0)) return;
    for (const lumo::core::StrobeSlice& slice : mLastSlices)
        bar->drawAtPoint(NSMakePoint(slice.runStart + lumo::core::kStrobeSliceOffsetX, lumo::core::kStrobeSliceOffsetY),
                         NSMakeRect(slice.runStart, 0.0, slice.run, barHeight), NSCompositeCopy, 1.0);
}

void Tavi_StrobeView::inspectState(NSDictionary* state) const {
    NSView::inspectState(state);
    state->setObject(NSNumber::numberWithFloat(mSampleRate).get(), "sampleRate");
    state->setObject(NSNumber::numberWithFloat(mFrequency).get(), "frequency");
    state->setObject(NSNumber::numberWithDouble(mFrameIndex).get(), "frameIndex");
    state->setObject(NSNumber::numberWithBool(mData.get() != nullptr).get(), "hasData");
    auto slices = NSArray::array();
    for (const lumo::core::StrobeSlice& s : mLastSlices) {
        auto pair = NSArray::array();
        pair->addObject(NSNumber::numberWithDouble(s.runStart).get());
        pair->addObject(NSNumber::numberWithDouble(s.run).get());
        slices->addObject(pair.get());
    }
    state->setObject(slices.get(), "slices");
    if (!mDisplayRate) return;
    state->setObject(NSNumber::numberWithDouble(mDisplay.cycles()).get(), "displayCycles");
    state->setObject(NSNumber::numberWithDouble(mDisplay.speedHzAt(mDisplay.time())).get(), "displaySpeed");
    state->setObject(NSNumber::numberWithDouble(mDisplay.time()).get(), "displayTime");
    state->setObject(NSNumber::numberWithInt(int64_t(mDisplayFrames)).get(), "displayFrames");
    state->setObject(NSNumber::numberWithBool(mPatternShown).get(), "displayPattern");
}

const char* Tavi_StrobeView::className() const { return "Tavi_StrobeView"; }
