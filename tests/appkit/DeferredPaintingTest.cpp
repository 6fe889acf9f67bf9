// A window that defers painting ends with the pixels of a window that paints
// every display, also when a view whose drawing moves on its own state is
// drawn whole, in part, or not at all between pictures.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace appkit_test;

namespace {

// Each draw moves its shade on; it paints the shade of its last draw.
class SteppingView : public NSView {
public:
    int shade = 0, painted = 0;
    bool drawingAdvancesState() const override { return true; }
    void advanceDrawing(const NSRect&) override { shade = (shade + 37) % 256; }
    void repaintRect(const NSRect&) override {
        ++painted;
        NSColor::colorWithRed(shade / 255.0, 0.5, 1.0 - shade / 255.0, 1)->set();
        NSRectFill(bounds());
    }
    void drawRect(const NSRect& dirty) override {
        advanceDrawing(dirty);
        repaintRect(dirty);
    }
};

// Paints its colour; changing it marks the view.
class PlainView : public NSView {
public:
    double red = 0;
    void setRed(double r) {
        red = r;
        setNeedsDisplay(true);
    }
    void drawRect(const NSRect&) override {
        NSColor::colorWithRed(red, 0.2, 0.1, 0.6)->set();
        NSRectFill(bounds());
    }
};

struct Scene {
    Ref<NSWindow> window = NSWindow::windowWithContentSize(NSMakeSize(80, 40));
    Ref<PlainView> root = NSView::create<PlainView>(NSMakeRect(0, 0, 80, 40));
    Ref<SteppingView> stepping = NSView::create<SteppingView>(NSMakeRect(10, 5, 40, 30));
    Ref<PlainView> over = NSView::create<PlainView>(NSMakeRect(40, 0, 30, 20));  // covers a corner
    explicit Scene(bool deferred) {
        root->addSubview(stepping.get());
        root->addSubview(over.get());
        window->setContentView(root.get());
        window->display();
        window->setDeferredPainting(deferred);
    }
    std::vector<uint32_t> pixels() {
        window->paintDeferred();
        std::vector<uint32_t> out;
        Ref<NSImage> shot = window->snapshot();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x) out.push_back(shot->pixelAt(x, y));
        return out;
    }
};

}  // namespace

TEST(DeferredPaintingTest, PicturesEqualPaintingEveryDisplay) {
    Scene eager(false), deferred(true);
    // One step per display: what is marked, and whether a picture follows.
    struct Step {
        int mark;  // 0 nothing, 1 the stepping view, 2 the covering view, 3 the root's corner
        bool picture;
    };
    const std::vector<Step> steps = {{1, false}, {1, true},  {2, false}, {1, false}, {0, true}, {2, true},
                                     {3, false}, {1, false}, {1, true},  {3, true},  {2, false}, {2, true}};
    int pictures = 0;
    for (const Step& step : steps) {
        for (Scene* s : {&eager, &deferred}) {
            if (step.mark == 1) s->stepping->setNeedsDisplay(true);
            if (step.mark == 2) s->over->setRed(s->over->red + 0.125);
            if (step.mark == 3) s->root->setNeedsDisplayInRect(NSMakeRect(0, 0, 20, 20));
            s->window->displayIfNeeded();
        }
        EXPECT_EQ(eager.stepping->shade, deferred.stepping->shade);
        if (!step.picture) continue;
        ++pictures;
        EXPECT_EQ(eager.pixels(), deferred.pixels()) << "picture " << pictures;
    }
    EXPECT_LT(deferred.stepping->painted, eager.stepping->painted) << "deferral painted every display";
}
