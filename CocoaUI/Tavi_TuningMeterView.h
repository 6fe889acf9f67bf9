#pragma once
// The needle meter: a cents scale with a needle that is drawn in one of three
// images, for in tune, an ordinary deviation, and a deviation off the scale.
#include <cstdint>
#include <string_view>

#include "appkit/AppKit.h"
#include "core/NeedleGeometry.h"

class Tavi_TuningMeterView : public NSView {
public:
    // Loads the meter, scale and the three needles. [main thread] (interface
    // file loading)
    NSView* initWithFrame(const NSRect& frame) override;

    // A new image of the "tiff" resource (panelImageNamed). [main thread]
    Ref<NSImage> bundleImagenamed(std::string_view name) const;

    // Each asks for a redraw only when the value changes (a NaN cent always
    // does). [main thread]
    void setThreshold(int32_t thresholdCents);
    void setCent(float cents);
    // Parked: no needle at all, for a panel with no note to show.
    void setParked(bool parked);
    bool parked() const { return mParked; }

    // Background, the chosen needle, then the scale over it. [main thread]
    // (display cycle)
    void drawRect(const NSRect& dirtyRect) override;

    // Where the needle stands for the current state.
    lumo::core::NeedlePlacement needlePlacement() const;

    // Adds "cent", "threshold", "needle" (the image resource name, "" when
    // parked) and "needleX" (its left edge).
    void inspectState(NSDictionary* state) const override;
    const char* className() const override;

    float cent() const { return mCent; }
    int32_t threshold() const { return mThreshold; }

protected:
    // dealloc: the five images, in the order they were loaded.
    ~Tavi_TuningMeterView() override;

private:
    NSImage* needleImage(lumo::core::NeedleImage which) const;

    Ref<NSImage> tuningmeterImage;
    Ref<NSImage> tuningscaleImage;
    Ref<NSImage> tuningneedleImage;
    Ref<NSImage> intuneneedleImage;
    Ref<NSImage> outtuneneedleImage;
    NSSize tuningneedleSize;
    float mCent = 0.0f;
    int32_t mThreshold = lumo::core::kDefaultNeedleThreshold;
    bool mParked = false;
};
