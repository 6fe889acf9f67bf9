// The precise detector as analyze shows it: precise_* fields on every block
// line whatever the detector, and --detector precise making the panel accept
// the precise frequency, so that its texts follow it.
#include "MiniJson.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace hosttest;

namespace {

std::vector<JsonValue> blockLines(const std::vector<std::string>& options, double hz, double rate) {
    TempFolder folder;
    const std::string wav = folder.file("tone.wav");
    writeSine(wav, hz, rate, 1, 1.2);
    std::vector<std::string> args = {"analyze", "--json"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(wav);
    RunResult r = runTuner(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<JsonValue> out;
    for (JsonValue& line : parseJsonLines(r.out))
        if (line["type"].text == "block") out.push_back(std::move(line));
    return out;
}

// Blocks whose detector history holds only the tone.
constexpr size_t kSettled = 5;

struct Case {
    double rate;
    double hz;
    std::vector<std::string> options;
    const char* note;   // as the panel names it
    double cents;       // from that note under the options' tuning
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.hz << " Hz at " << c.rate << " Hz";
    for (const std::string& option : c.options) *os << ' ' << option;
}

class PreciseFields : public ::testing::TestWithParam<Case> {};

TEST_P(PreciseFields, EveryBlockLineCarriesThePreciseReading) {
    const Case& c = GetParam();
    const auto lines = blockLines(c.options, c.hz, c.rate);
    ASSERT_GT(lines.size(), kSettled);
    for (size_t i = 0; i < lines.size(); ++i) {
        const JsonValue& l = lines[i];
        ASSERT_EQ(l["precise_hz"].kind, JsonValue::Kind::Number);
        ASSERT_EQ(l["precise_cents"].kind, JsonValue::Kind::Number);
        ASSERT_EQ(l["precise_note"].kind, JsonValue::Kind::String);
        if (i < kSettled) continue;
        EXPECT_NEAR(1200.0 * std::log2(l["precise_hz"].number / c.hz), 0.0, 0.1) << l["precise_hz"].text;
        EXPECT_EQ(l["precise_note"].text, c.note);
        char cents[16];
        std::snprintf(cents, sizeof cents, "%.1f", c.cents);
        EXPECT_EQ(l["precise_cents"].text, cents);
        // 9 significant digits, as "detected" and "frequency" have.
        std::string digits;
        for (char ch : l["precise_hz"].text)
            if (ch >= '0' && ch <= '9') digits += ch;
        EXPECT_EQ(digits.size(), 9u) << l["precise_hz"].text;
    }
}

// 445 Hz is 19.56 cents above A4 = 440; under a reference of 445 it is A4
// itself; with a transposition of +2 the panel writes it G4. Each at a rate
// of its own.
INSTANTIATE_TEST_SUITE_P(
    Tones, PreciseFields,
    ::testing::Values(Case{44100, 445.0, {}, "A4", 1200.0 * std::log2(445.0 / 440.0)},
                      Case{48000, 445.0, {"--reference", "445"}, "A4", 0.0},
                      Case{96000, 445.0, {"--transpose", "2"}, "G4", 1200.0 * std::log2(445.0 / 440.0)},
                      Case{192000, 110.0, {}, "A2", 0.0},
                      Case{22050, 1318.5102276514797 * std::pow(2.0, -7.3 / 1200.0), {}, "E6", -7.3}));

TEST(PreciseDetector, ChosenThePanelAcceptsItsFrequencyAndShowsIt) {
    // 27.6 Hz: the peak scan finds little in blocks of barely two periods.
    for (double hz : {27.6, 445.0, 3000.0}) {
        const auto classic = blockLines({}, hz, 44100);
        const auto precise = blockLines({"--detector", "precise"}, hz, 44100);
        ASSERT_EQ(classic.size(), precise.size());
        for (size_t i = kSettled; i < precise.size(); ++i) {
            const JsonValue& l = precise[i];
            EXPECT_EQ(l["detected"].text, l["precise_hz"].text) << hz << " Hz, block " << i;
            EXPECT_EQ(l["frequency"].text, l["precise_hz"].text);
            char actual[32];
            std::snprintf(actual, sizeof actual, "%.1fHz", float(l["precise_hz"].number));
            EXPECT_EQ(l["actual"].text, actual);
            // The precise reading itself does not depend on the choice.
            EXPECT_EQ(l["precise_hz"].text, classic[i]["precise_hz"].text);
        }
    }
}

TEST(PreciseDetector, AnUnknownDetectorIsABadUsage) {
    TempFolder folder;
    const std::string wav = folder.file("tone.wav");
    writeSine(wav, 440.0, 44100, 1, 0.2);
    RunResult r = runTuner({"analyze", "--detector", "yin", wav});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "lumo-tuner: --detector yin: classic or precise\n");
    EXPECT_TRUE(r.out.empty());
}

}  // namespace
