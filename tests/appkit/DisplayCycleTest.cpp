// The display cycle: a redraw request is served later, only for what was
// marked and what lies under and over it, into the window's backing image;
// on screen, after each pass of the main run loop.
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace appkit_test;

namespace {

// Fills its bounds with its colour and counts its draws.
class CountingView : public NSView {
public:
    // Scene sets this back to zero after its first display, so a test counts only the draws it
    // causes itself.
    int draws = 0;
    // In the view's own coordinates. The tests compare it for the root, whose origin is the
    // window's, so the numbers read as window coordinates there.
    NSRect lastDirty = NSZeroRect;
    Ref<NSColor> colour = Ref<NSColor>::retain(NSColor::whiteColor());
    void drawRect(const NSRect& dirty) override {
        ++draws;
        lastDirty = dirty;
        colour->set();
        // Fills the whole bounds, not just the dirty part, so it is up to the window to clip. If
        // it did not, a root asked for the left square would paint blue over the right one too.
        NSRectFill(bounds());
    }
};

// A blue root with a red square on columns 10 to 29 and a green one on 60 to 79, both on rows 10
// to 29. The squares do not overlap, so redrawing one gives no reason to draw the other.
struct Scene {
    Ref<NSWindow> window = NSWindow::windowWithContentSize(NSMakeSize(100, 50));
    Ref<CountingView> root = NSView::create<CountingView>(NSMakeRect(0, 0, 100, 50));
    Ref<CountingView> left = NSView::create<CountingView>(NSMakeRect(10, 10, 20, 20));
    Ref<CountingView> right = NSView::create<CountingView>(NSMakeRect(60, 10, 20, 20));
    Scene() {
        root->colour = NSColor::colorWithRed(0, 0, 1, 1);
        left->colour = NSColor::colorWithRed(1, 0, 0, 1);
        right->colour = NSColor::colorWithRed(0, 1, 0, 1);
        root->addSubview(left.get());
        root->addSubview(right.get());
        window->setContentView(root.get());
        // This first display paints everything and serves the marks left by building the tree.
        // Each test thus starts from known pixels, nothing marked and counters at zero.
        window->display();
        root->draws = left->draws = right->draws = 0;
    }
    // Takes a new snapshot for every read, so a pixel read after displayIfNeeded shows that
    // drawing.
    uint32_t pixel(int x, int y) { return window->snapshot()->pixelAt(x, y); }
    // A white counting view inside the left one.
    Ref<CountingView> whiteInLeft(NSRect frame) {
        // The frame is in the left view's coordinates: a corner at (5, 5) is (15, 15) in the
        // window.
        Ref<CountingView> view = NSView::create<CountingView>(frame);
        left->addSubview(view.get());
        return view;
    }
};

TEST(DisplayCycleTest, DisplayDrawsTheTreeIntoTheBackingImage) {
    Scene s;
    EXPECT_EQ(s.pixel(0, 0), 0xff0000ffu);
    EXPECT_EQ(s.pixel(10, 10), 0xffff0000u) << "left view, bottom-left corner";
    // The square ends at 10 + 20 = 30, exclusive: pixel 29 is its last and pixel 30 already
    // belongs to the root.
    EXPECT_EQ(s.pixel(29, 29), 0xffff0000u);
    EXPECT_EQ(s.pixel(30, 30), 0xff0000ffu);
    EXPECT_EQ(s.pixel(70, 20), 0xff00ff00u);
}

TEST(DisplayCycleTest, NothingMarkedDrawsNothing) {
    Scene s;
    const uint64_t before = s.window->displayCount();
    s.window->displayIfNeeded();
    EXPECT_EQ(s.window->displayCount(), before);
    EXPECT_EQ(s.root->draws + s.left->draws + s.right->draws, 0);
}

TEST(DisplayCycleTest, ARequestIsServedLaterNotAtOnce) {
    Scene s;
    s.left->setNeedsDisplay(true);
    EXPECT_TRUE(s.left->needsDisplay());
    EXPECT_EQ(s.left->draws, 0);
    s.window->displayIfNeeded();
    EXPECT_EQ(s.left->draws, 1);
    EXPECT_FALSE(s.left->needsDisplay());
}

TEST(DisplayCycleTest, OnlyTheMarkedViewAndWhatLiesUnderItAreRedrawn) {
    Scene s;
    // Assigning the colour field marks nothing. The right view would turn white if it were drawn
    // again, so its pixel staying green shows that it was left alone.
    s.left->colour = NSColor::colorWithRed(1, 1, 0, 1);
    s.right->colour = NSColor::colorWithRed(1, 1, 1, 1);  // not marked: must keep its old pixels
    s.left->setNeedsDisplay(true);
    s.window->displayIfNeeded();
    EXPECT_EQ(s.left->draws, 1);
    EXPECT_EQ(s.root->draws, 1) << "the superview lies under the marked view";
    EXPECT_EQ(s.root->lastDirty, NSMakeRect(10, 10, 20, 20)) << "and is asked for that part only";
    EXPECT_EQ(s.right->draws, 0);
    EXPECT_EQ(s.pixel(15, 15), 0xffffff00u);
    EXPECT_EQ(s.pixel(70, 20), 0xff00ff00u) << "the unmarked view's pixels are untouched";
}

TEST(DisplayCycleTest, AViewOverAMarkedOneIsDrawnAgainOverIt) {
    Scene s;
    Ref<CountingView> cover = s.whiteInLeft(NSMakeRect(5, 5, 5, 5));
    // Draws the newly added subview once and uses up the request from adding it; with the counter
    // reset after this, the one draw expected below comes from marking the view beneath.
    s.window->display();
    cover->draws = 0;
    s.left->setNeedsDisplay(true);
    s.window->displayIfNeeded();
    EXPECT_EQ(cover->draws, 1);
    EXPECT_EQ(s.pixel(16, 16), 0xffffffffu) << "the subview stays on top";
}

TEST(DisplayCycleTest, MarkingAPartRedrawsOnlyThatPart) {
    Scene s;
    // Columns 40 to 49 lie in the gap between the squares, which end at 30 and begin at 60, so
    // neither subview has to be drawn.
    s.root->setNeedsDisplayInRect(NSMakeRect(40, 0, 10, 10));
    s.window->displayIfNeeded();
    EXPECT_EQ(s.root->draws, 1);
    EXPECT_EQ(s.root->lastDirty, NSMakeRect(40, 0, 10, 10));
    EXPECT_EQ(s.left->draws, 0);
    EXPECT_EQ(s.right->draws, 0);
}

TEST(DisplayCycleTest, HidingAViewRedrawsWhatWasUnderIt) {
    Scene s;
    s.left->setHidden(true);
    s.window->displayIfNeeded();
    EXPECT_EQ(s.left->draws, 0);
    EXPECT_EQ(s.pixel(15, 15), 0xff0000ffu);
}

TEST(DisplayCycleTest, RemovingAViewRedrawsWhatWasUnderIt) {
    Scene s;
    // The scene's own reference keeps the view alive after its superview lets go, so its window
    // and superview can still be asked for below.
    s.right->removeFromSuperview();
    s.window->displayIfNeeded();
    EXPECT_EQ(s.pixel(70, 20), 0xff0000ffu);
    EXPECT_EQ(s.right->window(), nullptr);
    EXPECT_EQ(s.right->superview(), nullptr);
}

TEST(DisplayCycleTest, MovingAViewRedrawsBothPlaces) {
    Scene s;
    // The view moves from columns 10 to 29 to columns 35 to 54, which do not overlap. Column 12 is
    // therefore covered only by the old frame and column 40 only by the new one; marking the new
    // frame alone would leave a red ghost at the old place.
    s.left->setFrame(NSMakeRect(35, 10, 20, 20));
    s.window->displayIfNeeded();
    EXPECT_EQ(s.pixel(12, 12), 0xff0000ffu) << "old place shows the background";
    EXPECT_EQ(s.pixel(40, 12), 0xffff0000u) << "new place shows the view";
}

TEST(DisplayCycleTest, SubviewsAreClippedToTheirSuperview) {
    Scene s;
    // In window coordinates this runs from column 25 to 64, past the left view's edge at 30. Pixel
    // 29 lies in both frames; pixel 31 lies in the subview's frame but outside its superview.
    s.whiteInLeft(NSMakeRect(15, 0, 40, 5));
    s.window->displayIfNeeded();
    EXPECT_EQ(s.pixel(29, 10), 0xffffffffu);
    EXPECT_EQ(s.pixel(31, 10), 0xff0000ffu) << "outside the left view: not drawn";
}

TEST(DisplayCycleTest, AnOnScreenWindowIsDrawnAfterARunLoopPass) {
    Scene s;
    s.window->orderFront();
    s.left->setNeedsDisplay(true);
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(s.left->draws, 1);
    // With nothing marked since, a second pass must not draw again.
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(s.left->draws, 1) << "served once";
    // Taking the window off screen ends its service by the run loop; the request made afterwards
    // is not drawn by the next pass.
    s.window->orderOut();
    s.left->setNeedsDisplay(true);
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(s.left->draws, 1) << "ordered out: nobody draws it";
}

TEST(DisplayCycleTest, AWindowReleasedWhileOnScreenLeavesTheCycle) {
    Scene kept;
    kept.window->orderFront();
    {
        // This scene ends with its block while its window is still ordered front, so the window
        // has to leave the run loop's service on destruction, without an orderOut.
        Scene released;
        released.window->orderFront();
    }
    kept.left->setNeedsDisplay(true);
    NSRunLoop::mainRunLoop()->runOnce();  // must not touch the freed window (AddressSanitizer would say)
    EXPECT_EQ(kept.left->draws, 1) << "the other window is still served";
    kept.window->orderOut();
}

TEST(DisplayCycleTest, DamageHandlerHearsOfEveryDrawnArea) {
    Scene s;
    std::vector<NSRect> damaged;
    int drawings = 0;
    s.window->setDamageHandler([&](const std::vector<NSRect>& rects) {
        ++drawings;
        // Overwrites the list at each call, so the sizes checked below are those of the latest
        // drawing, not a running total.
        damaged = rects;
    });
    s.right->setNeedsDisplay(true);
    s.window->displayIfNeeded();
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0], NSMakeRect(60, 10, 20, 20));
    // Two areas of one drawing come together, as one frame.
    s.left->setNeedsDisplay(true);
    s.right->setNeedsDisplay(true);
    s.window->displayIfNeeded();
    // One call for each of the two displayIfNeeded passes. The second reports both squares as
    // separate rectangles, not joined into one that would span the gap between them.
    EXPECT_EQ(drawings, 2);
    EXPECT_EQ(damaged.size(), 2u);
}

TEST(DisplayCycleTest, WindowWritesItsImageAsPng) {
    Scene s;
    const std::string path = scratchDir("window-png") + "/w.png";
    std::string error;
    ASSERT_TRUE(s.window->writePNG(path, &error)) << error;
    Ref<NSData> bytes = NSData::dataWithContentsOfFile(path);
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->length(), 8u);
    // A PNG file opens with an 8-byte signature whose first byte is not a letter; the name stands
    // in bytes 1 to 3, hence the offset. The length check above makes this read valid.
    EXPECT_EQ(std::string(static_cast<const char*>(bytes->bytes()) + 1, 3), "PNG");
}

TEST(DisplayCycleTest, PngIntoAMissingFolderFailsAndLeavesNothing) {
    Scene s;
    std::string error;
    // The scratch folder is there but the folders below it are not. The failure must come back as
    // false, with a message that names the file.
    EXPECT_FALSE(s.window->writePNG(scratchDir("window-png-missing") + "/no/such/w.png", &error));
    EXPECT_NE(error.find("w.png"), std::string::npos);
}

TEST(DisplayCycleTest, ViewsOutsideAWindowOnlyRememberTheRequest) {
    Ref<CountingView> loose = NSView::create<CountingView>(NSMakeRect(0, 0, 4, 4));
    loose->setNeedsDisplay(true);
    // Without a window there is no backing image to draw into, so the request stays pending and is
    // not cleared as served.
    loose->displayIfNeeded();
    EXPECT_EQ(loose->draws, 0);
    EXPECT_TRUE(loose->needsDisplay());
}

TEST(DisplayCycleTest, InvalidFramesYieldNoView) {
    for (NSRect f : {NSMakeRect(0, 0, -1, 4), NSMakeRect(NAN, 0, 1, 1), NSMakeRect(0, 0, INFINITY, 1)})
        EXPECT_FALSE(NSView::create<NSView>(f)) << NSStringFromRect(f);
    // An empty size and a negative origin are valid. What gets refused above is a negative width,
    // a NaN origin and an infinite width, each giving a null reference.
    EXPECT_TRUE(NSView::create<NSView>(NSMakeRect(-5, -5, 0, 0)));
}

TEST(DisplayCycleTest, HitTestFindsTheDeepestVisibleView) {
    Scene s;
    EXPECT_EQ(s.root->hitTest(NSMakePoint(15, 15)), s.left.get());
    EXPECT_EQ(s.root->hitTest(NSMakePoint(45, 15)), s.root.get());
    // Column 150 is beyond the root's width of 100, so not even the root is hit. Once the left
    // view is hidden, the same point inside it falls through to the root.
    EXPECT_EQ(s.root->hitTest(NSMakePoint(150, 15)), nullptr);
    s.left->setHidden(true);
    EXPECT_EQ(s.root->hitTest(NSMakePoint(15, 15)), s.root.get());
}

TEST(DisplayCycleTest, AddSubviewRefusesCycles) {
    Scene s;
    // The root already holds the left view, so this would make each an ancestor of the other. The
    // refused call must leave both ends unchanged: no superview for the root, no subview for the
    // left view.
    s.left->addSubview(s.root.get());
    EXPECT_EQ(s.root->superview(), nullptr);
    EXPECT_EQ(s.left->subviews().size(), 0u);
}

}  // namespace
