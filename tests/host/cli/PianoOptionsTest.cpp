// The piano technician's options in analyze: a locked note read whatever the
// nearest note, a chosen partial, the string's f0 and B, and stretched
// targets; on synthetic struck strings at several rates.
#include "MiniJson.h"
#include "Subprocess.h"
#include "SyntheticString.h"
#include "TestFiles.h"

#include "core/StretchCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace hosttest;

namespace {

// Runs analyze on synthetic strings and sines with the piano options and checks the fields they
// add to the block lines, together with what the panel shows. Audio made in memory goes through
// analyze, which writes it to a file, runs the tuner and collects the blocks; settled then drops
// the early ones. The expected values come from the string's own parameters or from the core
// library's stretch curve. The last test checks that wrong options are refused before any JSON is
// printed.
double cents(double hz, double truth) { return 1200.0 * std::log2(hz / truth); }

// The blocks are parsed from the result's standard output; both are kept so that a test can check
// the exit code and message before it looks at the readings.
struct Analysis {
    RunResult result;
    std::vector<JsonValue> blocks;
};

Analysis analyze(const std::vector<float>& audio, double rate, const std::vector<std::string>& options) {
    TempFolder folder;
    const std::string wav = folder.file("string.wav");
    writeMono(wav, rate, audio);
    std::vector<std::string> args = {"analyze", "--json"};
    args.insert(args.end(), options.begin(), options.end());
    for (std::string& a : args)
        if (a == "FOLDER") a = folder.path();
    args.push_back(wav);
    Analysis run{runTuner(args), {}};
    for (JsonValue& line : parseJsonLines(run.result.out))
        if (line["type"].text == "block") run.blocks.push_back(std::move(line));
    return run;
}

// The blocks whose last second holds the string alone, well after its onset.
std::vector<const JsonValue*> settled(const Analysis& run, double from = 1.2) {
    // The pointers lead into run.blocks, so the Analysis must outlive them and must not be changed
    // while they are in use.
    std::vector<const JsonValue*> out;
    for (const JsonValue& b : run.blocks)
        if (b["t"].number >= from) out.push_back(&b);
    return out;
}

lumo::testing::SyntheticString a2String() {
    lumo::testing::SyntheticString s;
    s.fundamentalHz = 110.0 * std::exp2(3.3 / 1200.0);  // 3.3 cents sharp
    // The inharmonicity puts the partials above whole multiples of the fundamental, so partial 4
    // tests something that four times f0 would not satisfy.
    s.inharmonicity = 4e-4;
    return s;
}

TEST(PianoAnalyze, LockedA2ReadsF0BAndTheChosenPartialAtEveryRate) {
    const lumo::testing::SyntheticString s = a2String();
    // The string is rendered afresh at each rate, and the tolerances stay the same from 8000 to
    // 192000 Hz.
    for (double rate : {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        const std::vector<float> audio = lumo::testing::renderString(s, rate, 2.0);
        for (int partial : {1, 4}) {
            const Analysis run = analyze(audio, rate, {"--lock", "A2", "--partial", std::to_string(partial)});
            ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
            const auto blocks = settled(run);
            ASSERT_GT(blocks.size(), 5u) << rate;
            const double truth = lumo::testing::syntheticPartialHz(s, partial);
            for (const JsonValue* b : blocks) {
                const JsonValue& l = *b;
                EXPECT_EQ(l["lock"].text, "A2");
                EXPECT_EQ(l["partial"].number, partial);
                EXPECT_NEAR(cents(l["fundamental_hz"].number, s.fundamentalHz), 0.0, 0.2) << rate;
                EXPECT_NEAR(l["inharmonicity"].number / s.inharmonicity, 1.0, 0.05) << rate;
                EXPECT_NEAR(cents(l["partial_hz"].number, truth), 0.0, 0.3) << rate << " partial " << partial;
                // The deviation is taken from the partial's number times 110 Hz, the
                // equal-tempered A2, so for partial 4 it is measured from 440 Hz and contains both
                // the string's 3.3 cents and its inharmonicity.
                EXPECT_NEAR(l["partial_cents"].number, cents(truth, partial * 110.0), 0.3);
                // The panel shows the partial against its target.
                EXPECT_EQ(l["note"].text + l["octave"].text, "A2");
                EXPECT_EQ(l["ideal"].text, partial == 1 ? "110.0Hz" : "440.0Hz");
            }
        }
    }
}

TEST(PianoAnalyze, TheLockedNoteIsReadWhateverTheNearestAndNotBeyond600Cents) {
    const double rate = 48000;
    const std::vector<float> audio = lumo::testing::renderString(a2String(), rate, 2.0);
    // The string is A2 plus 3.3 cents. Locked to A#2 it is 3.3 - 100 = -96.7 cents off, and locked
    // to D#3, six semitones up, -596.7, just inside the limit of 600. Locked to A3 it would be
    // almost 1200 away.
    struct Case {
        const char* lock;
        std::vector<std::string> more;
        const char* note;  // as the panel shows it, sign and all; "" for nothing read
        double cents;      // the deviation; the panel shows its whole cents
    } cases[] = {
        {"A#2", {}, "B\u266d2", 3.3 - 100.0},
        {"D#3", {}, "E\u266d3", 3.3 - 600.0},
        {"B2", {"--transpose", "-2"}, "B2", 3.3},  // a B-flat instrument's written B sounds A
        {"A3", {}, "", 0.0},  // an octave away: no reading; the panel keeps its first texts
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = {"--lock", c.lock};
        options.insert(options.end(), c.more.begin(), c.more.end());
        const Analysis run = analyze(audio, rate, options);
        ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
        for (const JsonValue* b : settled(run)) {
            // When nothing is read the panel still shows A4. Otherwise it names the locked note,
            // with sharps written as flats: A#2 appears as B-flat 2.
            EXPECT_EQ((*b)["note"].text + (*b)["accidental"].text + (*b)["octave"].text, *c.note ? c.note : "A4")
                << c.lock;
            // Both sides are booleans: the fundamental must be null exactly when the row expects
            // no reading.
            EXPECT_EQ((*b)["fundamental_hz"].kind == JsonValue::Kind::Null, !*c.note) << c.lock;
            if (*c.note) {
                // The conversion to int drops the fraction towards zero, so -96.7 becomes "-96",
                // and 3.3 becomes "+3" with the sign put in front by hand.
                EXPECT_EQ((*b)["cents"].text, (c.cents >= 0 ? "+" : "") + std::to_string(int(c.cents)))
                    << c.lock;
            }
        }
    }
}

TEST(PianoAnalyze, StretchMakesEveryTargetTheCurves) {
    // A sine exactly on A6's stretched target reads in tune with the curve,
    // and sharp by the curve's cents without it.
    TempFolder folder;
    const std::string piano = folder.file("piano.txt");
    writeText(piano, "# measured\nA2 110.2 4e-4 1,2,3\nA4 440.1 6e-4 1,2\n");
    std::string error;
    const auto curve = lumo::core::stretchCurve(lumo::core::parsePianoFile(readBytes(piano), error));
    // Keys count from 1 and the curve from 0, hence the - 1. Note 81 is A6, whose equal-tempered
    // pitch is 1760 Hz.
    const double stretch = curve[lumo::core::pianoKey(81) - 1].cents;  // A6
    // The stretch must be clearly above zero, or the runs with and without the curve would read
    // alike and prove nothing.
    ASSERT_GT(stretch, 3.0);
    const double rate = 44100, hz = 1760.0 * std::exp2(stretch / 1200.0);
    std::vector<float> audio(size_t(rate * 1.5));
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = float(0.5 * std::sin(2 * M_PI * hz * double(i) / rate));
    const Analysis stretched = analyze(audio, rate, {"--stretch", piano});
    const Analysis plain = analyze(audio, rate, {});
    ASSERT_EQ(stretched.result.exitCode, 0) << stretched.result.err;
    // The sine has no onset to wait for, so blocks from 0.5 s on will do. The vector of pointers
    // ends with this statement, but the block it points to lives on in stretched.
    const JsonValue& s = *settled(stretched, 0.5).back();
    const JsonValue& p = *settled(plain, 0.5).back();
    EXPECT_EQ(s["cents"].text, "\u00b10");
    EXPECT_EQ(p["cents"].text, "+" + std::to_string(int(std::lround(stretch))));
    char ideal[32];
    // The ideal shown must be the stretched target itself, to one decimal, not the plain 1760.0Hz.
    std::snprintf(ideal, sizeof ideal, "%.1fHz", float(1760.0 * std::exp2(stretch / 1200.0)));
    EXPECT_EQ(s["ideal"].text, ideal);
    // Unlocked lines carry no piano fields.
    EXPECT_EQ(s.find("lock"), nullptr);
}

TEST(PianoAnalyze, BadPianoOptionsAreRefusedInOneLine) {
    TempFolder folder;
    writeText(folder.file("bad.txt"), "A0 27.5 1e-4\nA1 55 lots\n");
    struct Case {
        std::vector<std::string> options;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--lock", "H2"}, 2, "--lock H2: not a note from A0 to C8"},
        {{"--lock", "C9"}, 2, "--lock C9: not a note"},
        {{"--lock", "A2", "--partial", "0"}, 2, "--partial 0: a partial number from 1 to 16"},
        {{"--lock", "A2", "--partial", "17"}, 2, "--partial 17: a partial number from 1 to 16"},
        {{"--partial", "2"}, 2, "--partial needs --lock NOTE"},
        {{"--stretch", "FOLDER/none.txt"}, 1, "none.txt: cannot read the file"},
        {{"--stretch", "FOLDER/bad.txt"}, 1, "bad.txt: line 2: \"lots\" is not an inharmonicity"},
    };
    // A tenth of a second of silence is enough, as these runs are to stop at their options.
    const std::vector<float> audio(4800, 0.0f);
    for (const Case& c : cases) {
        std::vector<std::string> options = c.options;
        for (std::string& o : options)
            if (o.rfind("FOLDER", 0) == 0) o = folder.path() + o.substr(6);
        const Analysis run = analyze(audio, 48000, options);
        EXPECT_EQ(run.result.exitCode, c.exitCode) << c.message;
        EXPECT_NE(run.result.err.find(c.message), std::string::npos) << run.result.err;
        // One newline in all means a single line of error, with no usage text after it.
        EXPECT_EQ(std::count(run.result.err.begin(), run.result.err.end(), '\n'), 1) << run.result.err;
        EXPECT_EQ(run.result.out, "");
    }
}

}  // namespace
