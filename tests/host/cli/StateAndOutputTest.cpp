// Saved state round trips through a file; --output gives back what went in.
#include "MiniJson.h"
#include "NamedCase.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <ostream>

using namespace hosttest;

namespace {

// Two separate runs share nothing but the state file and the tone, so the settings seen in the
// second run's first JSON line can only have come from the file.
TEST(State, SavedSettingsComeBackWhenRestored) {
    TempFolder folder;
    std::string wav = folder.file("a445.wav"), state = folder.file("tuner.plist");
    writeSine(wav, 445.0, 44100, 1, 0.3);
    RunResult save = runTuner({"analyze", "--reference", "432", "--transpose", "3", "--tuning", "pythagorean",
                               "--save-state", state, wav});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    ASSERT_TRUE(exists(state));

    RunResult restore = runTuner({"analyze", "--json", "--state", state, wav});
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    const JsonValue panel = parseJsonLines(restore.out).front();
    EXPECT_EQ(panel["reference"].text, "432.0");
    EXPECT_EQ(panel["transpose"].text, "C = D#/Eb (+3)");
    // The restored tuning is checked through the tonic being enabled, and the reference a second
    // time through the frequency in the menu's A entry.
    EXPECT_TRUE(panel["tonic_enabled"].boolean);
    EXPECT_EQ(panel["tonic_menu"].items[9].text, "A (432.0Hz)");

    // Options given with --state win over the saved values.
    RunResult both = runTuner({"analyze", "--json", "--state", state, "--transpose", "0", wav});
    // Zero is a value given on the command line, not a missing option: it must replace the saved
    // +3, and the panel then shows no transposition text.
    ASSERT_EQ(both.exitCode, 0) << both.err;
    EXPECT_EQ(parseJsonLines(both.out).front()["transpose"].text, "");
}

struct OutputCase : lumo::test::NamedCase {
    int channels;
    double rate;
    int format;
    const char* outName;
};

// Float samples throughout, so that the output can be compared bit for bit. The last name has no
// extension to go by, and the output must still take the input's format.
const OutputCase kOutputs[] = {
    {"MonoFloatWav", 1, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.wav"},
    {"StereoFloatWav48k", 2, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.wav"},
    {"FiveChannelFloatAiff", 5, 22050, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "out.aiff"},
    {"FloatWavWithoutExtension", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out"},
};

class Output : public ::testing::TestWithParam<OutputCase> {};

// The input is named in.wav whatever its format, so the format is read back from both files
// instead of being taken from their names. At 44100 Hz the tone is about 44 slices of 700 frames
// and a rest of some 70.
TEST_P(Output, EqualsTheInputSampleForSample) {
    const OutputCase& c = GetParam();
    TempFolder folder;
    std::string in = folder.file("in.wav"), out = folder.file(c.outName);
    writeSine(in, 331.0, c.rate, c.channels, 0.7, c.format);
    // A slice that does not divide the file, so the last one is short.
    RunResult r = runTuner({"analyze", "--block", "700", "--output", out, in});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int inFormat = 0, outFormat = 0, outRate = 0;
    auto expected = readPlanes(in, &inFormat);
    auto got = readPlanes(out, &outFormat, &outRate);
    EXPECT_EQ(outFormat, inFormat);
    EXPECT_EQ(outRate, int(c.rate));
    ASSERT_EQ(got.size(), expected.size());
    for (size_t ch = 0; ch < got.size(); ++ch) {
        ASSERT_EQ(got[ch].size(), expected[ch].size());
        // Compares bits, not values: 0.0 against -0.0 would fail here though == calls them equal.
        // The sizes are asserted first because memcmp reads as many samples from expected as got
        // holds.
        EXPECT_EQ(std::memcmp(got[ch].data(), expected[ch].data(), got[ch].size() * sizeof(float)), 0)
            << "channel " << ch;
    }
    EXPECT_EQ(folder.list().size(), 2u);  // no temporary file left beside it
}

INSTANTIATE_TEST_SUITE_P(Formats, Output, ::testing::ValuesIn(kOutputs), lumo::test::CaseName());

// The container comes from the output's name and the sample format from the input. The input is
// 16-bit PCM, which FLAC can hold, unlike float.
TEST(Output, FollowsTheExtensionOfItsName) {
    TempFolder folder;
    std::string in = folder.file("in.wav"), out = folder.file("out.flac");
    writeSine(in, 220.0, 44100, 1, 0.3, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    RunResult r = runTuner({"analyze", "--output", out, in});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int format = 0;
    auto expected = readPlanes(in);
    auto got = readPlanes(out, &format);
    EXPECT_EQ(format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
    EXPECT_EQ(format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], expected[0]);  // 16 bits in, 16 bits out: lossless
}

}  // namespace
