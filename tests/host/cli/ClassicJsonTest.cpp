// Without --detector precise, the panel's JSON is what it was before the
// precise detector existed: the golden files were written by that build, on
// the same generated input, and every line must match them byte for byte once
// the precise_* fields are taken out. Rewrite them (only when the classic
// path is meant to change) with LUMO_WRITE_GOLDEN=1.
#include "NamedCase.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

using namespace hosttest;

namespace {

// Swells, glides across four octaves, vibrates and decays, so that every
// field of the panel moves: notes, cents, lights, needle, level.
void writeInput(const std::string& path, double rate) {
    writeTone(
        path, rate, 3.0,
        [](double t) { return 55.0 * std::pow(2.0, 4.0 * t / 3.0) * (1.0 + 0.004 * std::sin(2 * M_PI * 5.0 * t)); },
        [](double t) { return t < 0.3 ? t * 2.0 : 0.6 * std::exp(-(t - 0.3)); });
}

// Drops `,"precise_…":value` members: a number, or a string without quotes inside.
std::string withoutPreciseFields(const std::string& json) {
    std::string out;
    const std::string key = ",\"precise_";
    for (size_t at = 0;;) {
        const size_t found = json.find(key, at);
        if (found == std::string::npos) return out + json.substr(at);
        out += json.substr(at, found - at);
        size_t end = json.find(':', found) + 1;
        if (json[end] == '"') end = json.find('"', end + 1) + 1;
        else end = json.find_first_of(",}", end);
        at = end;
    }
}

struct GoldenCase : lumo::test::NamedCase {
    double rate;
    std::vector<std::string> options;
};

class ClassicJson : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ClassicJson, PanelFieldsAreByteIdenticalToTheBuildBeforeThePreciseDetector) {
    const GoldenCase& c = GetParam();
    TempFolder folder;
    const std::string wav = folder.file("input.wav");
    writeInput(wav, c.rate);
    std::vector<std::string> args = {"analyze", "--json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(wav);
    RunResult r = runTuner(args, folder.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The input's path is the run's own; the golden file names it "input.wav".
    std::string out = r.out;
    for (size_t at; (at = out.find(wav)) != std::string::npos;) out.replace(at, wav.size(), "input.wav");
    const std::string golden = std::string(LUMO_GOLDEN_DIR) + "/" + c.name + ".jsonl";
    if (std::getenv("LUMO_WRITE_GOLDEN")) {
        writeText(golden, out);
        GTEST_SKIP() << "wrote " << golden;
    }
    const std::string expected = readBytes(golden);
    ASSERT_FALSE(expected.empty()) << "no golden file " << golden;
    std::istringstream got(withoutPreciseFields(out)), want(expected);
    std::string a, b;
    size_t line = 0;
    while (std::getline(want, b)) {
        ++line;
        ASSERT_TRUE(std::getline(got, a)) << "output ends before line " << line;
        ASSERT_EQ(a, b) << "line " << line;
    }
    EXPECT_FALSE(std::getline(got, a)) << "output goes on past line " << line;
}

INSTANTIATE_TEST_SUITE_P(Inputs, ClassicJson,
                         ::testing::Values(GoldenCase{"glide-44100", 44100, {}},
                                           GoldenCase{"glide-96000-settings", 96000,
                                                      {"--reference", "442", "--tuning", "2", "--tonic", "3",
                                                       "--transpose", "-2"}}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

}  // namespace
