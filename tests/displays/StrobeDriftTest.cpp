// The strobe's purpose: consecutive blocks of a steady tone, each drawn once,
// make a pattern that stands still in tune and drifts steadily, one way sharp
// and the other way flat. The drift is measured on the slices drawn; the
// pictures are written out for a person to look at as well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "NamedCase.h"
#include "Tavi_StrobeView.h"

using namespace displays_test;

namespace {

constexpr double kSampleRateHz = 44100.0;
constexpr uint32_t kBlockLength = 3207;
constexpr double kIdealHz = 440.0;
constexpr int kDraws = 40;
constexpr int kPictures = 12;

// Block `index` of a continuous 0.5-amplitude sine.
std::vector<float> sineBlock(double frequencyHz, int index) {
    std::vector<float> block(kBlockLength);
    const uint64_t first = static_cast<uint64_t>(index) * kBlockLength;
    for (uint32_t i = 0; i < kBlockLength; ++i) {
        const double t = static_cast<double>(first + i) / kSampleRateHz;
        block[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * frequencyHz * t));
    }
    return block;
}

// Where the pattern stands: the first unlit-to-lit edge inside the view (a
// run starting at column 0 may be cut off by the edge, so it is skipped).
double firstEdge(const std::vector<lumo::core::StrobeSlice>& slices) {
    for (const auto& s : slices)
        if (s.runStart > 0) return s.runStart;
    return std::nan("");
}

struct Drift {
    std::vector<double> shifts;     // columns per draw, unwrapped
    std::vector<double> positions;  // accumulated from the first draw's edge
    double mean = 0;                // of the shifts
    double slope = 0;               // least-squares columns per draw over the positions
    double largestExcursion = 0;    // of the position from where it started
};

double leastSquaresSlope(const std::vector<double>& y) {
    const double n = static_cast<double>(y.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double x = static_cast<double>(i);
        sx += x;
        sy += y[i];
        sxx += x * x;
        sxy += x * y[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// The pattern repeats every ideal period: the view shows a 200-sample window
// across its width.
double periodColumns(double width) {
    const double period = static_cast<double>(static_cast<float>(kSampleRateHz) / static_cast<float>(kIdealHz));
    return width * period / 200.0;
}

// The view's artwork: the tests' own, or the panel's as built.
struct Artwork {
    NSBundle* bundle;
    NSSize size;
};

Artwork fixtureArtwork() {
    return {displayResources().bundle(), NSMakeSize(kStrobeWidth, kStrobeHeight)};
}

Artwork panelArtwork() {
    const std::filesystem::path resources(LUMO_PANEL_RESOURCES_DIR);
    static NSBundle* bundle =
        NSBundle::bundleWithInfo(resources.parent_path().parent_path().string(), NSDictionary::dictionary().get());
    const Ref<NSImage> background = NSImage::initWithContentsOfFile((resources / "strobeviewbackground.tiff").string());
    EXPECT_TRUE(background) << "the panel's artwork is built before these tests";
    return {bundle, background ? background->size() : NSZeroSize};
}

Drift runTone(double cents, const std::string& pictureName, const Artwork& artwork) {
    const double frequency = kIdealHz * std::pow(2.0, cents / 1200.0);
    displayResources();
    Ref<Tavi_StrobeView> view;
    {
        MainBundleScope scope(artwork.bundle);
        view = NSView::create<Tavi_StrobeView>(NSRect{NSZeroPoint, artwork.size});
    }
    HostWindow host(view.get());
    view->setSampleRate(static_cast<float>(kSampleRateHz));
    view->setFrequency(static_cast<float>(kIdealHz));

    const std::filesystem::path folder = std::filesystem::path(LUMO_STROBE_FRAMES_DIR) / pictureName;
    std::filesystem::create_directories(folder);
    // The pictures stacked top to bottom in draw order, 2 points apart.
    const int width = static_cast<int>(artwork.size.width), height = static_cast<int>(artwork.size.height);
    const int strideY = height + 2;
    Ref<NSImage> strip = NSImage::initWithSize(NSMakeSize(width, kPictures * strideY));

    Drift drift;
    const double period = periodColumns(artwork.size.width);
    double previous = std::nan("");
    double position = 0;
    drift.positions.push_back(0.0);
    for (int k = 0; k < kDraws; ++k) {
        const Ref<NSData> block = blockOf(sineBlock(frequency, k));
        view->setData(block.get());
        EXPECT_TRUE(host.displayIfNeeded()) << "a new block asks for a redraw";
        const double edge = firstEdge(view->lastSlices());
        EXPECT_FALSE(std::isnan(edge)) << "draw " << k;
        if (k > 0) {
            double shift = edge - previous;
            while (shift > period / 2) shift -= period;
            while (shift <= -period / 2) shift += period;
            drift.shifts.push_back(shift);
            position += shift;
            drift.positions.push_back(position);
            drift.largestExcursion = std::max(drift.largestExcursion, std::abs(position));
        }
        previous = edge;
        if (k < kPictures) {
            const Ref<NSImage> shot = host.snapshot();
            char name[32];
            std::snprintf(name, sizeof name, "frame-%02d.png", k);
            std::string error;
            EXPECT_TRUE(shot->writePNG((folder / name).string(), &error)) << error;
            strip->lockFocus();
            shot->drawAtPoint(NSMakePoint(0, (kPictures - 1 - k) * strideY), NSZeroRect, NSCompositeCopy, 1.0);
            strip->unlockFocus();
        }
    }
    std::string error;
    EXPECT_TRUE(strip->writePNG((folder.parent_path() / (pictureName + "-strip.png")).string(), &error)) << error;
    drift.mean = std::accumulate(drift.shifts.begin(), drift.shifts.end(), 0.0) / drift.shifts.size();
    drift.slope = leastSquaresSlope(drift.positions);
    return drift;
}

// One block overruns the ideal periods by (f - f0) * L / rate cycles of the
// tone; the pattern moves that share of a period per draw, to the right
// (later columns read earlier samples) when sharp.
double expectedShift(double cents, double width) {
    const double frequency = kIdealHz * std::pow(2.0, cents / 1200.0);
    return (frequency - kIdealHz) * kBlockLength / kSampleRateHz * periodColumns(width);
}

// Each draw reads from a whole sample (half a sample of rounding either way)
// and an edge falls on a whole column: a single step may be off by up to two
// samples' worth, a position by one, never as a trend.
double columnsPerSample(double width) { return width / 200.0; }

}  // namespace

struct DriftCase : lumo::test::NamedCase {
    double cents;
    Artwork (*artwork)();
};

class StrobeDrift : public ::testing::TestWithParam<DriftCase> {};

TEST_P(StrobeDrift, MovesSteadilyByTheBlocksPhaseOverrun) {
    const DriftCase& c = GetParam();
    const Artwork artwork = c.artwork();
    ASSERT_GT(artwork.size.width, 0);
    const Drift drift = runTone(c.cents, c.name, artwork);
    const double expected = expectedShift(c.cents, artwork.size.width);
    std::string shifts;
    for (double s : drift.shifts) shifts += std::to_string(s).substr(0, 6) + " ";
    RecordProperty("driftColumnsPerDraw", std::to_string(drift.slope));
    std::printf("[ drift    ] %s: %.4f columns a draw (least squares; mean step %.4f, expected %.4f), "
                "largest excursion %.2f; steps %s\n",
                c.name, drift.slope, drift.mean, expected, drift.largestExcursion, shifts.c_str());

    if (c.cents == 0) {
        // Rounding the read start jitters the pattern by a column either way;
        // it must not add up.
        EXPECT_LT(std::abs(drift.slope), 0.05);
        EXPECT_LE(drift.largestExcursion, std::ceil(columnsPerSample(artwork.size.width)))
            << "in tune the pattern stays where it is";
    } else {
        EXPECT_GT(std::abs(expected), 5.0) << "the case should drift visibly";
        EXPECT_NEAR(drift.slope, expected, 0.02 * std::abs(expected));
        EXPECT_NEAR(drift.mean, expected, 0.02 * std::abs(expected));
        EXPECT_EQ(drift.slope > 0, c.cents > 0) << "sharp drifts right, flat left";
    }
    for (size_t i = 0; i < drift.shifts.size(); ++i)
        EXPECT_NEAR(drift.shifts[i], expected, 2 * columnsPerSample(artwork.size.width))
            << "step " << i + 1 << ": " << shifts;
}

INSTANTIATE_TEST_SUITE_P(TwoCents, StrobeDrift,
                         ::testing::Values(DriftCase{"sharp", 2.0, fixtureArtwork},
                                           DriftCase{"flat", -2.0, fixtureArtwork},
                                           DriftCase{"inTune", 0.0, fixtureArtwork}),
                         lumo::test::CaseName());

// The same on the panel's own artwork and frame, for the pictures.
INSTANTIATE_TEST_SUITE_P(PanelArtwork, StrobeDrift,
                         ::testing::Values(DriftCase{"panelSharp", 2.0, panelArtwork},
                                           DriftCase{"panelFlat", -2.0, panelArtwork},
                                           DriftCase{"panelInTune", 0.0, panelArtwork}),
                         lumo::test::CaseName());
