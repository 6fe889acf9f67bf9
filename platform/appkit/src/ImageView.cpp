/*
 * Draws one image at its own size in the middle of the view, and asks for a redraw when another
 * image is set.
 */
#include "appkit/ImageView.h"

void NSImageView::setImage(NSImage* image) {
    // Setting the same object again causes no redraw, even if its pixels have changed.
    if (image == mImage.get()) return;
    mImage = Ref<NSImage>::retain(image);
    setNeedsDisplay(true);
}

void NSImageView::drawRect(const NSRect&) {
    if (!mImage) return;
    const NSSize s = mImage->size();
    const NSRect b = bounds();
    // Whole points: an image between pixels would blur.
    const NSPoint p = NSMakePoint(std::floor((b.size.width - s.width) / 2), std::floor((b.size.height - s.height) / 2));
    // In a view 101 wide, an image 50 wide starts at 25, not 25.5. An image larger than the view
    // gets a negative start and overhangs on both sides.
    mImage->drawAtPoint(p, NSZeroRect, NSCompositeSourceOver, 1.0);
}

void NSImageView::inspectState(NSDictionary* state) const {
    NSControl::inspectState(state);
    state->setObject(make<NSString>(mImage ? mImage->name() : std::string()).get(), "image");
}

const char* NSImageView::className() const { return "NSImageView"; }
