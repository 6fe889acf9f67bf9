// Compositing on pixels: copy replaces, source-over blends, fraction is the
// opacity, the clear fill replaces, a zero source rectangle is the whole image,
// and an image drawn at a point puts its bottom-left corner there.
#include "NamedCase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace appkit_test;

namespace {

// Compares channel by channel with a tolerance of one, because half values may round either way:
// 0.5 x 255 is 127.5, which can be stored as 127 or 128. The trace puts the label into a failure's
// message, since one test calls this for several pixels.
void expectNear(uint32_t pixel, int a, int r, int g, int b, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(alphaOf(pixel), a, 1);
    EXPECT_NEAR(redOf(pixel), r, 1);
    EXPECT_NEAR(greenOf(pixel), g, 1);
    EXPECT_NEAR(blueOf(pixel), b, 1);
}

struct BlendCase : lumo::test::NamedCase {
    NSCompositingOperation op;
    double sourceAlpha;  // green source
    double fraction;     // over an opaque red destination
    int a, r, g, b;      // premultiplied result, 0..255
};

class BlendTest : public ::testing::TestWithParam<BlendCase> {};

// The 2x2 source at (1, 1) covers columns and rows 1 and 2 of the 4x4 destination. The probes at
// (1, 1) and (2, 2) are its opposite corners, and (0, 0) and (3, 3) touch it diagonally from
// outside, so a shift or a wrong size shows up as well as a wrong blend.
TEST_P(BlendTest, GreenOntoOpaqueRed) {
    const BlendCase& c = GetParam();
    Ref<NSImage> dst = solidImage(4, 4, 1, 0, 0, 1);
    Ref<NSImage> src = solidImage(2, 2, 0, 1, 0, c.sourceAlpha);
    dst->lockFocus();
    src->drawAtPoint(NSMakePoint(1, 1), NSZeroRect, c.op, c.fraction);
    dst->unlockFocus();
    expectNear(dst->pixelAt(1, 1), c.a, c.r, c.g, c.b, "inside");
    expectNear(dst->pixelAt(2, 2), c.a, c.r, c.g, c.b, "inside, far corner");
    EXPECT_EQ(dst->pixelAt(0, 0), 0xffff0000u) << "outside the drawn rectangle nothing changes";
    EXPECT_EQ(dst->pixelAt(3, 3), 0xffff0000u);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, BlendTest,
    ::testing::Values(
        BlendCase{"CopyOpaque", NSCompositeCopy, 1.0, 1.0, 255, 0, 255, 0},
        BlendCase{"CopyHalfAlphaReplacesAlpha", NSCompositeCopy, 0.5, 1.0, 128, 0, 128, 0},
        BlendCase{"CopyQuarterFraction", NSCompositeCopy, 1.0, 0.25, 64, 0, 64, 0},
        BlendCase{"OverOpaque", NSCompositeSourceOver, 1.0, 1.0, 255, 0, 255, 0},
        BlendCase{"OverHalfAlphaBlends", NSCompositeSourceOver, 0.5, 1.0, 255, 127, 128, 0},
        BlendCase{"OverQuarterFraction", NSCompositeSourceOver, 1.0, 0.25, 255, 191, 64, 0},
        BlendCase{"OverZeroFraction", NSCompositeSourceOver, 1.0, 0.0, 255, 255, 0, 0},
        BlendCase{"ClearOperation", NSCompositeClear, 1.0, 1.0, 0, 0, 0, 0}),
    lumo::test::CaseName());

// The source is translucent (0.7) over an opaque destination, so a blend would leave some of the
// old colour behind. Comparing with the source's own stored pixels, not with computed numbers,
// allows an exact match without a rounding tolerance.
TEST(CompositingTest, CopyReplacesWithTheSourcePixelsExactly) {
    Ref<NSImage> dst = solidImage(3, 3, 0.2, 0.4, 0.6, 1);
    Ref<NSImage> src = solidImage(3, 3, 0.9, 0.1, 0.3, 0.7);
    dst->lockFocus();
    src->drawAtPoint(NSZeroPoint, NSZeroRect, NSCompositeCopy, 1.0);
    dst->unlockFocus();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dst->pixelAt(x, y), src->pixelAt(x, y));
}

TEST(CompositingTest, ClearFillReplacesPixelsAndLeavesTheRest) {
    Ref<NSImage> image = solidImage(4, 4, 0, 0, 1, 1);
    image->lockFocus();
    NSColor::clearColor()->set();
    // Columns 1 and 2 at full height. Blending a fully transparent colour would change nothing, so
    // the zeros below can come only from replacement.
    NSRectFill(NSMakeRect(1, 0, 2, 4));
    image->unlockFocus();
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(image->pixelAt(0, y), 0xff0000ffu);
        EXPECT_EQ(image->pixelAt(1, y), 0u);
        EXPECT_EQ(image->pixelAt(2, y), 0u);
        EXPECT_EQ(image->pixelAt(3, y), 0xff0000ffu);
    }
}

// Blending would keep the pixel opaque, with about half the red: 255, 127, 0, 128. Replacement
// drops the red and stores the premultiplied blue with its own alpha: 128, 0, 0, 128.
TEST(CompositingTest, FillWithATranslucentColourReplacesRatherThanBlends) {
    Ref<NSImage> image = solidImage(2, 2, 1, 0, 0, 1);
    image->lockFocus();
    NSColor::colorWithRed(0, 0, 1, 0.5)->set();
    NSRectFill(NSMakeRect(0, 0, 2, 2));
    image->unlockFocus();
    expectNear(image->pixelAt(0, 0), 128, 0, 0, 128, "filled");
}

// A picture whose every pixel is distinct: red = 20·x + 10, green = 40·y + 10
// (y counted up from the bottom).
Ref<NSImage> gradientImage(int w, int h) {
    // Callers must keep the channels within 255, which holds up to x = 12 and y = 6 (250 each).
    // Every pixel is opaque, so none can be mistaken for the 0 of an untouched transparent canvas.
    Ref<NSImage> image = NSImage::initWithSize(NSMakeSize(w, h));
    image->lockFocus();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Dividing by 255 puts each channel on a whole byte value: pixel (1, 2) gets red 30
            // and green 90.
            NSColor::colorWithRed((20 * x + 10) / 255.0, (40 * y + 10) / 255.0, 0, 1)->set();
            NSRectFill(NSMakeRect(x, y, 1, 1));
        }
    image->unlockFocus();
    return image;
}

TEST(CompositingTest, AnImageDrawnAtAPointPutsItsBottomLeftCornerThere) {
    Ref<NSImage> src = gradientImage(2, 3);
    Ref<NSImage> dst = NSImage::initWithSize(NSMakeSize(8, 8));
    dst->lockFocus();
    src->drawAtPoint(NSMakePoint(3, 4), NSZeroRect, NSCompositeCopy, 1.0);
    dst->unlockFocus();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(dst->pixelAt(3 + x, 4 + y), src->pixelAt(x, y)) << x << "," << y;
    // The image covers columns 3 to 4 and rows 4 to 6. These four probes lie one pixel beyond its
    // left, bottom, right and top edges, in that order.
    EXPECT_EQ(dst->pixelAt(2, 4), 0u);
    EXPECT_EQ(dst->pixelAt(3, 3), 0u);
    EXPECT_EQ(dst->pixelAt(5, 4), 0u);
    EXPECT_EQ(dst->pixelAt(3, 7), 0u);
}

struct SliceCase {
    int runStart, run;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter, as in
// "4 from column 3", where it would otherwise dump the struct's bytes.
void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.run << " from column " << c.runStart; }

class SliceTest : public ::testing::TestWithParam<SliceCase> {};

// The strobe's bar slices: columns [runStart, runStart + run) of the bar land
// 2 points to the right and 4 up, and nothing else changes.
TEST_P(SliceTest, LandsTwoRightAndFourUp) {
    const auto [runStart, run] = GetParam();
    const int barW = 12, barH = 3;
    Ref<NSImage> bar = gradientImage(barW, barH);
    Ref<NSImage> canvas = NSImage::initWithSize(NSMakeSize(16, 10));
    canvas->lockFocus();
    // The destination moves with runStart, so each bar column keeps its place plus 2 whichever
    // slice it comes in. For {3, 4}, columns 3 to 6 land on canvas columns 5 to 8, in rows 4 to 6.
    bar->drawAtPoint(NSMakePoint(runStart + 2.0, 4.0), NSMakeRect(runStart, 0, run, barH), NSCompositeCopy, 1.0);
    canvas->unlockFocus();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= runStart + 2 && x < runStart + 2 + run && y >= 4 && y < 4 + barH;
            // Maps the canvas pixel back to the bar by undoing the shift. The conditional reads
            // the bar only for pixels inside the slice.
            const uint32_t expected = inside ? bar->pixelAt(x - 2, y - 4) : 0u;
            EXPECT_EQ(canvas->pixelAt(x, y), expected) << x << "," << y;
        }
}

// The first column alone, the whole bar, a run in the middle and the last column alone: both ends
// of the bar are covered, where an off-by-one would show.
INSTANTIATE_TEST_SUITE_P(Runs, SliceTest,
                         ::testing::Values(SliceCase{0, 1}, SliceCase{0, 12}, SliceCase{3, 4}, SliceCase{11, 1}));

TEST(CompositingTest, TheSourcePartOutsideTheImageIsNotDrawn) {
    Ref<NSImage> src = gradientImage(2, 1);
    Ref<NSImage> dst = solidImage(5, 1, 0, 0, 1, 1);
    dst->lockFocus();
    // The source rectangle spans columns -1 to 2 of an image that has columns 0 and 1. Cutting it
    // must not shift the rest, so source column 0 lands on destination column 1. The columns
    // outside leave the blue alone, although a copy of transparent pixels would have cleared it.
    src->drawAtPoint(NSMakePoint(0, 0), NSMakeRect(-1, 0, 4, 1), NSCompositeCopy, 1.0);
    dst->unlockFocus();
    EXPECT_EQ(dst->pixelAt(0, 0), 0xff0000ffu) << "source column -1 is outside the image";
    EXPECT_EQ(dst->pixelAt(1, 0), src->pixelAt(0, 0));
    EXPECT_EQ(dst->pixelAt(2, 0), src->pixelAt(1, 0));
    EXPECT_EQ(dst->pixelAt(3, 0), 0xff0000ffu) << "source column 2 is outside the image";
}

// One source pixel stretched over 2x2 must give four pixels exactly equal to it: no fading towards
// the edges from interpolation with transparent surroundings.
TEST(CompositingTest, DrawInRectScalesTheSource) {
    Ref<NSImage> src = gradientImage(1, 1);
    Ref<NSImage> dst = NSImage::initWithSize(NSMakeSize(4, 4));
    dst->lockFocus();
    src->drawInRect(NSMakeRect(1, 1, 2, 2), NSZeroRect, NSCompositeCopy, 1.0);
    dst->unlockFocus();
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 2; ++x) EXPECT_EQ(dst->pixelAt(x, y), src->pixelAt(0, 0));
    EXPECT_EQ(dst->pixelAt(0, 0), 0u);
    EXPECT_EQ(dst->pixelAt(3, 3), 0u);
}

TEST(CompositingTest, FocusNestsAndDrawingGoesToTheInnermostImage) {
    Ref<NSImage> outer = NSImage::initWithSize(NSMakeSize(2, 2));
    Ref<NSImage> inner = NSImage::initWithSize(NSMakeSize(2, 2));
    outer->lockFocus();
    inner->lockFocus();
    NSColor::whiteColor()->set();
    NSRectFill(NSMakeRect(0, 0, 1, 1));
    // Unlocking the inner image has to hand the focus back to the outer one, so that the black
    // square below lands there. The two fills use different corners, which shows a drawing that
    // went to the wrong image.
    inner->unlockFocus();
    NSColor::blackColor()->set();
    NSRectFill(NSMakeRect(1, 1, 1, 1));
    outer->unlockFocus();
    EXPECT_EQ(inner->pixelAt(0, 0), 0xffffffffu);
    EXPECT_EQ(inner->pixelAt(1, 1), 0u);
    EXPECT_EQ(outer->pixelAt(0, 0), 0u);
    EXPECT_EQ(outer->pixelAt(1, 1), 0xff000000u);
    EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
}

TEST(CompositingTest, WithoutFocusDrawingDoesNothing) {
    // Asserted, not expected: a focus left behind by an earlier test would make the rest of this
    // one meaningless.
    ASSERT_EQ(NSGraphicsContext::currentContext(), nullptr);
    Ref<NSImage> src = solidImage(2, 2, 1, 1, 1, 1);
    src->drawAtPoint(NSZeroPoint, NSZeroRect, NSCompositeCopy, 1.0);
    NSRectFill(NSMakeRect(0, 0, 2, 2));
    NSColor::redColor()->set();
    EXPECT_EQ(src->pixelAt(0, 0), 0xffffffffu);
}

TEST(CompositingTest, InitWithSizeRoundsUpAndRefusesNothing) {
    struct Case { NSSize asked; int w, h; };
    // Each side is treated on its own: 2.2 rounds up to 3, a negative or non-finite side becomes
    // 0, and the other side keeps its value, as in {-4, 2} giving 0 by 2.
    for (const Case& c : {Case{{2.2, 3.0}, 3, 3}, Case{{0, 5}, 0, 5}, Case{{-4, 2}, 0, 2}, Case{{NAN, INFINITY}, 0, 0}}) {
        Ref<NSImage> image = NSImage::initWithSize(c.asked);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelsWide(), c.w);
        EXPECT_EQ(image->pixelsHigh(), c.h);
        // The image reports the rounded size, not the one asked for.
        EXPECT_EQ(image->size(), NSMakeSize(c.w, c.h));
        // For the empty images (0, 0) lies outside the pixels, so this also holds pixelAt to
        // returning 0 there.
        EXPECT_EQ(image->pixelAt(0, 0), 0u) << "a new image is transparent";
    }
}

}  // namespace
