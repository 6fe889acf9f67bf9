// The capture blocks a UI asks for, through the notify port: none before it
// asks, then every completed block, in chunks that put together give the
// block bit for bit (the mix the detection reads; both detectors on it answer
// what `lumo-tuner analyze` reports for that block); spread over several runs
// when the host's buffer is small, dropped and counted when it is too small
// to keep up; none once the UI lets go. Over the common rates, in slices of
// changing size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AnalyzeRun.h"
#include "CaptureChunks.h"
#include "LilvRunner.h"
#include "TestFiles.h"
#include "TunerPorts.h"
#include "TunerUnitProperties.h"
#include "core/PitchDetector.h"
#include "core/PrecisePitch.h"

namespace {

using lumo::lv2::CaptureAssembly;
using lumo::lv2::CaptureChunk;
using lumo::lv2::CaptureUrids;
using lumo::lv2::LilvRunner;

constexpr uint32_t kSlices[] = {300, 64, 4096, 1, 1024, 777, 8192, 2000, 5};

struct Case {
    uint32_t channels;
    double rate;
    uint32_t notifyBytes;  // offered on the notify port; 0: what it asks for
    bool keepsUp;          // the room suffices for the audio's pace
    bool fourByteAligned = false;  // the host's sequences, as jalv 1.6's
};

std::string nameOf(const Case& c) {
    std::string name = (c.channels == 1 ? "mono_" : "stereo_") + std::to_string(int(c.rate));
    if (c.notifyBytes != 0) name += "_room_" + std::to_string(c.notifyBytes);
    if (c.fourByteAligned) name += "_four_byte_aligned";
    return name;
}

void PrintTo(const Case& c, std::ostream* os) { *os << nameOf(c); }

struct Received {
    std::map<uint64_t, std::vector<float>> blocks;  // by number
    std::map<uint64_t, uint64_t> droppedBefore;     // the count the block's chunks carried
    uint64_t lastDropped = 0;  // as the last chunk told
    size_t chunks = 0;
    size_t runsWithEvents = 0;
};

class CaptureChunks : public ::testing::TestWithParam<Case> {
protected:
    // Runs planes[frame ... end) in the slices, collecting what the notify port carries.
    void play(LilvRunner& host, const std::vector<std::vector<float>>& planes, size_t& frame, size_t end,
              size_t& slice, Received& received) {
        const auto inputs = host.audioInputs();
        const uint32_t notify = host.port("notify");
        const CaptureUrids urids(host.uridMap());
        while (frame < end) {
            const uint32_t n = uint32_t(std::min<size_t>(kSlices[slice++ % std::size(kSlices)], end - frame));
            for (size_t c = 0; c < inputs.size(); ++c) std::memcpy(host.audio(inputs[c]), &planes[c][frame], n * 4);
            host.run(n);
            frame += n;
            const LV2_Atom_Sequence* seq = host.sequence(notify);
            ASSERT_EQ(seq->atom.type, urids.sequence);
            ASSERT_LE(sizeof(LV2_Atom) + seq->atom.size, host.outputCapacity(notify));
            const size_t events = host.forEachEvent(notify, [&](const LV2_Atom& atom) {
                CaptureChunk chunk;
                ASSERT_EQ(lumo::lv2::readCaptureChunk(&atom, urids, &chunk), lumo::lv2::ChunkRead::Read);
                ASSERT_LE(chunk.frames, lumo::lv2::kCaptureChunkFrames);
                ASSERT_EQ(chunk.rateHz, GetParam().rate);
                ++received.chunks;
                received.lastDropped = chunk.dropped;
                if (chunk.offset == 0) received.droppedBefore[chunk.block] = chunk.dropped;
                if (mAssembly.add(chunk)) {
                    const auto block = mAssembly.block();
                    received.blocks[mAssembly.blockNumber()].assign(block.begin(), block.end());
                }
            });
            if (events > 0) ++received.runsWithEvents;
        }
    }
    void request(LilvRunner& host, bool on) {
        const CaptureUrids urids(host.uridMap());
        const lumo::lv2::CaptureRequest message = lumo::lv2::captureRequest(urids, on);
        host.sendEvent(host.port("control"), &message.atom);
    }

    CaptureAssembly mAssembly;
};

TEST_P(CaptureChunks, BlocksOnlyWhileAskedEqualTheUnits) {
    const Case c = GetParam();
    const uint32_t length = TunerCaptureBlockLength(c.rate);
    hosttest::TempFolder folder;
    const auto planes = lv2test::pluckedString(c.rate, c.channels, 2.0);
    const std::string path = folder.file("pluck.wav");
    lv2test::writeFloatWav(path, planes, c.rate);
    const auto detections = lv2test::analyzeDetections(path, c.rate);

    LilvRunner host(c.channels == 1 ? lumo::lv2::kMonoUri : lumo::lv2::kStereoUri, c.rate, 8192,
                    LUMO_LV2_BUNDLE);
    const uint32_t notify = host.port("notify");
    EXPECT_GE(host.outputCapacity(notify), lumo::lv2::kNotifyMinimumBytes);
    if (c.notifyBytes != 0) host.limitOutput(notify, c.notifyBytes);
    if (c.fourByteAligned) host.alignAtomsToFourBytes(true);

    // Nobody asked: blocks complete, nothing goes out.
    host.activate();
    size_t frame = 0, slice = 0;
    Received before;
    play(host, planes, frame, size_t(0.5 * c.rate), slice, before);
    EXPECT_EQ(before.chunks, 0u);
    host.deactivate();

    // Asked before activation: from the first block of the audio on.
    request(host, true);
    host.activate();
    frame = 0;
    const size_t askedEnd = planes[0].size() - size_t(0.4 * c.rate);
    Received asked;
    play(host, planes, frame, askedEnd, slice, asked);
    request(host, false);
    Received after;
    play(host, planes, frame, planes[0].size(), slice, after);
    EXPECT_EQ(after.chunks, 0u);

    const size_t completed = askedEnd / length;
    ASSERT_FALSE(asked.blocks.empty());
    EXPECT_EQ(mAssembly.abandoned(), 0u);
    uint64_t previous = 0, droppedBefore = 0;
    for (const auto& [number, samples] : asked.blocks) {
        ASSERT_GE(number, 1u);
        ASSERT_LE(number, completed);
        ASSERT_EQ(samples.size(), length);
        // Blocks missing between two that came are the ones counted as dropped.
        EXPECT_EQ(number - previous - 1, asked.droppedBefore[number] - droppedBefore) << "block " << number;
        previous = number;
        droppedBefore = asked.droppedBefore[number];
        // The accumulator's mono mix of the block's frames.
        const size_t first = size_t(number - 1) * length;
        for (uint32_t i = 0; i < length; ++i) {
            float mix = planes[0][first + i] + 0.0f;
            for (uint32_t ch = 1; ch < c.channels; ++ch) mix = planes[ch][first + i] + mix;
            mix = mix / float(c.channels);
            ASSERT_EQ(std::memcmp(&samples[i], &mix, sizeof mix), 0) << "block " << number << " frame " << i;
        }
    }
    if (c.keepsUp) {
        // Every block, and a block that waited goes out with the run after
        // the one it completed in at the latest.
        EXPECT_GE(asked.blocks.size() + 1, completed);
        EXPECT_EQ(asked.lastDropped, 0u);
    } else {
        EXPECT_GT(asked.lastDropped, 0u);
    }
    // A block longer than the room takes several runs.
    if (c.notifyBytes != 0) {
        EXPECT_GT(asked.runsWithEvents, asked.blocks.size());
    }

    // The detection the panel makes of each block: analyze's, bit for bit.
    // The precise detector keeps a history, so it reads an unbroken run.
    lumo::core::PrecisePitchDetector precise(c.rate);
    std::map<uint64_t, std::pair<float, float>> read;
    for (const auto& [number, samples] : asked.blocks)
        read[number] = {lumo::core::detectPitch(samples.data(), length, float(c.rate)),
                        precise.process(samples.data(), length)};
    size_t compared = 0;
    for (const lv2test::Detection& d : detections) {
        if (read.count(d.block) == 0) continue;
        const auto [hz, preciseHz] = read[d.block];
        EXPECT_EQ(std::memcmp(&hz, &d.hz, sizeof hz), 0) << "block " << d.block << ": " << hz << " for " << d.hz;
        if (c.keepsUp) {
            EXPECT_EQ(std::memcmp(&preciseHz, &d.preciseHz, sizeof hz), 0)
                << "block " << d.block << ": precise " << preciseHz << " for " << d.preciseHz;
        }
        ++compared;
    }
    EXPECT_GT(compared, asked.blocks.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, CaptureChunks,
    ::testing::Values(Case{1, 22050.0, 0, true}, Case{2, 44100.0, 0, true}, Case{1, 48000.0, 0, true},
                      Case{2, 96000.0, 0, true}, Case{1, 192000.0, 0, true}, Case{1, 192000.0, 16384, true},
                      Case{2, 44100.0, 2048, false}, Case{2, 48000.0, 0, true, true}),
    [](const auto& info) { return nameOf(info.param); });

}  // namespace
