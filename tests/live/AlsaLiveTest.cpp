// lumo-tuner live on ALSA, from a device that an ALSA configuration of the
// test's own defines: the file plugin reading a WAV file (its `infile`) in
// front of the null device, so no sound card is needed.
#include "AlsaDevice.h"
#include "Child.h"
#include "LiveOutput.h"
#include "MiniJson.h"
#include "NamedCase.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace livetest;
using hosttest::JsonValue;

namespace {

struct Case : lumo::test::NamedCase {
    int channels;
    bool namesAudio;  // --audio alsa, or the choice when no JACK server answers
};

class AlsaLive : public ::testing::TestWithParam<Case> {};

TEST_P(AlsaLive, FileBackedDeviceReadsA445AsA4Plus19WithinThreeBlocks) {
    const Case& c = GetParam();
    hosttest::TempFolder folder;
    const std::string wav = folder.file("tone.wav");
    writeFloatWav(wav, 445, 48000, c.channels, 3);
    std::vector<std::string> args{LUMO_TUNER_PATH, "live", "--device", "tonefile", "--channels",
                                  std::to_string(c.channels), "--no-window", "--json", "--seconds", "1.2"};
    if (c.namesAudio) args.insert(args.begin() + 2, {"--audio", "alsa"});
    Child live(args, {writeAlsaConfig(folder, wav), "JACK_DEFAULT_SERVER=" + uniqueName("lumo-absent")});
    ASSERT_EQ(live.wait(30), 0) << live.err();
    const auto lines = hosttest::parseJsonLines(live.out());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["audio"].text, "alsa");
    EXPECT_EQ(lines.front()["channels"].number, c.channels);
    // A device that takes any rate is opened at the usual rate of desktop audio.
    EXPECT_EQ(lines.front()["sample_rate"].number, 48000);
    std::vector<JsonValue> blocks;
    for (const JsonValue& l : lines)
        if (l["type"].text == "block") blocks.push_back(l);
    // Taken at the device's rate, not as fast as the file reads: about 14 blocks a second.
    ASSERT_GE(blocks.size(), 10u);
    EXPECT_LE(blocks.size(), 20u);
    EXPECT_EQ(blocks.back()["blocks"].number, double(blocks.size()));
    size_t first = blocks.size(), agreeing = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const bool a4 = showsA4Plus19(blocks[i]);
        if (a4 && first == blocks.size()) first = i;
        agreeing += a4 && first < blocks.size();
    }
    EXPECT_LT(first, 3u);
    // As in file analysis: most blocks read true.
    EXPECT_GE(agreeing * 4, (blocks.size() - first) * 3);
}

INSTANTIATE_TEST_SUITE_P(Channels, AlsaLive, ::testing::Values(Case{"mono", 1, true}, Case{"stereo", 2, true},
                                                             Case{"chosen_without_jack", 1, false}),
                         lumo::test::CaseName());

TEST(AlsaLiveErrors, AMissingDeviceIsOneLineAndExitCode1) {
    hosttest::TempFolder folder;
    Child live({LUMO_TUNER_PATH, "live", "--audio", "alsa", "--device", "nosuch", "--no-window", "--seconds", "1"},
               {writeAlsaConfig(folder, folder.file("none.wav"))});
    ASSERT_EQ(live.wait(20), 1);
    EXPECT_EQ(live.err(), "lumo-tuner: ALSA device \"nosuch\": cannot open it for capture (No such file or directory)\n");
}

}  // namespace

// live --detector precise: the panel accepts the precise detector's reading,
// which every block line carries.
TEST(AlsaLiveDetector, PreciseIsAcceptedAndReported) {
    hosttest::TempFolder folder;
    const std::string wav = folder.file("tone.wav");
    writeFloatWav(wav, 445, 48000, 1, 3);
    Child live({LUMO_TUNER_PATH, "live", "--audio", "alsa", "--device", "tonefile", "--no-window", "--json",
                "--seconds", "1.2", "--detector", "precise"},
               {writeAlsaConfig(folder, wav), "JACK_DEFAULT_SERVER=" + uniqueName("lumo-absent")});
    ASSERT_EQ(live.wait(30), 0) << live.err();
    size_t settled = 0;
    for (const JsonValue& l : hosttest::parseJsonLines(live.out())) {
        if (l["type"].text != "block" || l["precise_hz"].number == 0) continue;
        EXPECT_EQ(l["detected"].text, l["precise_hz"].text);
        if (++settled > 4) {
            EXPECT_NEAR(1200 * std::log2(l["precise_hz"].number / 445.0), 0.0, 0.1);
        }
    }
    EXPECT_GE(settled, 8u);
}
