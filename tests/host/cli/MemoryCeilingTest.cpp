// Memory stays flat in every output mode: a long recording of a held note,
// streamed through standard input, costs no more than a short one, and both
// stay under the ceiling. The program's own peak resident set is measured.
#include "NamedCase.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>

using namespace hosttest;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // shadow memory makes resident sizes meaningless
#else
constexpr bool kSanitized = false;
#endif

constexpr int kRate = 8000;  // memory grows per block, not per sample: a low rate is quick
constexpr long kCeilingKilobytes = 40 * 1024;
// A reading kept per block would add about 1 KB a block: 7,000 more blocks
// between the two lengths would show as 7 MB.
constexpr long kGrowthKilobytes = 3 * 1024;

std::string littleEndian(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// A 16-bit mono WAV of a 440 Hz sine, fed to the program in pieces.
void feedHeldNote(RunningTuner& tuner, double seconds) {
    const uint32_t frames = uint32_t(seconds * kRate);
    std::string header = "RIFF" + littleEndian(36 + frames * 2, 4) + "WAVEfmt " + littleEndian(16, 4) +
                         littleEndian(1, 2) + littleEndian(1, 2) + littleEndian(kRate, 4) +
                         littleEndian(kRate * 2, 4) + littleEndian(2, 2) + littleEndian(16, 2) + "data" +
                         littleEndian(frames * 2, 4);
    ASSERT_TRUE(tuner.feed(header));
    std::string piece;
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t v = int16_t(std::lround(16000 * std::sin(2 * M_PI * 440.0 * double(i) / kRate)));
        piece += littleEndian(uint16_t(v), 2);
        if (piece.size() >= 65536 || i + 1 == frames) {
            ASSERT_TRUE(tuner.feed(piece));
            piece.clear();
        }
    }
}

struct Mode : lumo::test::NamedCase {
    // "{dir}" is the test's folder, "{seconds}" the length of the recording
    // (an interval that gives both lengths sheets of the same size).
    std::vector<std::string> args;
};

std::string substituted(std::string text, const std::string& key, const std::string& value) {
    const size_t at = text.find(key);
    return at == std::string::npos ? text : text.substr(0, at) + value + text.substr(at + key.size());
}

long peakKilobytes(const Mode& mode, double seconds) {
    TempFolder folder;
    std::vector<std::string> args = {"analyze"};
    for (const std::string& a : mode.args)
        args.push_back(substituted(substituted(a, "{dir}", folder.path()), "{seconds}", std::to_string(int(seconds))));
    args.push_back("-");
    RunningTuner tuner(args);
    feedHeldNote(tuner, seconds);
    RunResult r = tuner.finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.peakKilobytes;
}

class MemoryCeiling : public ::testing::TestWithParam<Mode> {};

TEST_P(MemoryCeiling, ALongHeldNoteCostsNoMoreThanAShortOne) {
    if (kSanitized) GTEST_SKIP() << "resident sizes mean nothing under a sanitizer";
    const long shortRun = peakKilobytes(GetParam(), 30);
    const long longRun = peakKilobytes(GetParam(), 600);
    EXPECT_LT(longRun, kCeilingKilobytes);
    EXPECT_LT(longRun - shortRun, kGrowthKilobytes) << shortRun << " KB for 30 s, " << longRun << " KB for 600 s";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MemoryCeiling,
    ::testing::Values(Mode{"Timeline", {}}, Mode{"Json", {"--json"}},
                      Mode{"Output", {"--output", "{dir}/out.flac"}},
                      Mode{"PicturesAndSheet",
                           {"--png", "{dir}/pictures", "--every", "{seconds}", "--sheet", "{dir}/sheet.png"}}),
    lumo::test::CaseName());

}  // namespace
