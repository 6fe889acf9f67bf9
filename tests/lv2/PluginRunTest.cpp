// Both plug-ins in a lilv host: audio passes through bit for bit in slices of
// changing size, in place or not, and the output ports read a tone as the
// panel does, at every common sample rate.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <vector>

#include "CaptureChunks.h"
#include "LilvRunner.h"
#include "TunerPorts.h"
#include "TunerUnitProperties.h"

namespace {

using lumo::lv2::LilvRunner;

constexpr uint32_t kMaxFrames = 8192;
// Sizes across the boundaries: 1, odd sizes, powers of two, and calls larger
// than the plug-in's own slice.
constexpr uint32_t kSliceSizes[] = {1, 7, 64, 511, 512, 1000, 4096, 4097, 8192, 3};

struct Tone {
    double hz;
    double amplitude;
    float operator()(uint64_t frame, double rate, uint32_t channel) const {
        // The channels differ (a small phase offset), so the mix is a real mean.
        const double phase = 2.0 * M_PI * hz * double(frame) / rate + 0.1 * channel;
        return float(amplitude * std::sin(phase));
    }
};

struct Reading {
    float frequency, note, cents, inTune, level, preciseHz, preciseCents, degree;
};

Reading readPorts(LilvRunner& host) {
    return {host.control("frequency"), host.control("note"),      host.control("cents"),
            host.control("in_tune"),   host.control("level"),     host.control("precise_frequency"),
            host.control("precise_cents"), host.control("degree")};
}

// Runs `seconds` of the tone through the plug-in and checks every output
// sample against its input. Returns the output ports after each slice that
// completed a capture block; the last entry is the state at the end.
std::vector<Reading> runTone(LilvRunner& host, double rate, const Tone& tone, double seconds, bool inPlace,
                             uint64_t& frame) {
    const uint64_t blockLength = TunerCaptureBlockLength(rate);
    std::vector<Reading> readings;
    const auto inputs = host.audioInputs();
    const auto outputs = host.audioOutputs();
    std::vector<std::vector<float>> shared(inputs.size(), std::vector<float>(kMaxFrames));
    if (inPlace)
        for (size_t c = 0; c < inputs.size(); ++c) {
            host.connectAudio(inputs[c], shared[c].data());
            host.connectAudio(outputs[c], shared[c].data());
        }
    const uint64_t end = frame + uint64_t(seconds * rate);
    for (size_t k = 0; frame < end; ++k) {
        const uint32_t n = uint32_t(std::min<uint64_t>(kSliceSizes[k % std::size(kSliceSizes)], end - frame));
        std::vector<std::vector<float>> expected(inputs.size(), std::vector<float>(n));
        for (size_t c = 0; c < inputs.size(); ++c) {
            float* in = inPlace ? shared[c].data() : host.audio(inputs[c]);
            for (uint32_t i = 0; i < n; ++i) in[i] = expected[c][i] = tone(frame + i, rate, uint32_t(c));
            if (!inPlace) std::fill_n(host.audio(outputs[c]), n, -7.0f);
        }
        host.run(n);
        for (size_t c = 0; c < outputs.size(); ++c) {
            const float* out = inPlace ? shared[c].data() : host.audio(outputs[c]);
            for (uint32_t i = 0; i < n; ++i)
                if (std::memcmp(&out[i], &expected[c][i], sizeof(float)) != 0) {
                    ADD_FAILURE() << "channel " << c << " frame " << frame + i << ": " << out[i] << " for "
                                  << expected[c][i];
                    return {readPorts(host)};
                }
        }
        if ((frame + n) / blockLength != frame / blockLength) readings.push_back(readPorts(host));
        frame += n;
    }
    readings.push_back(readPorts(host));
    if (inPlace)
        for (size_t c = 0; c < inputs.size(); ++c) {
            host.connectAudio(inputs[c], host.audio(inputs[c]));
            host.connectAudio(outputs[c], host.audio(outputs[c]));
        }
    return readings;
}

struct Case {
    const char* uri;
    double rate;
    bool inPlace;
    lumo::lv2::Worker worker;  // the readout on the host's worker, or inline without one
};

std::string nameOf(const Case& c) {
    return std::string(c.uri == std::string(lumo::lv2::kMonoUri) ? "mono" : "stereo") + "_" +
           std::to_string(int(c.rate)) + (c.inPlace ? "_in_place" : "") + "_" + lumo::lv2::workerName(c.worker);
}

void PrintTo(const Case& c, std::ostream* os) { *os << nameOf(c); }

class PluginRun : public ::testing::TestWithParam<Case> {};

TEST_P(PluginRun, PassesThroughAndReadsTheTone) {
    const Case c = GetParam();
    LilvRunner host(c.uri, c.rate, kMaxFrames, LUMO_LV2_BUNDLE, c.worker);
    host.activate();
    uint64_t frame = 0;

    // 445 Hz at A = 440: A4, +19.6 cents, out of the in-tune band. The panel's
    // detector averages whole-sample periods, so single blocks scatter by up
    // to about a hertz (what the panel shows too); their mean is the tone.
    std::vector<Reading> blocks = runTone(host, c.rate, {445.0, 0.5}, 2.0, c.inPlace, frame);
    ASSERT_GT(blocks.size(), 10u);
    double sumHz = 0.0, sumCents = 0.0;
    for (const Reading& r : blocks) {
        EXPECT_NEAR(r.frequency, 445.0f, 1.0f);
        EXPECT_EQ(r.note, 69.0f);
        EXPECT_NEAR(r.cents, 19.6f, 4.0f);
        // The cents follow the block's own frequency.
        EXPECT_NEAR(r.cents, 1200.0 * std::log2(r.frequency / 440.0), 0.01);
        EXPECT_EQ(r.inTune, 0.0f);
        EXPECT_EQ(r.level, 89.0f);  // peak 0.5: 20 log10(32767 / 65535) + 96, truncated
        sumHz += r.frequency;
        sumCents += r.cents;
    }
    EXPECT_NEAR(sumHz / blocks.size(), 445.0, 0.1);
    // The precise detector reads the tone itself to the hundredth, from its second block on.
    for (size_t k = 1; k < blocks.size(); ++k) {
        EXPECT_NEAR(blocks[k].preciseHz, 445.0f, 0.05f) << "block " << k;
        EXPECT_NEAR(blocks[k].preciseCents, 19.56f, 0.2f) << "block " << k;
    }
    EXPECT_NEAR(sumCents / blocks.size(), 19.6, 0.4);

    // The reference follows the port: 445 Hz is in tune at A = 445.
    host.control("reference") = 445.0f;
    Reading r = runTone(host, c.rate, {445.0, 0.5}, 0.5, c.inPlace, frame).back();
    EXPECT_NEAR(r.cents, 0.0f, 4.0f);
    EXPECT_EQ(r.inTune, std::fabs(r.cents) < 4.0f ? 1.0f : 0.0f);

    // Silence: no frequency, and the in-tune light goes dark; the note stays shown.
    r = runTone(host, c.rate, {445.0, 0.0}, 0.5, c.inPlace, frame).back();
    EXPECT_EQ(r.frequency, 0.0f);
    EXPECT_EQ(r.inTune, 0.0f);
    EXPECT_EQ(r.level, 0.0f);
    EXPECT_EQ(r.note, 69.0f);
    EXPECT_EQ(r.preciseHz, 0.0f);
    EXPECT_EQ(r.preciseCents, 0.0f);
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const char* uri : {lumo::lv2::kMonoUri, lumo::lv2::kStereoUri})
        for (double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
            for (bool inPlace : {false, true})
                for (auto worker : {lumo::lv2::Worker::Inline, lumo::lv2::Worker::None})
                    out.push_back({uri, rate, inPlace, worker});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Rates, PluginRun, ::testing::ValuesIn(cases()), [](const auto& info) {
    return nameOf(info.param);
});

// The tuning port reaches the reading: quarter-comma meantone on C puts E
// 3.4 cents below its equal-tempered pitch (A stays at the reference), so the
// equal-tempered E reads that much sharper.
TEST(PluginPorts, TemperamentMovesTheIdeal) {
    const double equalE = 440.0 * std::pow(2.0, -5.0 / 12.0);
    LilvRunner host(lumo::lv2::kMonoUri, 48000.0, kMaxFrames, LUMO_LV2_BUNDLE);
    host.activate();
    uint64_t frame = 0;
    const Reading equal = runTone(host, 48000.0, {equalE, 0.5}, 0.5, false, frame).back();
    host.control("tuning") = 8.0f;  // "Quarter-comma meantone" in the shipped menu
    const Reading tempered = runTone(host, 48000.0, {equalE, 0.5}, 0.5, false, frame).back();
    EXPECT_EQ(equal.note, 64.0f);
    EXPECT_EQ(tempered.note, 64.0f);
    EXPECT_NEAR(tempered.cents - equal.cents, 3.42f, 0.05f);
}

// The readout on a worker thread of the host's, racing the render side: each
// block goes over while the audio goes on; the reading arrives with a later run.
TEST(PluginPorts, ReadoutOnAWorkerThread) {
    LilvRunner host(lumo::lv2::kStereoUri, 48000.0, kMaxFrames, LUMO_LV2_BUNDLE, lumo::lv2::Worker::Thread);
    host.activate();
    uint64_t frame = 0;
    runTone(host, 48000.0, {445.0, 0.5}, 1.0, false, frame);
    host.waitForWorker();
    const Reading r = runTone(host, 48000.0, {445.0, 0.5}, 0.01, false, frame).back();
    EXPECT_NEAR(r.frequency, 445.0f, 1.0f);
    EXPECT_EQ(r.note, 69.0f);
    EXPECT_EQ(r.level, 89.0f);
}

// One run completing more blocks than the worker can hold at once: the ones
// beyond go unread, and the block after them, begun before the worker was
// free again, is read whole. Only that block carries 330 Hz.
TEST(PluginPorts, BlockAfterAFullWorkerIsReadWhole) {
    constexpr double kRate = 8000.0;
    const uint32_t block = TunerCaptureBlockLength(kRate);
    for (auto worker : {lumo::lv2::Worker::Inline, lumo::lv2::Worker::None}) {
        LilvRunner host(lumo::lv2::kMonoUri, kRate, kMaxFrames, LUMO_LV2_BUNDLE, worker);
        host.activate();
        const uint32_t in = host.audioInputs()[0];
        uint64_t frame = 0;
        auto run = [&](uint32_t n) {
            for (uint32_t i = 0; i < n; ++i, ++frame)
                host.audio(in)[i] = Tone{frame / block == 9 ? 330.0 : 445.0, 0.5}(frame, kRate, 0);
            host.run(n);
        };
        run(9 * block + 100);
        EXPECT_NEAR(host.control("frequency"), 445.0f, 1.0f);
        run(block - 100);
        EXPECT_NEAR(host.control("frequency"), 330.0f, 1.0f) << (worker == lumo::lv2::Worker::None ? "no worker" : "");
    }
}

// A host whose worker takes every job and never runs it, or refuses them
// all: the blocks are read inline, from the first lost job's timeout on (or
// at once), and again after the host activates the plug-in anew.
TEST(PluginPorts, ReadingsGoOnWithAWorkerThatNeverAnswers) {
    constexpr double kRate = 48000.0;
    for (auto worker : {lumo::lv2::Worker::Lost, lumo::lv2::Worker::Refusing}) {
        const char* name = worker == lumo::lv2::Worker::Lost ? "lost jobs" : "refused jobs";
        LilvRunner host(lumo::lv2::kMonoUri, kRate, kMaxFrames, LUMO_LV2_BUNDLE, worker);
        host.activate();
        uint64_t frame = 0;
        const std::vector<Reading> blocks = runTone(host, kRate, {445.0, 0.5}, 3.0, false, frame);
        const size_t afterTimeout = size_t(1.2 * kRate / TunerCaptureBlockLength(kRate));
        ASSERT_GT(blocks.size(), afterTimeout + 10) << name;
        for (size_t k = afterTimeout; k < blocks.size(); ++k) {
            EXPECT_NEAR(blocks[k].frequency, 445.0f, 1.0f) << name << ", block " << k;
            EXPECT_NEAR(blocks[k].preciseHz, 445.0f, 0.05f) << name << ", block " << k;
        }
        host.deactivate();
        host.activate();
        const Reading r = runTone(host, kRate, {330.0, 0.5}, 2.0, false, frame).back();
        EXPECT_NEAR(r.frequency, 330.0f, 1.0f) << name;
        EXPECT_EQ(r.note, 64.0f) << name;
    }
}

// Whatever arrives, the outputs stay inside the ranges their ports declare:
// tones above every detector's range, a peak far above full scale, a
// temperament on a far tonic. A tone above the precise detector's range reads
// nothing there, not a subharmonic inside it.
TEST(PluginPorts, OutputsStayInsideTheirDeclaredRanges) {
    struct Row {
        double hz, amplitude;
        float tuning, tonic;
    };
    const Row rows[] = {{4400.0, 0.5, 0, 0}, {8000.0, 0.5, 0, 0}, {20000.0, 0.5, 0, 0},
                        {445.0, 1.0e6, 0, 0}, {27.6, 0.5, 0, 0},  {452.0, 0.5, 3, 6}};
    const char* outputs[] = {"frequency",         "note",          "cents", "in_tune", "level",
                             "precise_frequency", "precise_cents", "degree"};
    for (double rate : {48000.0, 96000.0, 192000.0})
        for (const Row& row : rows) {
            if (row.hz * 2.0 >= rate) continue;
            LilvRunner host(lumo::lv2::kMonoUri, rate, kMaxFrames, LUMO_LV2_BUNDLE, lumo::lv2::Worker::Inline);
            host.activate();
            host.control("tuning") = row.tuning;
            host.control("tonic") = row.tonic;
            uint64_t frame = 0;
            for (const Reading& r : runTone(host, rate, {row.hz, row.amplitude}, 1.0, false, frame)) {
                const float values[] = {r.frequency, r.note,         r.cents,  r.inTune,
                                        r.level,     r.preciseHz,    r.preciseCents, r.degree};
                for (size_t i = 0; i < std::size(outputs); ++i) {
                    const auto [low, high] = host.range(outputs[i]);
                    EXPECT_TRUE(values[i] >= low && values[i] <= high)
                        << outputs[i] << " " << values[i] << " for " << row.hz << " Hz at " << rate;
                }
                // Near the Nyquist rate a sampled tone is another: 20 kHz at
                // 48 kHz repeats every 12 samples, a true 4 kHz period.
                if (row.hz > 4400.0 && row.hz * 4.0 < rate) {
                    EXPECT_EQ(r.preciseHz, 0.0f) << row.hz << " Hz at " << rate;
                }
            }
        }
}

// Input ports hold what the host writes, in range or not: the plug-in reads
// them inside the ranges it declares (NaN as the default), as the unit does.
TEST(PluginPorts, InputsOutsideTheirRangesAreClamped) {
    constexpr double kRate = 48000.0;
    struct Row {
        const char* symbol;
        float given, used;
    };
    const Row rows[] = {{"reference", 100.0f, 349.0f},       {"reference", 1.0e6f, 499.9f},
                        {"reference", NAN, 440.0f},          {"reference", -INFINITY, 349.0f},
                        {"transpose", 40.0f, 11.0f},         {"transpose", -1.0e9f, -11.0f},
                        {"tonic", 1.0e9f, 11.0f},            {"tuning", -3.0f, 0.0f}};
    auto centsAndNote = [&](const char* symbol, float value) {
        LilvRunner host(lumo::lv2::kMonoUri, kRate, kMaxFrames, LUMO_LV2_BUNDLE, lumo::lv2::Worker::None);
        host.activate();
        host.control("tuning") = 8.0f;  // a temperament, so the tonic counts
        host.control(symbol) = value;
        uint64_t frame = 0;
        const Reading r = runTone(host, kRate, {445.0, 0.5}, 0.4, false, frame).back();
        return std::pair(r.cents, r.note);
    };
    for (const Row& row : rows)
        EXPECT_EQ(centsAndNote(row.symbol, row.given), centsAndNote(row.symbol, row.used))
            << row.symbol << " " << row.given;
}

// A control event whose atom claims a size near 4 GiB, where the event's
// padded length wraps in 32 bits (to 0 from 0xFFFFFFE9 to 0xFFFFFFF0): the
// run returns, and the request before it still counts.
TEST(PluginPorts, ControlEventsOfHugeClaimedSizesEndTheSequence) {
    constexpr double kRate = 48000.0;
    for (uint32_t claimed : {0xFFFFFFE8u, 0xFFFFFFE9u, 0xFFFFFFECu, 0xFFFFFFF0u, 0xFFFFFFF1u, 0xFFFFFFF8u,
                             0xFFFFFFFFu, 0x80000000u}) {
        LilvRunner host(lumo::lv2::kMonoUri, kRate, kMaxFrames, LUMO_LV2_BUNDLE);
        host.activate();
        const lumo::lv2::CaptureUrids urids(host.uridMap());
        const uint32_t control = host.port("control");
        const lumo::lv2::CaptureRequest on = lumo::lv2::captureRequest(urids, true);
        host.sendEvent(control, &on.atom);
        host.sendForgedEvent(control, on.atom.type, claimed);
        const uint32_t frames = TunerCaptureBlockLength(kRate) + 1;
        auto run = std::async(std::launch::async, [&] { host.run(frames); });
        if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            std::fprintf(stderr, "run() did not return after an event claiming %#x bytes\n", claimed);
            std::abort();
        }
        EXPECT_GT(host.forEachEvent(host.port("notify"), [](const LV2_Atom&) {}), 0u) << std::hex << claimed;
    }
}

// A rate with no whole frame in a capture block is refused, as the unit does.
TEST(PluginPorts, RefusesRatesTheUnitRefuses) {
    EXPECT_THROW(LilvRunner(lumo::lv2::kMonoUri, 10.0, 64, LUMO_LV2_BUNDLE), std::runtime_error);
    EXPECT_NO_THROW(LilvRunner(lumo::lv2::kMonoUri, 8000.0, 64, LUMO_LV2_BUNDLE));
}

}  // namespace
