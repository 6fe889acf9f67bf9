// The piano lock in the plug-in, through the lilv host: on a synthetic struck
// A2 (known f0 and B) at several rates, the lock's output ports after each
// capture block equal what `lumo-tuner analyze --lock --partial --json` reports
// for that block when the host's worker measures every block; without a worker
// (the string measured inline now and then) they still read the string's f0,
// B and partial. Unlocked, the piano ports stay at 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "LilvRunner.h"
#include "MiniJson.h"
#include "Subprocess.h"
#include "SyntheticString.h"
#include "TestFiles.h"
#include "TunerPorts.h"
#include "TunerUnitProperties.h"

namespace {

using lumo::lv2::LilvRunner;
using lumo::lv2::Worker;

// The same note is named "A2" on analyze's command line below, so the two must change together. A2
// lies two octaves under MIDI 69: 440 / 4 = 110 Hz.
constexpr int kLockA2 = 45;  // MIDI
constexpr double kSeconds = 2.0;

// The string sounds 3.3 cents sharp of 110 Hz, about 110.21 Hz, so a port that merely repeated the
// lock target would not pass for a measured fundamental.
lumo::testing::SyntheticString a2String() {
    lumo::testing::SyntheticString s;
    s.fundamentalHz = 110.0 * std::exp2(3.3 / 1200.0);
    s.inharmonicity = 4e-4;
    return s;
}

// Positive when hz is sharp of truth. Both must be above zero, or the logarithm gives no finite
// value.
double cents(double hz, double truth) { return 1200.0 * std::log2(hz / truth); }

// runPlugin fills this by position, so the order of the fields must match its braces; all are
// floats, and a swap would compile.
struct PianoPorts {
    float lockedCents, fundamental, inharmonicity, partialHz, target;
};

// The ports after each completed block (index 1 for the first).
std::vector<PianoPorts> runPlugin(const std::vector<float>& audio, double rate, Worker worker, int lock, int partial) {
    LilvRunner host(lumo::lv2::kMonoUri, rate, 4096, LUMO_LV2_BUNDLE, worker);
    // Both ports are set before the first run, so block 1 is already read under the lock.
    host.control("lock") = float(lock);
    host.control("partial") = float(partial);
    host.activate();
    const uint32_t in = host.audioInputs()[0];
    const uint32_t blockLength = TunerCaptureBlockLength(rate);
    const size_t blocks = audio.size() / blockLength;
    // Entry 0 stays all zero because no block ends there. The division above drops a tail shorter
    // than a block, which is never played.
    std::vector<PianoPorts> out(blocks + 1);
    size_t frame = 0;
    // The header has no increment: several slices may go into one block, and the index moves on
    // only once the block is full.
    for (size_t block = 1; block <= blocks;) {
        const size_t blockEnd = block * blockLength;
        // A slice is cut at the block's end, so the ports are read before any frame of the next
        // block goes in. A block of 2400 frames, say, would run as 1000, 1000 and 400.
        const uint32_t n = uint32_t(std::min<size_t>(1000, blockEnd - frame));
        std::memcpy(host.audio(in), &audio[frame], n * sizeof(float));
        host.run(n);
        frame += n;
        if (frame != blockEnd) continue;
        out[block++] = {host.control("locked_cents"), host.control("fundamental"), host.control("inharmonicity"),
                        host.control("partial_frequency"), host.control("lock_target")};
    }
    return out;
}

// analyze's block lines by the capture block they end.
std::map<size_t, hosttest::JsonValue> analyzeBlocks(const std::string& wav, double rate, int partial) {
    std::vector<std::string> args = {"analyze", "--json", "--lock", "A2"};
    // Partial 0 stands for no chosen partial, so the option is left out.
    if (partial > 0) args.insert(args.end(), {"--partial", std::to_string(partial)});
    args.push_back(wav);
    const hosttest::RunResult run = hosttest::runTuner(args);
    // An ASSERT would not compile here, since it returns no value from a function that must return
    // the map.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const double blockSeconds = double(TunerCaptureBlockLength(rate)) / rate;
    std::map<size_t, hosttest::JsonValue> out;
    // Dividing the line's time by the block length gives the block number, and rounding absorbs
    // what printing and floating point take off a whole number.
    for (hosttest::JsonValue& line : hosttest::parseJsonLines(run.out))
        if (line["type"].text == "block") out[size_t(std::llround(line["t"].number / blockSeconds))] = std::move(line);
    return out;
}

// A null in the JSON counts as 0, which is what the port must then show.
double orZero(const hosttest::JsonValue& v) { return v.kind == hosttest::JsonValue::Kind::Null ? 0.0 : v.number; }

// The tolerance is a fraction of the wanted value: 1e-7 at 110 Hz allows about 0.00001 Hz, little
// more than a float's rounding. A wanted 0 must be met exactly, as the ratio would divide by it.
void expectRelative(double got, double want, double tolerance, const std::string& what) {
    if (want == 0.0) {
        EXPECT_EQ(got, 0.0) << what;
    } else {
        EXPECT_NEAR(got / want, 1.0, tolerance) << what << ": " << got << " for " << want;
    }
}

class PianoPortsAtRate : public ::testing::TestWithParam<double> {};

TEST_P(PianoPortsAtRate, WorkerReadingEqualsAnalyzeAndInlineReadingMeasuresTheString) {
    const double rate = GetParam();
    const lumo::testing::SyntheticString s = a2String();
    const std::vector<float> audio = lumo::testing::renderString(s, rate, kSeconds);
    hosttest::TempFolder folder;
    const std::string wav = folder.file("a2.wav");
    hosttest::writeMono(wav, rate, audio);
    const double blockSeconds = double(TunerCaptureBlockLength(rate)) / rate;

    // Each pass compares plug-in and analyze on the same audio, then checks a run without a worker
    // against the string's own values.
    for (int partial : {0, 4}) {
        const std::string label = std::to_string(int(rate)) + " Hz, partial " + std::to_string(partial);
        const auto expected = analyzeBlocks(wav, rate, partial);
        const std::vector<PianoPorts> worker = runPlugin(audio, rate, Worker::Inline, kLockA2, partial);
        size_t compared = 0, measured = 0;
        for (const auto& [block, line] : expected) {
            if (block < 1 || block >= worker.size()) continue;  // the silence analyze renders after the file
            const PianoPorts& p = worker[block];
            const std::string at = label + ", block " + std::to_string(block);
            expectRelative(p.target, line["lock_target_hz"].number, 1e-7, at + " target");
            expectRelative(p.fundamental, orZero(line["fundamental_hz"]), 1e-7, at + " f0");
            // analyze prints B to five digits.
            expectRelative(p.inharmonicity, orZero(line["inharmonicity"]), 1e-4, at + " B");
            if (partial > 0) {
                expectRelative(p.partialHz, orZero(line["partial_hz"]), 1e-7, at + " partial");
                EXPECT_NEAR(p.lockedCents, orZero(line["partial_cents"]), 0.006) << at;
            } else if (orZero(line["fundamental_hz"]) != 0.0) {
                // The wanted cents are derived here from analyze's f0 and target: 110.21 Hz over
                // 110 Hz gives 3.3. Blocks without an f0 stay out, as the logarithm of 0 is minus
                // infinity.
                EXPECT_NEAR(p.lockedCents, cents(line["fundamental_hz"].number, line["lock_target_hz"].number), 1e-3)
                    << at;
            }
            ++compared;
            if (p.fundamental != 0.0f) ++measured;
        }
        // These two counts keep the test from passing on nothing: over half of the entries must
        // have been compared, and over half of those must hold a real reading rather than 0
        // matching 0.
        EXPECT_GT(compared, worker.size() / 2) << label;
        EXPECT_GT(measured, compared / 2) << label;

        // Inline, measured every half second: the string as it is, once settled.
        const std::vector<PianoPorts> inlined = runPlugin(audio, rate, Worker::None, kLockA2, partial);
        // The reading: the partial, or the fundamental the partials fit.
        const double truth = partial > 0 ? lumo::testing::syntheticPartialHz(s, partial) : s.fundamentalHz;
        size_t settled = 0;
        for (size_t block = 1; block < inlined.size(); ++block) {
            // Blocks ending before 1.3 s are skipped, which leaves the last 0.7 s of the two
            // seconds to judge.
            if (double(block) * blockSeconds < 1.3) continue;
            const PianoPorts& p = inlined[block];
            EXPECT_NEAR(cents(p.fundamental, s.fundamentalHz), 0.0, 0.2) << label << ", block " << block;
            EXPECT_NEAR(p.inharmonicity / s.inharmonicity, 1.0, 0.05) << label << ", block " << block;
            // The wanted cents count from the exact multiple of 110 Hz: 110 without a partial, 440
            // for the fourth. The string's stretch of that partial therefore belongs to the
            // reading.
            EXPECT_NEAR(p.lockedCents, cents(truth, std::max(partial, 1) * 110.0), 0.3) << label;
            if (partial > 0) {
                EXPECT_NEAR(cents(p.partialHz, truth), 0.0, 0.3) << label;
            }
            ++settled;
        }
        EXPECT_GT(settled, 3u) << label;
    }
}

// Test names allow no dot, so the rate is cut to an integer: 22050.0 becomes 22050.
INSTANTIATE_TEST_SUITE_P(Rates, PianoPortsAtRate, ::testing::Values(22050.0, 44100.0, 48000.0, 96000.0),
                         [](const auto& info) { return std::to_string(int(info.param)); });

TEST(PianoPorts, UnlockedOrBelowA0TheyStayAtZero) {
    const double rate = 48000.0;
    const std::vector<float> audio = lumo::testing::renderString(a2String(), rate, 1.5);
    // A0 is MIDI 21, so 20 is the first note below it, and 0 is unlocked. Partial 4 is set in both
    // cases, to show that choosing a partial alone brings no reading.
    for (int lock : {0, 20}) {
        for (const PianoPorts& p : runPlugin(audio, rate, Worker::Inline, lock, 4)) {
            EXPECT_EQ(p.lockedCents, 0.0f) << lock;
            EXPECT_EQ(p.fundamental, 0.0f) << lock;
            EXPECT_EQ(p.inharmonicity, 0.0f) << lock;
            EXPECT_EQ(p.partialHz, 0.0f) << lock;
            // The target too must be 0, so a note below the range is not shown as a lock.
            EXPECT_EQ(p.target, 0.0f) << lock;
        }
    }
}

}  // namespace
