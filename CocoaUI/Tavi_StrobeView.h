#pragma once
// The strobe display: which sample positions of the latest capture block are
// non-negative, drawn as slices of a bar texture across the view. The read
// position moves on at every draw by what keeps an in-tune signal in place,
// so an in-tune tone stands still and an off-pitch tone drifts.
#include <string_view>
#include <vector>

#include "appkit/AppKit.h"
#include "core/DisplayStrobe.h"
#include "core/StrobeGeometry.h"

class Tavi_StrobeView : public NSView {
public:
    // Loads "strobeviewbackground" and "strobeviewbar", makes the offscreen
    // image once. [main thread] (interface file loading)
    NSView* initWithFrame(const NSRect& frame) override;

    // A new image of the "tiff" resource (panelImageNamed). [main thread]
    Ref<NSImage> bundleImagenamed(std::string_view name) const;

    // Composes background and the last draw's bars into the image that has
    // the focus; runs only from drawRect: and repaintRect:. [main thread]; no allocation
    void drawStrobe();

    // A changed value restarts the phase; none of them asks for a redraw.
    // [main thread] (update cycle, note calculator)
    void setSampleRate(float sampleRateHz);
    void setFrequency(float frequencyHz);
    // Identity, not content, decides: the same block again does nothing.
    // [main thread] (update cycle)
    void setData(NSData* block);

    // Composes offscreen, then one composite into the view. Advances the
    // phase whenever a block is held. [main thread] (display cycle)
    void drawRect(const NSRect& dirtyRect) override;
    // drawRect: in two halves, for a window that defers painting: the phase
    // and slices move on; the last slices are painted again. At display rate
    // a draw moves nothing: the frame timer has moved the phase.
    bool drawingAdvancesState() const override { return !mDisplayRate; }
    void advanceDrawing(const NSRect& dirtyRect) override;
    void repaintRect(const NSRect& dirtyRect) override;

    // At display rate the pattern is drawn from the display phase (a
    // DisplayStrobe) rather than from the block: each reading sets its speed,
    // each frame of the window's frame timer moves it on and redraws this
    // view alone. Off (the default): the per-block strobe above.
    // [main thread] (panel)
    void setDisplayRate(bool on);
    bool displayRate() const { return mDisplayRate; }
    // A reading at time t: the pattern shows and glides to the deviation's speed.
    void showDeviation(double t, double deviationHz, double deviationCents);
    // No reading: the background alone, the phase stopped where it stands.
    void hidePattern(double t);
    bool showsPattern() const { return mPatternShown; }
    // A frame of the frame timer: the phase moves on to t and, while a
    // pattern shows, the columns whose bars changed are marked for drawing
    // (none when it stands still) and the frame is counted.
    void advanceFrame(double t);

    // Adds "sampleRate", "frequency", "frameIndex", "hasData" and "slices"
    // (the (runStart, run) pairs the last draw issued); at display rate also
    // "displayCycles" (periods moved, unwrapped), "displaySpeed" (Hz),
    // "displayTime" (of the phase), "displayFrames" (frames shown so far
    // with the pattern, in a window on screen) and
    // "displayPattern" (bars shown).
    void inspectState(NSDictionary* state) const override;
    const char* className() const override;

    float sampleRateHz() const { return mSampleRate; }
    float frequencyHz() const { return mFrequency; }
    double frameIndex() const { return mFrameIndex; }
    const lumo::core::DisplayStrobe& displayStrobe() const { return mDisplay; }
    uint64_t displayFrames() const { return mDisplayFrames; }
    NSData* data() const { return mData.get(); }
    const std::vector<lumo::core::StrobeSlice>& lastSlices() const { return mLastSlices; }

protected:
    // dealloc: background, bar, offscreen image, block, in that order.
    ~Tavi_StrobeView() override;

private:
    Ref<NSImage> strobeviewbackgroundImage;
    Ref<NSImage> strobeviewbarImage;
    NSSize strobeviewbarSize;
    Ref<NSImage> mImage;
    float mSampleRate = 0.0f;
    float mFrequency = 0.0f;
    Ref<NSData> mData;
    double mFrameIndex = 0.0;

    bool mDisplayRate = false;
    bool mPatternShown = false;
    lumo::core::DisplayStrobe mDisplay;
    uint64_t mDisplayFrames = 0;

    // Set when every bar pixel is opaque: the view then draws straight into
    // the window, without the offscreen image.
    bool mBarOpaque = false;

    // At display rate: the slices of the phase where it stands (what every
    // draw shows) and, for the changed columns' marks, the next ones. Laid out
    // whenever the phase moves. [main thread]; no allocation
    void _layOutPattern();

    // Reserved at creation for the widest pattern the frame allows, so a
    // draw only writes into them.
    std::vector<lumo::core::StrobeSlice> mLastSlices;
    std::vector<lumo::core::StrobeSlice> mNextSlices;
};
