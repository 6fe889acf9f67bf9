// `lumo-tuner piano measure --live`: synthetic struck strings of known f0 and
// B played note by note into it, on a JACK server of the test's own at a
// table of rates and from an ALSA device reading a file; each note is reported
// and written to the piano file as it is measured, and a signal ends the run
// with the file whole.
#include "AlsaDevice.h"
#include "JackServer.h"
#include "SyntheticString.h"
#include "TestFiles.h"

#include "core/NoteLock.h"
#include "core/StretchCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <unistd.h>

using namespace livetest;
using lumo::testing::StruckNote;

namespace {

std::vector<lumo::core::PianoNote> pianoFile(const std::string& path) {
    std::string error;
    std::vector<lumo::core::PianoNote> notes = lumo::core::parsePianoFile(hosttest::readBytes(path), error);
    EXPECT_EQ(error, "") << path;
    return notes;
}

size_t occurrences(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// Every struck note is in the file, its f0 within 0.2 cent and its B within 5 %.
void expectMeasured(const std::vector<StruckNote>& struck, const std::vector<lumo::core::PianoNote>& file,
                    const std::string& err) {
    for (const StruckNote& s : struck) {
        const auto n = std::find_if(file.begin(), file.end(), [&](const auto& p) { return p.note == s.note; });
        ASSERT_NE(n, file.end()) << lumo::core::noteName(s.note) << "\n" << err;
        EXPECT_NEAR(1200.0 * std::log2(n->fundamentalHz / lumo::testing::struckNoteHz(s)), 0.0, 0.2)
            << lumo::core::noteName(s.note);
        EXPECT_NEAR(n->inharmonicity / s.inharmonicity, 1.0, 0.05) << lumo::core::noteName(s.note);
        EXPECT_GE(n->partials.size(), 3u);
        // Reported as it was taken: note, f0, B and the partials.
        EXPECT_NE(err.find(lumo::core::noteName(s.note) + " "), std::string::npos) << err;
    }
}

// A bass, a middle and a treble string; held 3 s, so that a note an xrun
// cuts into (a loaded machine's server misses cycles) is still heard whole
// for a second after it.
const std::vector<StruckNote> kStruck = {{9, 5e-4, 4.0}, {45, 2e-4, -7.0}, {76, 1.5e-3, 10.0}};

class PianoLiveJack : public ::testing::TestWithParam<int> {};

TEST_P(PianoLiveJack, MeasuresEachHeldNoteAsPlayedAndASignalEndsWithTheFileWritten) {
    const int rate = GetParam();
    JackServer server(rate, rate > 96000 ? 4096 : rate > 48000 ? 2048 : 1024);
    ASSERT_TRUE(server.started()) << server.process().err();
    hosttest::TempFolder folder;
    const std::string wav = folder.file("notes.wav"), piano = folder.file("piano.txt");
    hosttest::writeMono(wav, rate, lumo::testing::renderStruckNotes(kStruck, rate, 3.0, 0.5));
    // A note measured before is kept.
    hosttest::writeText(piano, "C8 4190.0 1.0e-02 1,2\n");
    Child player({LUMO_TEST_TONE_PATH, "strings", wav}, {server.env()});
    ASSERT_TRUE(player.waitForOutput("ready", 10)) << player.err();

    Child measure({LUMO_TUNER_PATH, "piano", "measure", "--live", "--audio", "jack", "--connect", "strings:out_1",
                   "--output", piano},
                  {server.env()});
    ASSERT_TRUE(measure.waitForError("listening on jack at " + std::to_string(rate) + " Hz", 10)) << measure.err();
    // The first note is in the file while the others are still to come.
    ASSERT_TRUE(measure.waitForError("A0 ", 15)) << measure.err();
    const auto first = pianoFile(piano);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].note, 9);
    EXPECT_EQ(first[1].note, 96);

    ASSERT_TRUE(player.waitForOutput("played", 30));
    measure.signal(SIGINT);
    ASSERT_EQ(measure.wait(20), 130) << measure.err();
    EXPECT_EQ(measure.out(), "");
    EXPECT_NE(measure.err().find("interrupted by SIGINT; the piano file is written"), std::string::npos)
        << measure.err();
    const auto notes = pianoFile(piano);
    EXPECT_EQ(notes.size(), kStruck.size() + 1);
    expectMeasured(kStruck, notes, measure.err());
}

INSTANTIATE_TEST_SUITE_P(Rates, PianoLiveJack, ::testing::Values(22050, 44100, 48000, 96000, 192000),
                         [](const auto& info) { return std::to_string(info.param); });

// Without --output the file goes to standard output when a signal ends the
// run; --note names the string however it reads; a string measured again
// (tuned meanwhile) keeps its latest measurement.
TEST(PianoLiveJackEnd, WithoutOutputTheLatestMeasurementOfEachStringIsPrinted) {
    const int rate = 48000;
    JackServer server(rate, 1024);
    ASSERT_TRUE(server.started()) << server.process().err();
    hosttest::TempFolder folder;
    const std::string wav = folder.file("a2.wav");
    // 70 cents sharp, read as B-flat 2, then tuned down to 40 cents sharp.
    hosttest::writeMono(wav, rate, lumo::testing::renderStruckNotes({{33, 3e-4, 70.0}, {33, 3e-4, 40.0}}, rate, 2.0));
    Child player({LUMO_TEST_TONE_PATH, "strings", wav}, {server.env()});
    ASSERT_TRUE(player.waitForOutput("ready", 10)) << player.err();
    Child measure({LUMO_TUNER_PATH, "piano", "measure", "--live", "--note", "A2", "--connect", "strings:out_1"},
                  {server.env()});
    ASSERT_TRUE(measure.waitForError("listening on jack", 10)) << measure.err();
    ASSERT_TRUE(player.waitForOutput("played", 30));
    // Both strikes reported ("A2   at ..."), then the signal.
    for (int i = 0; i < 500 && occurrences(measure.err(), "A2   at") < 2; ++i) ::usleep(10000);
    ASSERT_EQ(occurrences(measure.err(), "A2   at"), 2u) << measure.err();
    measure.signal(SIGTERM);
    ASSERT_EQ(measure.wait(20), 143) << measure.err();
    EXPECT_NE(measure.err().find("2 notes measured\n"), std::string::npos) << measure.err();
    std::string error;
    const auto notes = lumo::core::parsePianoFile(measure.out(), error);
    ASSERT_EQ(error, "") << measure.out();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].note, 33);
    EXPECT_NEAR(1200.0 * std::log2(notes[0].fundamentalHz / 110.0), 40.0, 0.2);
}

// The server gone mid-run ends it with one line and exit code 1; the notes
// measured by then are in the file.
TEST(PianoLiveJackEnd, AServerThatStopsLeavesTheNotesMeasuredInTheFile) {
    JackServer server(48000, 1024);
    ASSERT_TRUE(server.started()) << server.process().err();
    hosttest::TempFolder folder;
    const std::string wav = folder.file("notes.wav"), piano = folder.file("piano.txt");
    hosttest::writeMono(wav, 48000, lumo::testing::renderStruckNotes(kStruck, 48000, 3.0, 0.5));
    Child player({LUMO_TEST_TONE_PATH, "strings", wav}, {server.env()});
    ASSERT_TRUE(player.waitForOutput("ready", 10)) << player.err();
    Child measure({LUMO_TUNER_PATH, "piano", "measure", "--live", "--connect", "strings:out_1", "--output", piano},
                  {server.env()});
    ASSERT_TRUE(measure.waitForError("A0 ", 15)) << measure.err();
    server.process().signal(SIGKILL);
    ASSERT_EQ(measure.wait(10), 1) << measure.err();
    EXPECT_NE(measure.err().find("lumo-tuner: the JACK server stopped"), std::string::npos) << measure.err();
    const auto notes = pianoFile(piano);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].note, 9);
}

// The file plugin's device at 48 kHz; --seconds ends the run with exit code 0.
TEST(PianoLiveAlsa, FileBackedDeviceMeasuresEachNote) {
    hosttest::TempFolder folder;
    const std::string wav = folder.file("notes.wav"), piano = folder.file("piano.txt");
    writeFloatWav(wav, 48000, 1, lumo::testing::renderStruckNotes(kStruck, 48000, 3.0, 0.5));
    Child measure({LUMO_TUNER_PATH, "piano", "measure", "--live", "--audio", "alsa", "--device", "tonefile",
                   "--seconds", "12", "--output", piano},
                  {writeAlsaConfig(folder, wav), "JACK_DEFAULT_SERVER=" + uniqueName("lumo-absent")});
    ASSERT_EQ(measure.wait(40), 0) << measure.err();
    EXPECT_NE(measure.err().find("listening on alsa at 48000 Hz"), std::string::npos) << measure.err();
    const auto notes = pianoFile(piano);
    EXPECT_EQ(notes.size(), kStruck.size());
    expectMeasured(kStruck, notes, measure.err());
}

}  // namespace
