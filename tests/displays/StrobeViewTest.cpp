// The strobe view as a host sees it: what it draws into its window, which
// slices it issues, and how its phase and redraw requests follow its setters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/StrobeGeometry.h"
#include "DisplayFixture.h"
#include "NamedCase.h"
#include "StrobeGuardCases.h"
#include "Tavi_StrobeView.h"

using lumo::core::StrobeSlice;
using namespace displays_test;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The exact product is 3207.27 samples; a block holds the whole ones.
constexpr uint32_t kBlockLength = 3207;  // 4/55 s at 44100 Hz

Ref<Tavi_StrobeView> makeStrobe(double width = kStrobeWidth) {
    // The artwork has to be in place before the view is created. The test that goes without images
    // uses makeWithoutImages instead of this helper.
    displayResources();
    return NSView::create<Tavi_StrobeView>(NSMakeRect(0, 0, width, kStrobeHeight));
}

std::vector<float> constantBlock(float value, uint32_t length = kBlockLength) {
    return std::vector<float>(length, value);
}

double number(NSDictionary* state, const char* key) {
    auto* n = as<NSNumber>(state->objectForKey(key));
    EXPECT_NE(n, nullptr) << key;
    // A missing key fails the expectation without ending the test. The NaN returned then fails any
    // comparison made with it, instead of a null pointer being followed.
    return n ? n->doubleValue() : std::nan("");
}

// Takes the slices from the view's inspection dictionary, where each one is a pair of run start
// and run length in columns. The local reference keeps the dictionary alive while the raw pointers
// into it are used.
std::vector<StrobeSlice> inspectedSlices(const Tavi_StrobeView* view) {
    Ref<NSDictionary> state = inspectView(view);
    std::vector<StrobeSlice> out;
    auto* list = as<NSArray>(state->objectForKey("slices"));
    EXPECT_NE(list, nullptr);
    if (!list) return out;
    for (size_t i = 0; i < list->count(); ++i) {
        auto* pair = as<NSArray>(list->objectAtIndex(i));
        out.push_back({as<NSNumber>(pair->objectAtIndex(0))->doubleValue(),
                       as<NSNumber>(pair->objectAtIndex(1))->doubleValue()});
    }
    return out;
}

// Text for failure messages, with "none" for an empty list so that the message never ends in a
// blank.
std::string describe(const std::vector<StrobeSlice>& slices) {
    std::string s;
    for (const StrobeSlice& v : slices) s += "(" + std::to_string(v.runStart) + "," + std::to_string(v.run) + ")";
    return s.empty() ? "none" : s;
}

// A view at 44100 Hz, tuned to 440 Hz, holding `samples`, in its own window.
struct StrobeRig {
    explicit StrobeRig(const std::vector<float>& samples, double width = kStrobeWidth, float rate = 44100.0f,
                       float frequency = 440.0f)
        : view(makeStrobe(width)), host(view.get()) {
        // Rate and frequency are in place before the block arrives, and nothing is drawn here. The
        // first display() in a test is therefore the first draw, starting from phase 0.
        view->setSampleRate(rate);
        view->setFrequency(frequency);
        block = blockOf(samples);
        view->setData(block.get());
    }
    // The view must be declared before the window: members are initialised in the order of
    // declaration, and the window is built from the view.
    Ref<Tavi_StrobeView> view;
    HostWindow host;
    Ref<NSData> block;
};

// Every pixel of the row at height y is the background.
void expectBackgroundRow(const NSImage* shot, int y, int width = kStrobeWidth) {
    // The assertion leaves this function at the first wrong pixel, so a bad row gives one message
    // rather than one for each column. A caller looping over rows still goes on to the next.
    for (int x = 0; x < width; ++x)
        ASSERT_EQ(shot->pixelAt(x, y), kStrobeBackground) << "x=" << x << " y=" << y;
}

}  // namespace

TEST(StrobeView, AdvancesThePhaseByTheBlocksOverrunOfWholeIdealPeriods) {
    // 44100 Hz / 440 Hz: P = 100.22727, 31 periods, 99.95457 over: 0.27271 a draw.
    StrobeRig rig(constantBlock(0.5f));
    // Setting the block does not move the phase; only drawing it does.
    EXPECT_EQ(rig.view->frameIndex(), 0.0);
    for (int draw = 1; draw <= 3; ++draw) {
        rig.host.display();
        // The expected step is rounded to five decimals and its error adds up with each draw, so
        // the tolerance grows with the number of draws.
        EXPECT_NEAR(number(inspectView(rig.view.get()).get(), "frameIndex"), 0.27271 * draw, 1e-5 * draw)
            << "after draw " << draw;
    }
}

struct PhaseCase : lumo::test::NamedCase {
    float sampleRateHz;
    float frequencyHz;
    // Whole numbers of samples, compared for exact equality. This works because both periods
    // divide evenly (441000 / 441 and 213800 / 100), leaving no rounding in the advance.
    std::vector<double> frameIndexAfterEachDraw;
};

class StrobePhaseSequence : public ::testing::TestWithParam<PhaseCase> {};

// The advance is what the block lacks to the next whole period, and one block length is taken off
// once the sum exceeds it. With period 2138 the third draw reaches 3207 and stays there; the
// fourth makes 4276, which folds to 1069.
TEST_P(StrobePhaseSequence, FollowsTheAdvanceAndFoldsBackOnceBeyondTheBlock) {
    const PhaseCase& c = GetParam();
    StrobeRig rig(constantBlock(0.5f), kStrobeWidth, c.sampleRateHz, c.frequencyHz);
    for (size_t i = 0; i < c.frameIndexAfterEachDraw.size(); ++i) {
        rig.host.display();
        EXPECT_EQ(rig.view->frameIndex(), c.frameIndexAfterEachDraw[i]) << "after draw " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    WholeSamplePeriods, StrobePhaseSequence,
    ::testing::Values(
        // P = 1000: 3 periods, 207 over, 793 a draw; 3965 folds back to 758.
        PhaseCase{"period1000", 441000.0f, 441.0f, {793, 1586, 2379, 3172, 758}},
        // P = 2138: 1069 a draw; landing exactly on L stays, only beyond it folds.
        PhaseCase{"period2138", 213800.0f, 100.0f, {1069, 2138, 3207, 1069, 2138}}),
    lumo::test::CaseName());

struct OffsetCase {
    uint32_t litSample;  // the only non-negative sample of the block
    std::vector<StrobeSlice> slices;
};
// GoogleTest finds this overload by the argument's type and uses it in failure messages; without
// it the case would be printed as raw bytes.
void PrintTo(const OffsetCase& c, std::ostream* os) { *os << "lit sample " << c.litSample; }

class StrobeColumnOffsets : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(StrobeColumnOffsets, LayTheTwoPeriodWindowOutRightToLeft) {
    // 400 columns over the 200-sample window; the first draw reads from 0.
    // Column 0 reads offset 200, columns 1-2 offset 199, 199-200 offset 100,
    // column 399 offset 0.
    const OffsetCase& c = GetParam();
    // With every other sample negative, the slices drawn name exactly the columns that read the
    // one lit sample.
    std::vector<float> samples = constantBlock(-0.5f);
    samples[c.litSample] = 0.5f;
    StrobeRig rig(samples);
    rig.host.display();
    EXPECT_EQ(inspectedSlices(rig.view.get()), c.slices) << describe(inspectedSlices(rig.view.get()));
}

// Two columns share a sample, except at the ends: only column 0 reads offset 200 and only column
// 399 reads offset 0, hence runs of one. Samples 201 and 3206 lie beyond the window of the first
// draw and must light nothing.
INSTANTIATE_TEST_SUITE_P(At44100And440, StrobeColumnOffsets,
                         ::testing::Values(OffsetCase{200, {{0, 1}}}, OffsetCase{199, {{1, 2}}},
                                           OffsetCase{100, {{199, 2}}}, OffsetCase{0, {{399, 1}}},
                                           OffsetCase{201, {}}, OffsetCase{3206, {}}));

// Patterns set column by column: 100 columns over a 200-sample window read
// 100 different samples, so each column's value can be chosen on its own.
constexpr int kPatternColumns = 100;

struct PatternCase : lumo::test::NamedCase {
    // The sample value for a column counted from the left of the view; the test turns the column
    // into a position in the block.
    std::function<float(int column)> value;
    std::vector<StrobeSlice> slices;
};

// Runs of one column at every second position, 50 in all for a start at 0 or at 1.
std::vector<StrobeSlice> everyOther(int first) {
    std::vector<StrobeSlice> s;
    for (int x = first; x < kPatternColumns; x += 2) s.push_back({static_cast<double>(x), 1.0});
    return s;
}

class StrobePatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(StrobePatterns, DrawOneSliceForEachRunOfLitColumns) {
    const PatternCase& c = GetParam();
    // Samples that no column reads stay unlit, so a read from a wrong offset tends to show up as a
    // gap.
    std::vector<float> samples = constantBlock(-1.0f);
    std::vector<bool> used(kBlockLength, false);
    for (int x = 0; x < kPatternColumns; ++x) {
        // The argument counts from the right edge, because later columns read earlier samples.
        // Column 0 reads offset 200, column 1 reads 198, and column 99 reads 2.
        const int32_t off = lumo::core::strobeColumnOffset(kPatternColumns - x, kPatternColumns, 200);
        // Guards the premise of the test: if two columns shared a sample, the later one would
        // overwrite the value chosen for the earlier and the expected runs would be wrong.
        ASSERT_FALSE(used[off]) << "two columns read sample " << off;
        used[off] = true;
        samples[off] = c.value(x);
    }
    StrobeRig rig(samples, kPatternColumns);
    rig.host.display();
    EXPECT_EQ(inspectedSlices(rig.view.get()), c.slices) << describe(inspectedSlices(rig.view.get()));
}

// A column is lit when its sample is at least zero, so both zeros count as lit, while NaN fails
// the comparison and ends a run. With NaN at column 10 the runs are 0 to 9 and 11 to 99. A run
// that reaches the right edge has no unlit column to close it, so it has to be issued after the
// scan.
INSTANTIATE_TEST_SUITE_P(
    ColumnByColumn, StrobePatterns,
    ::testing::Values(
        PatternCase{"allLit", [](int) { return 0.25f; }, {{0, kPatternColumns}}},
        PatternCase{"noneLit", [](int) { return -0.25f; }, {}},
        PatternCase{"zeroIsLit", [](int) { return 0.0f; }, {{0, kPatternColumns}}},
        PatternCase{"negativeZeroIsLit", [](int) { return -0.0f; }, {{0, kPatternColumns}}},
        PatternCase{"alternatingFromLit", [](int x) { return x % 2 == 0 ? 1.0f : -1.0f; }, everyOther(0)},
        PatternCase{"alternatingFromUnlit", [](int x) { return x % 2 == 1 ? 1.0f : -1.0f; }, everyOther(1)},
        PatternCase{"nanBreaksARun", [](int x) { return x == 10 ? kNaN : 1.0f; }, {{0, 10}, {11, 89}}},
        PatternCase{"nanDoesNotContinueARun", [](int x) { return x == 0 ? kNaN : 1.0f; }, {{1, 99}}},
        PatternCase{"runAtTheEndDrawnAfterTheScan", [](int x) { return x >= 90 ? 1.0f : -1.0f; }, {{90, 10}}},
        PatternCase{"singleColumnRuns", [](int x) { return x == 3 || x == 50 ? 1.0f : -1.0f; }, {{3, 1}, {50, 1}}}),
    lumo::test::CaseName());

TEST(StrobeView, CopiesASliceOfTheBarTwoPointsRightAndFourUp) {
    // Only sample 100 is lit: columns 199 and 200.
    std::vector<float> samples = constantBlock(-0.5f);
    // Columns 199 and 200 appear at x = 201 and 202, because a slice is drawn two points to the
    // right of the columns it is cut from.
    samples[100] = 0.5f;
    StrobeRig rig(samples);
    rig.host.display();
    const Ref<NSImage> shot = rig.host.snapshot();
    const Ref<NSImage> bar = NSImage::initWithContentsOfFile(displayResources().resourcePath("strobeviewbar"));
    ASSERT_TRUE(bar);
    for (int y = 0; y < kBarHeight; ++y) {
        for (int column : {199, 200})
            // The bar is half transparent: an equal pixel means it replaced
            // the background instead of blending over it.
            EXPECT_EQ(shot->pixelAt(column + 2, y + 4), bar->pixelAt(column, y)) << "column " << column << " y " << y;
        // x = 200 and x = 203 are where the unlit columns 198 and 201 would land, so a slice one
        // column too wide on either side is caught here.
        EXPECT_EQ(shot->pixelAt(200, y + 4), kStrobeBackground) << "left of the slice, y " << y;
        EXPECT_EQ(shot->pixelAt(203, y + 4), kStrobeBackground) << "right of the slice, y " << y;
    }
    for (int x : {201, 202}) {
        EXPECT_EQ(shot->pixelAt(x, 3), kStrobeBackground) << "below the slice";
        EXPECT_EQ(shot->pixelAt(x, 4 + kBarHeight), kStrobeBackground) << "above the slice";
    }
}

TEST(StrobeView, AllLitDrawsTheWholeBarOnceAtTwoFour) {
    StrobeRig rig(constantBlock(0.5f));
    rig.host.display();
    EXPECT_EQ(inspectedSlices(rig.view.get()), (std::vector<StrobeSlice>{{0, kStrobeWidth}}));
    const Ref<NSImage> shot = rig.host.snapshot();
    const Ref<NSImage> bar = NSImage::initWithContentsOfFile(displayResources().resourcePath("strobeviewbar"));
    ASSERT_TRUE(bar);
    for (int y = 0; y < kBarHeight; ++y) {
        // The shift to the right leaves the first two columns of the view uncovered even when
        // every column is lit.
        for (int x = 0; x < 2; ++x) ASSERT_EQ(shot->pixelAt(x, y + 4), kStrobeBackground) << x << "," << y;
        // The last two columns land beyond the view's right edge.
        for (int column = 0; column + 2 < kStrobeWidth; ++column)
            ASSERT_EQ(shot->pixelAt(column + 2, y + 4), bar->pixelAt(column, y)) << column << "," << y;
    }
    // The rows just outside the bar, 3 and 4 + kBarHeight, would show a wrong height or offset;
    // the other two are the view's outermost rows.
    for (int y : {0, 3, 4 + kBarHeight, kStrobeHeight - 1}) expectBackgroundRow(shot.get(), y);
}

TEST(StrobeView, NoneLitShowsTheBackgroundAlone) {
    StrobeRig rig(constantBlock(-0.5f));
    rig.host.display();
    EXPECT_TRUE(inspectedSlices(rig.view.get()).empty());
    const Ref<NSImage> shot = rig.host.snapshot();
    for (int y = 0; y < kStrobeHeight; ++y) expectBackgroundRow(shot.get(), y);
    EXPECT_GT(rig.view->frameIndex(), 0.0) << "the phase advances whenever a block is drawn";
}

// Sample rate and frequency follow the same rule for changes, so one test runs for both, with this
// value choosing the setter.
enum class Setter { SampleRate, Frequency };
const char* nameOf(Setter s) { return s == Setter::SampleRate ? "sampleRate" : "frequency"; }
void PrintTo(Setter s, std::ostream* os) { *os << nameOf(s); }

class StrobeSetterRule : public ::testing::TestWithParam<Setter> {
protected:
    void set(Tavi_StrobeView* view, float value) {
        if (GetParam() == Setter::SampleRate) view->setSampleRate(value); else view->setFrequency(value);
    }
    // Reads back the property that set() writes, so the test can pass the stored value again
    // without knowing which setter it is testing.
    float current(Tavi_StrobeView* view) {
        return GetParam() == Setter::SampleRate ? view->sampleRateHz() : view->frequencyHz();
    }
};

TEST_P(StrobeSetterRule, SameValueKeepsThePhaseNewValueRestartsItNeitherRedraws) {
    StrobeRig rig(constantBlock(0.5f));
    rig.host.display();
    rig.host.display();
    const double advanced = rig.view->frameIndex();
    // Two draws at 0.27271 each give about 0.545. The phase has to be clearly off zero here, or
    // keeping it and resetting it would look the same.
    ASSERT_GT(advanced, 0.5);
    ASSERT_FALSE(rig.host.needsDisplay());

    set(rig.view.get(), current(rig.view.get()));
    EXPECT_EQ(rig.view->frameIndex(), advanced);
    EXPECT_FALSE(rig.host.needsDisplay());

    set(rig.view.get(), current(rig.view.get()) * 1.5f);
    EXPECT_EQ(rig.view->frameIndex(), 0.0);
    EXPECT_FALSE(rig.host.needsDisplay());

    // The previous step left the phase at 0. Another draw moves it again, so that the reset caused
    // by NaN can be seen.
    rig.host.display();
    ASSERT_GT(rig.view->frameIndex(), 0.0);
    // NaN never equals what is stored, itself included.
    set(rig.view.get(), kNaN);
    EXPECT_EQ(rig.view->frameIndex(), 0.0);
    EXPECT_TRUE(std::isnan(current(rig.view.get())));
}

INSTANTIATE_TEST_SUITE_P(BothSetters, StrobeSetterRule, ::testing::Values(Setter::SampleRate, Setter::Frequency),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST(StrobeView, SetDataComparesByIdentityAndRedrawsOnlyOnChange) {
    Ref<Tavi_StrobeView> view = makeStrobe();
    HostWindow host(view.get());
    view->setSampleRate(44100.0f);
    view->setFrequency(440.0f);
    // Clears any redraw request left from creating and setting up the view, so the next one can
    // only come from setData.
    host.display();

    const Ref<NSData> block = blockOf(constantBlock(0.5f));
    view->setData(block.get());
    EXPECT_TRUE(host.needsDisplay());
    // One reference is the test's own, the other the view's.
    EXPECT_EQ(block->retainCount(), 2) << "the view keeps its own reference";
    EXPECT_TRUE(host.displayIfNeeded());
    EXPECT_EQ(inspectedSlices(view.get()).size(), 1u);

    view->setData(block.get());
    EXPECT_FALSE(host.needsDisplay()) << "the same block again is no change";
    EXPECT_EQ(block->retainCount(), 2);

    const Ref<NSData> sameContent = blockOf(constantBlock(0.5f));
    // Passing a different object with the same bytes separates comparing pointers from comparing
    // contents.
    view->setData(sameContent.get());
    EXPECT_TRUE(host.needsDisplay()) << "equal bytes in another object are a new block";
    EXPECT_EQ(block->retainCount(), 1) << "the old block is given up";
    host.displayIfNeeded();

    // Null is a valid value meaning no block. It releases the old one and asks for a redraw, so
    // that the pattern drawn last is cleared from the view.
    view->setData(nullptr);
    EXPECT_TRUE(host.needsDisplay());
    EXPECT_EQ(sameContent->retainCount(), 1);
    const double phase = view->frameIndex();
    EXPECT_TRUE(host.displayIfNeeded());
    EXPECT_TRUE(inspectedSlices(view.get()).empty());
    EXPECT_EQ(view->frameIndex(), phase) << "no block, no advance";
    const Ref<NSImage> shot = host.snapshot();
    for (int y = 0; y < kStrobeHeight; ++y) expectBackgroundRow(shot.get(), y);

    // Null after null is the same value again, so no redraw is requested.
    view->setData(nullptr);
    EXPECT_FALSE(host.needsDisplay());
}

// The core's guard table, as blocks of bytes, and one the view alone can be
// given: fewer bytes than one sample.
struct UnusableCase {
    lumo::test::StrobeGuardCase guard;
    // Kept apart from the sample count in the guard, so that a block can end in the middle of a
    // sample.
    size_t byteLength;
};
void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.guard.name; }

std::vector<UnusableCase> unusableCases() {
    std::vector<UnusableCase> cases;
    // Each sample count becomes a block of 4 bytes per sample, so the view is tried with the same
    // table as the core.
    for (const lumo::test::StrobeGuardCase& c : lumo::test::kStrobeGuardCases)
        cases.push_back({c, size_t{4} * c.samples});
    // Rate and frequency are usable here, so the length alone must stop the scan: 3 bytes hold no
    // whole float.
    cases.push_back({{"lessThanOneSample", 44100.0f, 440.0f, 0}, 3});
    return cases;
}

class StrobeUnusableInput : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(StrobeUnusableInput, ShowsTheBackgroundAloneAndKeepsThePhase) {
    const UnusableCase& c = GetParam();
    // A valid draw first, so a phase that moved or was reset would show.
    StrobeRig rig(constantBlock(0.5f));
    rig.host.display();
    rig.view->setSampleRate(c.guard.sampleRateHz);
    rig.view->setFrequency(c.guard.frequencyHz);
    // Read after the setters, because a new rate or frequency puts the phase back to 0. From this
    // point on neither the block nor the draws may change it.
    const double phase = rig.view->frameIndex();

    // Exactly as many bytes as the case says, so a read beyond them is one
    // past the allocation (caught under AddressSanitizer).
    std::vector<float> samples((c.byteLength + 3) / 4, 0.5f);
    const Ref<NSData> block = NSData::dataWithBytes(samples.data(), c.byteLength);
    rig.view->setData(block.get());
    // display() draws even when no redraw is pending, so the unusable block goes through two full
    // draws before the phase is compared.
    rig.host.display();
    rig.host.display();

    EXPECT_EQ(rig.view->frameIndex(), phase);
    EXPECT_TRUE(inspectedSlices(rig.view.get()).empty());
    const Ref<NSImage> shot = rig.host.snapshot();
    for (int y = 0; y < kStrobeHeight; ++y) expectBackgroundRow(shot.get(), y);
}

// The test names come from the nested guard, as UnusableCase has no name of its own.
INSTANTIATE_TEST_SUITE_P(
    Guarded, StrobeUnusableInput, ::testing::ValuesIn(unusableCases()),
    [](const auto& info) { return std::string(info.param.guard.name); });

struct ShortBlockCase : lumo::test::NamedCase {
    float frequencyHz;
    // In bytes, so that a case can leave a partial sample at the end of the block.
    size_t byteLength;
};

class StrobeShortBlocks : public ::testing::TestWithParam<ShortBlockCase> {};

TEST_P(StrobeShortBlocks, StayInsideTheBlockDrawAfterDraw) {
    // Blocks shorter than the window or than one period: every read wraps
    // inside the block and the phase stays within 0 … L.
    const ShortBlockCase& c = GetParam();
    // Only whole samples count toward the limit of the phase. For 4 * 101 + 3 = 407 bytes this
    // gives 101, while the vector below is rounded up to 102 floats to supply the 3 trailing
    // bytes.
    const size_t samples = c.byteLength / 4;
    std::vector<float> values((c.byteLength + 3) / 4);
    // One unlit sample followed by two lit ones, so that draws produce many runs and not a single
    // slice across the view.
    for (size_t i = 0; i < values.size(); ++i) values[i] = i % 3 == 0 ? -1.0f : 1.0f;
    Ref<Tavi_StrobeView> view = makeStrobe();
    HostWindow host(view.get());
    view->setSampleRate(44100.0f);
    view->setFrequency(c.frequencyHz);
    const Ref<NSData> block = NSData::dataWithBytes(values.data(), c.byteLength);
    view->setData(block.get());
    // Repeated draws carry the phase past the end of the block and back. At 10 Hz the period is
    // 4410 samples and the advance 4410 - 3207 = 1203, so the third draw reaches 3609 and folds to
    // 402.
    for (int draw = 0; draw < 60; ++draw) {
        host.display();
        ASSERT_GE(view->frameIndex(), 0.0);
        // The upper limit is inclusive, because a phase landing exactly on the block length is
        // kept until the next draw.
        ASSERT_LE(view->frameIndex(), static_cast<double>(samples));
        for (const StrobeSlice& s : view->lastSlices()) {
            ASSERT_GE(s.runStart, 0.0);
            // Start and length are checked together: a run may end at the right edge of the view
            // but not pass it.
            ASSERT_LE(s.runStart + s.run, static_cast<double>(kStrobeWidth));
        }
    }
}

// At 440 Hz the window spans 200 samples, so blocks of 1, 101 and 150 samples must wrap within a
// single draw. The 10 Hz case has a block of full length, but one shorter than its period.
INSTANTIATE_TEST_SUITE_P(
    Wrapping, StrobeShortBlocks,
    ::testing::Values(ShortBlockCase{"oneSample", 440.0f, 4}, ShortBlockCase{"shorterThanTheWindow", 440.0f, 4 * 150},
                      ShortBlockCase{"periodLongerThanTheBlock", 10.0f, 4 * kBlockLength},
                      ShortBlockCase{"trailingBytes", 440.0f, 4 * 101 + 3}),
    lumo::test::CaseName());

TEST(StrobeView, RegistersUnderItsNameAndIsMadeWithTheStoredFrame) {
    // The origin is not zero, so a registry that passed on only the size would be noticed.
    const NSRect frame = NSMakeRect(12, 34, kStrobeWidth, kStrobeHeight);
    const Ref<Tavi_StrobeView> strobe = makeThroughRegistry<Tavi_StrobeView>("Tavi_StrobeView", frame);
    ASSERT_TRUE(strobe);
    EXPECT_EQ(strobe->frame(), frame);
    const ClassDescription* cls = ClassRegistry::classNamed("Tavi_StrobeView");
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->isSubclassOf("NSView"));
    // A width of -1 must give null from the registry rather than a view with an unusable frame.
    EXPECT_FALSE(ClassRegistry::createView("Tavi_StrobeView", NSMakeRect(0, 0, -1, 10)))
        << "a frame the view cannot have yields no object";
}

TEST(StrobeView, ReportsItsStateForInspection) {
    std::vector<float> samples = constantBlock(-0.5f);
    // Offset 200 is read by column 0 alone, which makes the expected slice after the draw {0, 1}.
    samples[200] = 0.5f;
    StrobeRig rig(samples);
    // Taken before any drawing: the block is already reported as present, while the phase is still
    // 0.
    Ref<NSDictionary> before = inspectView(rig.view.get());
    EXPECT_EQ(std::string(as<NSString>(before->objectForKey("class"))->UTF8String()), "Tavi_StrobeView");
    EXPECT_EQ(number(before.get(), "sampleRate"), 44100.0);
    EXPECT_EQ(number(before.get(), "frequency"), 440.0);
    EXPECT_EQ(number(before.get(), "frameIndex"), 0.0);
    EXPECT_TRUE(as<NSNumber>(before->objectForKey("hasData"))->boolValue());

    rig.host.display();
    Ref<NSDictionary> after = inspectView(rig.view.get());
    // Compares the reported phase with the getter after a draw, when it is no longer 0 and a fixed
    // value would not pass.
    EXPECT_EQ(number(after.get(), "frameIndex"), rig.view->frameIndex());
    EXPECT_EQ(inspectedSlices(rig.view.get()), (std::vector<StrobeSlice>{{0, 1}}));

    rig.view->setData(nullptr);
    EXPECT_FALSE(as<NSNumber>(inspectView(rig.view.get())->objectForKey("hasData"))->boolValue());
}

TEST(StrobeView, WithoutItsImagesDrawsNothingButStillScans) {
    const Ref<Tavi_StrobeView> view = makeWithoutImages<Tavi_StrobeView>(NSMakeRect(0, 0, kStrobeWidth, kStrobeHeight));
    ASSERT_TRUE(view);
    HostWindow host(view.get());
    view->setSampleRate(44100.0f);
    view->setFrequency(440.0f);
    const Ref<NSData> block = blockOf(constantBlock(0.5f));
    view->setData(block.get());
    host.display();
    // The scan does not depend on the artwork, so the full-width run is still recorded although
    // there is no bar to cut it from.
    EXPECT_EQ(view->lastSlices(), (std::vector<StrobeSlice>{{0, kStrobeWidth}}));
    const Ref<NSImage> shot = host.snapshot();
    // Zero is a fully transparent pixel, so not even a background was painted. Every third row is
    // checked.
    for (int y = 0; y < kStrobeHeight; y += 3)
        for (int x = 0; x < kStrobeWidth; ++x) ASSERT_EQ(shot->pixelAt(x, y), 0u) << x << "," << y;
}

TEST(StrobeView, GivesUpItsBlockWhenReleased) {
    const Ref<NSData> block = blockOf(constantBlock(0.5f));
    {
        Ref<Tavi_StrobeView> view = makeStrobe();
        view->setData(block.get());
        EXPECT_EQ(block->retainCount(), 2);
    }
    EXPECT_EQ(block->retainCount(), 1);
}
