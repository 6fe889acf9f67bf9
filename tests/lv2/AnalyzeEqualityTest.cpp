// The plug-in's capture blocks and their detection are the unit's and the
// panel's: on a plucked-string recording, the frequency ports after each block
// (the panel's detector and the precise one) equal what `lumo-tuner analyze`
// reports for that block, bit for bit.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DetectionWindow.h"
#include "LilvRunner.h"
#include "MiniJson.h"
#include "Subprocess.h"
#include "TestFiles.h"
#include "TunerPorts.h"
#include "TunerUnitProperties.h"

namespace {

// A plucked low string: a slightly stretched harmonic series that decays,
// a little vibrato, breath-like noise, and each channel its own pickup.
std::vector<std::vector<float>> pluckedString(double rate, uint32_t channels, double seconds) {
    std::mt19937 random(14);
    std::normal_distribution<double> noise(0.0, 0.004);
    const size_t frames = size_t(seconds * rate);
    std::vector<std::vector<float>> planes(channels, std::vector<float>(frames));
    const double f0 = 110.3;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double vibrato = 1.0 + 0.002 * std::sin(2.0 * M_PI * 5.0 * t);
        for (uint32_t c = 0; c < channels; ++c) {
            double x = 0.0;
            for (int h = 1; h <= 8; ++h) {
                const double fh = f0 * h * std::sqrt(1.0 + 0.0004 * h * h) * vibrato;
                x += std::exp(-t * (0.6 + 0.3 * h)) / (h * h) * std::sin(2.0 * M_PI * fh * t + 0.3 * h * (c + 1));
            }
            planes[c][i] = float(0.6 * x + noise(random));
        }
    }
    return planes;
}

void writeFloatWav(const std::string& path, const std::vector<std::vector<float>>& planes, double rate) {
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = int(planes.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> interleaved(planes[0].size() * planes.size());
    for (size_t i = 0; i < planes[0].size(); ++i)
        for (size_t c = 0; c < planes.size(); ++c) interleaved[i * planes.size() + c] = planes[c][i];
    sf_writef_float(f, interleaved.data(), sf_count_t(planes[0].size()));
    sf_close(f);
}

struct Detection {
    size_t block;  // 1 for the first capture block
    float hz;
    float preciseHz;
};

// `detected` of every block line, as the float the panel computed, with the
// block it belongs to: `t` is the audio time at the block's last frame. (The
// panel shows the last of the blocks it drains in one pass, so not every
// block has a line.)
std::vector<Detection> analyzeDetections(const std::string& path, double rate) {
    const hosttest::RunResult run = hosttest::runTuner({"analyze", "--json", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const double blockSeconds = double(TunerCaptureBlockLength(rate)) / rate;
    std::vector<Detection> out;
    for (const hosttest::JsonValue& line : hosttest::parseJsonLines(run.out)) {
        if (line["type"].text != "block") continue;
        const double position = line["t"].number / blockSeconds;
        const size_t block = size_t(std::llround(position));
        EXPECT_NEAR(position, double(block), 1e-3);
        out.push_back({block, std::strtof(line["detected"].text.c_str(), nullptr),
                       std::strtof(line["precise_hz"].text.c_str(), nullptr)});
    }
    return out;
}

struct Case {
    uint32_t channels;
    double rate;
};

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
        const float want = isInDetectionWindow(d.hz) ? d.hz : 0.0f;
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
                         [](const auto& info) {
                             return (info.param.channels == 1 ? std::string("mono_") : std::string("stereo_")) +
                                    std::to_string(int(info.param.rate));
                         });

}  // namespace
