// The needle meter: which needle it draws where, the scale over it, and when
// it asks to be redrawn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "DisplayFixture.h"
#include "Tavi_TuningMeterView.h"

using namespace displays_test;

namespace {

// A quiet NaN compares unequal even to itself, which the redraw test relies on when it sets the
// same NaN twice.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kProbeY = 10;  // a row inside the needle, below the scale

// displayResources() runs before the view is created, so the meters made here have their needle
// images. The last test builds its meter by another route to get one without them.
Ref<Tavi_TuningMeterView> makeMeter() {
    displayResources();
    return NSView::create<Tavi_TuningMeterView>(NSMakeRect(0, 0, kMeterWidth, kMeterHeight));
}

// A null result from the lookup or the cast becomes "(none)", so a wrong state fails the
// comparison with readable text instead of dereferencing null.
std::string text(NSDictionary* state, const char* key) {
    auto* s = as<NSString>(state->objectForKey(key));
    return s ? s->UTF8String() : "(none)";
}

// NaN stands for a missing number because it equals nothing: an EXPECT_EQ against it fails
// whatever value was expected.
double number(NSDictionary* state, const char* key) {
    auto* n = as<NSNumber>(state->objectForKey(key));
    return n ? n->doubleValue() : std::nan("");
}

}  // namespace

// One row of the needle table. cent is the input given to setCent(); the other four fields are
// what the meter must then report and draw.
struct NeedleCase {
    float cent;
    const char* needle;
    // For 28 cents this is 202 + 4 * 28 = 314. For 120 the offset is pinned at 49, giving 202 +
    // 196 = 398, and -50 gives 202 - 196 = 6.
    double scaleX;  // where on the scale it stands: 202 + 4 per cent, pinned at ±49
    // Only the right-hand probes use this width. The left edge comes from kTuningNeedleWidth
    // whichever needle is drawn, so a needle of another width is not centred by its own.
    int width;
    uint32_t colour;
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it must
// stay in the namespace of NeedleCase.
void PrintTo(const NeedleCase& c, std::ostream* os) { *os << c.cent << " cents"; }

class MeterNeedle : public ::testing::TestWithParam<NeedleCase> {};

// Checks the same needle twice: first in the state the view reports, then in the pixels it drew.
TEST_P(MeterNeedle, StandsCentredOnItsCentsWithTheScaleDrawnOverIt) {
    const NeedleCase& c = GetParam();
    Ref<Tavi_TuningMeterView> meter = makeMeter();
    HostWindow host(meter.get());
    meter->setCent(c.cent);
    host.display();

    // Every needle is centred by the ordinary needle's width.
    const double left = c.scaleX - kTuningNeedleWidth / 2.0;
    Ref<NSDictionary> state = inspectView(meter.get());
    EXPECT_EQ(text(state.get(), "needle"), c.needle);
    EXPECT_EQ(number(state.get(), "needleX"), left);

    const Ref<NSImage> shot = host.snapshot();
    const int x = static_cast<int>(left);
    // The cast drops any fraction, and the probes below would then miss the true edges. ASSERT
    // ends the case before they can mislead.
    ASSERT_EQ(static_cast<double>(x), left) << "the fixture keeps needles on whole points";
    // A needle of width w covers columns x to x + w - 1, so these four probes pin both edges to
    // the pixel.
    EXPECT_EQ(shot->pixelAt(x - 1, kProbeY), kMeterBackground) << "left of the needle";
    EXPECT_EQ(shot->pixelAt(x, kProbeY), c.colour) << "the needle's left edge";
    EXPECT_EQ(shot->pixelAt(x + c.width - 1, kProbeY), c.colour) << "the needle's right edge";
    EXPECT_EQ(shot->pixelAt(x + c.width, kProbeY), kMeterBackground) << "right of the needle";
    EXPECT_EQ(shot->pixelAt(x, 3), c.colour) << "baseline at 3";
    EXPECT_EQ(shot->pixelAt(x, 2), kMeterBackground) << "nothing below the baseline";
    // This is the column that showed the needle's colour at kProbeY. A needle drawn after the
    // scale would cover the scale's colour here.
    EXPECT_EQ(shot->pixelAt(x, kScaleRow), kScaleColour) << "the scale lies over the needle";
}

// The values sit on both sides of each switch: 2 and 3 around the threshold, 48 and 49 where the
// out-of-tune needle takes over. 49 and 120 share x 398 because of the pinning.
INSTANTIATE_TEST_SUITE_P(
    CentsOnTheScale, MeterNeedle,
    ::testing::Values(NeedleCase{0, "intuneneedle", 202, kInTuneNeedleWidth, kInTuneNeedleColour},
                      NeedleCase{2, "intuneneedle", 210, kInTuneNeedleWidth, kInTuneNeedleColour},
                      NeedleCase{-2, "intuneneedle", 194, kInTuneNeedleWidth, kInTuneNeedleColour},
                      // 3 is not below the threshold of 3.
                      NeedleCase{-3, "tuningneedle", 190, kTuningNeedleWidth, kTuningNeedleColour},
                      NeedleCase{3, "tuningneedle", 214, kTuningNeedleWidth, kTuningNeedleColour},
                      NeedleCase{28, "tuningneedle", 314, kTuningNeedleWidth, kTuningNeedleColour},
                      NeedleCase{48, "tuningneedle", 202 + 192, kTuningNeedleWidth, kTuningNeedleColour},
                      NeedleCase{-48, "tuningneedle", 202 - 192, kTuningNeedleWidth, kTuningNeedleColour},
                      NeedleCase{49, "outtuneneedle", 398, kOutOfTuneNeedleWidth, kOutOfTuneNeedleColour},
                      NeedleCase{-50, "outtuneneedle", 6, kOutOfTuneNeedleWidth, kOutOfTuneNeedleColour},
                      NeedleCase{120, "outtuneneedle", 398, kOutOfTuneNeedleWidth, kOutOfTuneNeedleColour},
                      NeedleCase{-49, "outtuneneedle", 6, kOutOfTuneNeedleWidth, kOutOfTuneNeedleColour}));

TEST(MeterView, SetCentRedrawsOnlyOnChangeAndNaNAlwaysChanges) {
    Ref<Tavi_TuningMeterView> meter = makeMeter();
    HostWindow host(meter.get());
    // Drawing first clears any pending redraw, so the flag read below can come only from
    // setCent().
    host.display();
    EXPECT_EQ(meter->cent(), 0.0f);

    meter->setCent(0.0f);
    EXPECT_FALSE(host.needsDisplay()) << "0 is what a new meter holds";
    meter->setCent(5.0f);
    EXPECT_TRUE(host.needsDisplay());
    host.displayIfNeeded();
    meter->setCent(5.0f);
    EXPECT_FALSE(host.needsDisplay()) << "the same value again";

    meter->setCent(kNaN);
    EXPECT_TRUE(host.needsDisplay());
    host.displayIfNeeded();
    meter->setCent(kNaN);
    EXPECT_TRUE(host.needsDisplay()) << "NaN never equals what is held";
    // A NaN stands as 0: the in-tune needle in the middle.
    EXPECT_EQ(text(inspectView(meter.get()).get(), "needle"), "intuneneedle");
    EXPECT_EQ(number(inspectView(meter.get()).get(), "needleX"), 202 - kTuningNeedleWidth / 2.0);
}

TEST(MeterView, ThresholdStartsAtThreeAndSetThresholdRedrawsOnlyOnChange) {
    Ref<Tavi_TuningMeterView> meter = makeMeter();
    HostWindow host(meter.get());
    meter->setCent(4.0f);
    host.display();
    EXPECT_EQ(meter->threshold(), 3);
    EXPECT_EQ(text(inspectView(meter.get()).get(), "needle"), "tuningneedle");

    meter->setThreshold(3);
    EXPECT_FALSE(host.needsDisplay());
    meter->setThreshold(5);
    EXPECT_TRUE(host.needsDisplay());
    // The cents stay at 4 throughout: not below 3, so the tuning needle, but below 5, so the
    // in-tune one.
    EXPECT_EQ(text(inspectView(meter.get()).get(), "needle"), "intuneneedle");
    EXPECT_EQ(number(inspectView(meter.get()).get(), "threshold"), 5);
}

TEST(MeterView, RegistersUnderItsNameAndReportsItsState) {
    const NSRect frame = NSMakeRect(7, 9, kMeterWidth, kMeterHeight);
    const Ref<Tavi_TuningMeterView> meter = makeThroughRegistry<Tavi_TuningMeterView>("Tavi_TuningMeterView", frame);
    ASSERT_TRUE(meter);
    EXPECT_EQ(meter->frame(), frame);
    meter->setCent(-20.0f);
    Ref<NSDictionary> state = inspectView(meter.get());
    EXPECT_EQ(text(state.get(), "class"), "Tavi_TuningMeterView");
    EXPECT_EQ(number(state.get(), "cent"), -20.0);
    EXPECT_EQ(number(state.get(), "threshold"), 3);
    EXPECT_EQ(text(state.get(), "needle"), "tuningneedle");
    // 202 + 4 * -20 = 122. The frame's origin of 7, 9 does not enter, as needleX is in the view's
    // own coordinates.
    EXPECT_EQ(number(state.get(), "needleX"), 122 - kTuningNeedleWidth / 2.0);
}

TEST(MeterView, WithoutItsImagesCentresOnTheLeftEdgeAndDrawsNothing) {
    const Ref<Tavi_TuningMeterView> meter =
        makeWithoutImages<Tavi_TuningMeterView>(NSMakeRect(0, 0, kMeterWidth, kMeterHeight));
    ASSERT_TRUE(meter);
    HostWindow host(meter.get());
    meter->setCent(10.0f);
    host.display();
    // 202 + 4 * 10 = 242, with half of a zero width taken off.
    EXPECT_EQ(number(inspectView(meter.get()).get(), "needleX"), 242.0) << "a needle width of 0";
    const Ref<NSImage> shot = host.snapshot();
    // Every pixel must be zero, so neither background nor scale may appear. ASSERT stops at the
    // first wrong pixel rather than reporting thousands.
    for (int y = 0; y < kMeterHeight; ++y)
        for (int x = 0; x < kMeterWidth; ++x) ASSERT_EQ(shot->pixelAt(x, y), 0u) << x << "," << y;
}
