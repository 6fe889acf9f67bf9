// The plug-in's capture blocks and their detection are the unit's and the
// panel's: on a plucked-string recording, the frequency ports after each block
// (the panel's detector and the precise one) equal what `lumo-tuner analyze`
// reports for that block, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AnalyzeRun.h"
#include "core/DetectionWindow.h"
#include "LilvRunner.h"
#include "TestFiles.h"
#include "TunerPorts.h"
#include "TunerUnitProperties.h"

namespace {

using lv2test::analyzeDetections;
using lv2test::Detection;
using lv2test::pluckedString;
using lv2test::writeFloatWav;

struct Case {
    uint32_t channels;
    double rate;
};

std::string nameOf(const Case& c) {
    return (c.channels == 1 ? std::string("mono_") : std::string("stereo_")) + std::to_string(int(c.rate));
}

void PrintTo(const Case& c, std::ostream* os) { *os << nameOf(c); }

class AnalyzeEquality : public ::testing::TestWithParam<Case> {};

TEST_P(AnalyzeEquality, FrequencyPortMatchesEveryBlock) {
    const Case c = GetParam();
    hosttest::TempFolder folder;
    const auto planes = pluckedString(c.rate, c.channels, 2.5);
    const std::string path = folder.file("pluck.wav");
    writeFloatWav(path, planes, c.rate);
    const std::vector<Detection> expected = analyzeDetections(path, c.rate);

    const uint32_t blockLength = TunerCaptureBlockLength(c.rate);
    const size_t blocks = planes[0].size() / blockLength;
    ASSERT_GT(expected.size(), blocks / 2);

    lumo::lv2::LilvRunner host(c.channels == 1 ? lumo::lv2::kMonoUri : lumo::lv2::kStereoUri, c.rate, 4096,
                               LUMO_LV2_BUNDLE);
    host.activate();
    const auto inputs = host.audioInputs();
    // Slices of 300 frames, cut short where a block completes so the port can
    // be read after each one.
    std::vector<float> portAfterBlock(blocks + 1, -1.0f), preciseAfterBlock(blocks + 1, -1.0f);
    size_t frame = 0;
    for (size_t block = 1; block <= blocks;) {
        const size_t blockEnd = block * blockLength;
        const uint32_t n = uint32_t(std::min<size_t>(300, blockEnd - frame));
        for (uint32_t ch = 0; ch < c.channels; ++ch) std::memcpy(host.audio(inputs[ch]), &planes[ch][frame], n * 4);
        host.run(n);
        frame += n;
        if (frame != blockEnd) continue;
        portAfterBlock[block] = host.control("frequency");
        preciseAfterBlock[block++] = host.control("precise_frequency");
    }

    size_t compared = 0, pitched = 0;
    for (const Detection& d : expected) {
        if (d.block < 1 || d.block > blocks) continue;  // the silence analyze renders after the file
        const float want = lumo::core::isInDetectionWindow(d.hz) ? d.hz : 0.0f;
        const float got = portAfterBlock[d.block];
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "block " << d.block << ": " << got << " for " << want;
        const float precise = preciseAfterBlock[d.block];
        EXPECT_EQ(std::memcmp(&precise, &d.preciseHz, sizeof precise), 0)
            << "block " << d.block << ": precise " << precise << " for " << d.preciseHz;
        ++compared;
        if (want != 0.0f) ++pitched;
    }
    EXPECT_GT(compared, blocks / 2);
    // The recording is pitched most of the time, or the comparison says little.
    EXPECT_GT(pitched, compared / 3);
}

INSTANTIATE_TEST_SUITE_P(Recordings, AnalyzeEquality,
                         ::testing::Values(Case{1, 44100.0}, Case{2, 44100.0}, Case{2, 48000.0}, Case{1, 96000.0},
                                           Case{1, 22050.0}),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
