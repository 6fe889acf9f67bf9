// lumo-tuner at every common and some odd sample rates, end to end through
// the built bundles: one block line per whole capture block in the file, each
// timed at its last frame, and the timeline and pictures on the same times.
#include "MiniJson.h"
#include "NamedCase.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>

using namespace hosttest;

namespace {

struct RateCase {
    double rate;
    unsigned blockFrames;  // the unit's blocks at this rate: rate × 4/55, truncated
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.rate << " Hz"; }

const RateCase kRates[] = {
    {8000, 581},    {11025, 801},   {22050, 1603},   {32000, 2327},   {37800, 2749}, {44100, 3207},
    {48000, 3490},  {64000, 4654},  {88200, 6414},   {96000, 6981},   {176400, 12829}, {192000, 13963},
};

constexpr double kSeconds = 2.0;

class SampleRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(SampleRates, BlockLinesCountAndTimeEveryWholeBlock) {
    const RateCase c = GetParam();
    TempFolder folder;
    std::string wav = folder.file("tone.wav");
    writeSine(wav, 440.0, c.rate, 2, kSeconds);
    std::string pictures = folder.file("pictures");
    RunResult r = runTuner({"analyze", "--json", "--png", pictures, "--every", "0.5", wav});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const long long wholeBlocks = (long long)(kSeconds * c.rate) / c.blockFrames;
    std::set<std::string> blockPictures;
    long long k = 0, summaryBlocks = -1;
    for (const JsonValue& line : parseJsonLines(r.out)) {
        if (line["type"].text == "summary") summaryBlocks = (long long)line["blocks"].number;
        if (line["type"].text != "block") continue;
        ++k;
        const double t = double(k * c.blockFrames) / c.rate;
        EXPECT_NEAR(line["t"].number, t, t * 1e-8) << "block " << k;
        EXPECT_EQ((long long)line["blocks"].number, k);
        char name[40];
        std::snprintf(name, sizeof name, "panel-%08.3fs.png", t);
        blockPictures.insert(name);
    }
    EXPECT_EQ(k, wholeBlocks);
    EXPECT_EQ(summaryBlocks, wholeBlocks);

    // Every picture is named by a block's time, or by the end of the audio.
    char last[40];
    std::snprintf(last, sizeof last, "panel-%08.3fs.png", kSeconds);
    std::vector<std::string> names = listFolder(pictures);
    EXPECT_GE(names.size(), 4u);
    for (const std::string& n : names) EXPECT_TRUE(blockPictures.count(n) || n == last) << n;
}

TEST_P(SampleRates, TimelineEndsWithTheLastWholeBlock) {
    const RateCase c = GetParam();
    TempFolder folder;
    std::string wav = folder.file("tone.wav");
    writeSine(wav, 440.0, c.rate, 1, kSeconds);
    RunResult r = runTuner({"analyze", wav});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const long long wholeBlocks = (long long)(kSeconds * c.rate) / c.blockFrames;
    char end[16];
    std::snprintf(end, sizeof end, "%7.2f A4", double(wholeBlocks * c.blockFrames) / c.rate);
    EXPECT_NE(r.out.find(end), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::to_string(wholeBlocks) + " blocks"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Rates, SampleRates, ::testing::ValuesIn(kRates),
                         [](const auto& info) { return "Hz" + std::to_string(int(info.param.rate)); });

struct LowNote : lumo::test::NamedCase {
    double hz, rate;
    const char* octave;
};

class LowNotes : public ::testing::TestWithParam<LowNote> {};

// The lowest notes need blocks of the stream's own rate: blocks cut for
// 44100 Hz hold barely one period of A0 at 96000 Hz.
TEST_P(LowNotes, AreDetectedInSteadyBlocks) {
    const LowNote c = GetParam();
    TempFolder folder;
    std::string wav = folder.file("low.wav");
    writeSine(wav, c.hz, c.rate, 1, 1.5);
    RunResult r = runTuner({"analyze", "--json", wav});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int blocks = 0, detected = 0;
    for (const JsonValue& line : parseJsonLines(r.out)) {
        if (line["type"].text != "block") continue;
        ++blocks;
        if (std::fabs(line["detected"].number - c.hz) < c.hz * 0.01 && line["octave"].text == c.octave) ++detected;
    }
    ASSERT_GT(blocks, 10);
    EXPECT_GE(detected * 4, blocks * 3) << r.out.substr(0, 1500);
}

const LowNote kLowNotes[] = {
    {"A0_96000", 27.5, 96000, "0"},
    {"A0_192000", 27.5, 192000, "0"},
    {"E1_192000", 41.2034, 192000, "1"},
};
INSTANTIATE_TEST_SUITE_P(Rates, LowNotes, ::testing::ValuesIn(kLowNotes), lumo::test::CaseName());

}  // namespace
