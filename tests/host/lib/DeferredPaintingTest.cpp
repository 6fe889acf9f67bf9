// Pictures of a run whose window paints only for pictures are the pictures of
// a run that paints every display: a strobe that drifts, notes that change,
// silence between them, and the meter's needle swinging.
#include "Analysis.h"
#include "Snapshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lumo::host;
namespace fs = std::filesystem;

namespace {

// Hz over time, 0 for silence; the phase is carried through changes.
std::vector<std::vector<float>> recording(double rate) {
    const double seconds = 3.0;
    std::vector<float> mono(size_t(seconds * rate));
    double phase = 0;
    for (size_t i = 0; i < mono.size(); ++i) {
        const double t = double(i) / rate;
        double hz = 0, amplitude = 0.5;
        if (t < 0.8) hz = 440.0 * std::exp2(20.0 / 1200 * std::sin(2 * M_PI * 5 * t));  // vibrato
        else if (t < 1.2) hz = 0;                                                      // silence
        else if (t < 2.0) hz = 82.41 * std::exp2(-30.0 / 1200);                          // low E, flat
        else if (t < 2.4) hz = 659.3, amplitude = 0.004;                                 // too quiet to read
        else hz = 440.0;
        phase += 2 * M_PI * hz / rate;
        mono[i] = float(amplitude * std::sin(phase));
    }
    return {mono, mono};
}

std::vector<std::string> picturesOf(bool deferPainting, const std::string& folder) {
    MemorySource source(recording(44100), 44100);
    AnalysisOptions options;
    options.bundlePath = LUMO_COMPONENT_PATH;
    options.deferPainting = deferPainting;
    SnapshotObserver pictures(folder, 0.1, true);
    analyze(source, options, {&pictures});
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(DeferredPainting, PicturesEqualPaintingEveryDisplay) {
    const fs::path root = fs::temp_directory_path() / ("lumo-deferred-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::vector<std::string> eager = picturesOf(false, (root / "eager").string());
    const std::vector<std::string> deferred = picturesOf(true, (root / "deferred").string());
    ASSERT_GT(eager.size(), 20u);
    ASSERT_EQ(eager, deferred);
    for (const std::string& name : eager)
        EXPECT_EQ(bytes(root / "eager" / name), bytes(root / "deferred" / name)) << name;
    fs::remove_all(root);
}
