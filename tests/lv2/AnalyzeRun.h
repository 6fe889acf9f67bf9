#pragma once
// A real-looking signal as a float WAV file, and what `lumo-tuner analyze
// --json` reports for each of its capture blocks: shared by the tests that
// compare the plug-in's blocks with the unit's.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "MiniJson.h"
#include "Subprocess.h"
#include "TunerUnitProperties.h"

namespace lv2test {

// A plucked low string: a slightly stretched harmonic series that decays,
// a little vibrato, breath-like noise, and each channel its own pickup.
inline std::vector<std::vector<float>> pluckedString(double rate, uint32_t channels, double seconds) {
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

inline void writeFloatWav(const std::string& path, const std::vector<std::vector<float>>& planes, double rate) {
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
inline std::vector<Detection> analyzeDetections(const std::string& path, double rate) {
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

}  // namespace lv2test
