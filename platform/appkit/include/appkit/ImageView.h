#pragma once
// An image view shows its image centred in its bounds, at whole-point offsets.
// [main thread], like every view.
#include "appkit/Control.h"
#include "appkit/Image.h"

class NSImageView : public NSControl {
public:
    void setImage(NSImage* image);  // retains; nullptr shows nothing
    void setImage(const Ref<NSImage>& image) { setImage(image.get()); }
    NSImage* image() const { return mImage.get(); }

    void drawRect(const NSRect& dirtyRect) override;
    // Adds "image": the image's resource name, "" when none.
    void inspectState(NSDictionary* state) const override;
    const char* className() const override;

private:
    Ref<NSImage> mImage;
};
