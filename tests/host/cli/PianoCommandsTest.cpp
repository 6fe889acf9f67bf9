// `piano measure` on recordings of synthetic struck strings at several rates,
// and `piano curve`'s table and plot of the file it writes.
#include "Subprocess.h"
#include "SyntheticString.h"
#include "TestFiles.h"

#include "core/NoteLock.h"
#include "core/StretchCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace hosttest;

namespace {

using lumo::testing::renderStruckNotes;
using lumo::testing::StruckNote;

// Checks the two piano commands by running them and reading their output back with the core
// library's own parser and curve. Synthetic struck strings of known pitch and inharmonicity go
// into measure, whose piano file must give those values back, merge with an existing file and obey
// a forced note. The table printed by curve is compared line by line with the curve computed here
// from the same file. Bad input must end in one line of error and leave the piano file alone.
std::vector<lumo::core::PianoNote> pianoFile(const std::string& text) {
    std::string error;
    std::vector<lumo::core::PianoNote> notes = lumo::core::parsePianoFile(text, error);
    EXPECT_EQ(error, "") << text;
    return notes;
}

TEST(PianoMeasure, WritesEachStruckNotesF0AndBAtEveryRate) {
    // Notes count semitones from C0, so these are A0, A2, C5 and C7, each with its inharmonicity
    // and its cents away from equal temperament. They stand in rising order, as the results are
    // compared index by index.
    const std::vector<StruckNote> notes = {{9, 5e-4, 4.0}, {33, 1.5e-4, -6.0}, {60, 8e-4, 12.0}, {84, 3e-3, -2.0}};
    for (double rate : {22050.0, 48000.0, 96000.0}) {
        TempFolder folder;
        writeMono(folder.file("notes.wav"), rate, renderStruckNotes(notes, rate));
        const RunResult r = runTuner({"piano", "measure", folder.file("notes.wav")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto measured = pianoFile(r.out);
        ASSERT_EQ(measured.size(), notes.size()) << r.out;
        for (size_t i = 0; i < notes.size(); ++i) {
            const double f0 = lumo::testing::struckNoteHz(notes[i]);
            EXPECT_EQ(measured[i].note, notes[i].note);
            // The pitch must agree within 0.2 cents, far less than the offsets of 2 to 12 cents
            // given to the strings, so a result that merely named the nearest note would fail.
            EXPECT_NEAR(1200.0 * std::log2(measured[i].fundamentalHz / f0), 0.0, 0.2) << rate << " " << i;
            EXPECT_NEAR(measured[i].inharmonicity / notes[i].inharmonicity, 1.0, 0.05) << rate << " " << i;
            EXPECT_GE(measured[i].partials.size(), 3u);
            // Each note is reported as it is measured.
            EXPECT_NE(r.err.find(lumo::core::noteName(notes[i].note) + " "), std::string::npos) << r.err;
        }
    }
}

TEST(PianoMeasure, AddsToAPianoFileAndTakesTheNoteItIsTold) {
    const double rate = 44100;
    TempFolder folder;
    const std::string piano = folder.file("piano.txt");
    // C8 stands first here although A2 is lower; after the run A2 is expected at index 0. The old
    // A2 values differ from the new string's, so a kept reading can be told from a replaced one.
    writeText(piano, "C8 4190.0 1.0e-02 1,2\nA2 110.5 2.0e-04 1,2,3\n");
    writeMono(folder.file("a2.wav"), rate, renderStruckNotes({{33, 3e-4, 0.0}}, rate));
    RunResult r = runTuner({"piano", "measure", "--output", piano, folder.file("a2.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With --output the result goes to the file and standard output stays empty.
    EXPECT_EQ(r.out, "");
    auto notes = pianoFile(readBytes(piano));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].note, 33);
    // The tolerance is five percent of 3e-4, which leaves the old 2.0e-04 well outside.
    EXPECT_NEAR(notes[0].inharmonicity, 3e-4, 1.5e-5);  // measured again: replaced
    EXPECT_EQ(notes[1].note, 96);                       // kept
    EXPECT_DOUBLE_EQ(notes[1].fundamentalHz, 4190.0);

    // 70 cents sharp, it reads as B-flat 2; told, it is the A2 string.
    writeMono(folder.file("sharp.wav"), rate, renderStruckNotes({{33, 3e-4, 70.0}}, rate));
    r = runTuner({"piano", "measure", "--note", "A2", folder.file("sharp.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    notes = pianoFile(r.out);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].note, 33);
    // Measured from A2's 110 Hz, not from the nearer B-flat, the string keeps its full 70 cents.
    EXPECT_NEAR(1200.0 * std::log2(notes[0].fundamentalHz / 110.0), 70.0, 0.2);
}

TEST(PianoCurve, TablesEveryKeyAndPlotsIt) {
    TempFolder folder;
    const std::string piano = folder.file("piano.txt");
    writeText(piano, "A2 110.2 1.5e-04 1,2,3\nA5 882.0 1.2e-03 1,2\n");
    const RunResult r = runTuner({"piano", "curve", "--png", folder.file("curve.png"), piano});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto curve = lumo::core::stretchCurve(pianoFile(readBytes(piano)));
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    // The first line is the heading; the loop starts on the second, with one line for each point
    // of the curve.
    EXPECT_NE(line.find("cents"), std::string::npos);
    for (const lumo::core::StretchPoint& p : curve) {
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream fields(line);
        int key;
        std::string note, b, from;
        // The inharmonicity is read as text just to step over its column.
        fields >> key >> note >> b >> from;
        EXPECT_EQ(key, lumo::core::pianoKey(p.note));
        EXPECT_EQ(note, lumo::core::noteName(p.note));
        EXPECT_EQ(from, p.measured ? "measured" : "curve");
        char cents[16];
        // The format pads to seven characters with a forced sign, so 3.5 becomes "  +3.50", and
        // the spaces have to match too.
        std::snprintf(cents, sizeof cents, "%+7.2f", p.cents);
        EXPECT_NE(line.find(cents), std::string::npos) << line;
    }
    // No line may follow the last key.
    EXPECT_FALSE(std::getline(lines, line));
    const std::string png = readBytes(folder.file("curve.png"));
    ASSERT_GT(png.size(), 24u);
    // A PNG begins with a non-ASCII byte, so the letters start at index 1. Its first chunk holds
    // the width at byte 16 and the height at byte 20, most significant byte first, hence the 24
    // bytes asked for above.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const auto be32 = [&](size_t at) {
        // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended where char
        // is signed.
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 960u);
    EXPECT_EQ(be32(20), 540u);
}

TEST(PianoCommands, RefuseBadInputInOneLine) {
    TempFolder folder;
    writeMono(folder.file("silence.wav"), 48000, std::vector<float>(48000, 0.0f));
    writeText(folder.file("bad.txt"), "A0 27.5 1e-4\nZ3 1 1e-4\n");
    // Some rows hold two faults and fix which one is reported: the unreadable piano file comes
    // before the silent recording, and the reference out of range before the bad file.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"piano"}, 2, "piano needs measure or curve"},
        {{"piano", "tune"}, 2, "piano tune: measure or curve"},
        {{"piano", "measure"}, 2, "piano measure needs a FILE"},
        {{"piano", "measure", "--note", "H1", folder.file("silence.wav")}, 2, "--note H1: not a note"},
        {{"piano", "measure", folder.file("silence.wav")}, 1, "silence.wav: no held piano note found"},
        {{"piano", "measure", "--output", folder.file("bad.txt"), folder.file("silence.wav")}, 1,
         "bad.txt: line 2: \"Z3\" is not a note"},
        {{"piano", "curve"}, 2, "piano curve needs one piano FILE"},
        {{"piano", "curve", folder.file("bad.txt")}, 1, "bad.txt: line 2"},
        {{"piano", "curve", "--reference", "300", folder.file("bad.txt")}, 1, "--reference 300: out of range"},
    };
    for (const Case& c : cases) {
        const RunResult r = runTuner(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // The measure row named this file as its output, and a refused run must not have rewritten it.
    EXPECT_EQ(readBytes(folder.file("bad.txt")), "A0 27.5 1e-4\nZ3 1 1e-4\n");
}

}  // namespace
