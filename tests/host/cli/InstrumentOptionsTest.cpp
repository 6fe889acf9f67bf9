// --instrument, --strings, --offsets, --in-tune and preset files in analyze:
// the string named, the cents against its (sweetened) target and the lights.
#include "MiniJson.h"
#include "NamedCase.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace hosttest;

namespace {

// Runs the analyze command on generated sine tones and compares its JSON lines and error text with
// tables of expected values. The options and frequency go through blockLines, which writes the
// tone, runs the tuner and keeps the block lines; the tests then read the last block for string,
// note and cents, and a share of the later blocks for the light. The preset test feeds in a
// settings file, overrides one setting, saves the result and runs again from the saved file. The
// refusal table checks the exit code and the whole of standard error.
double equalHz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// The block lines of analyze --json on a tone, with the options.
std::vector<JsonValue> blockLines(const std::vector<std::string>& options, double hz, double rate) {
    TempFolder folder;
    writeSine(folder.file("tone.wav"), hz, rate, 1, 1.0);
    std::vector<std::string> args = {"analyze", "--json"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(folder.file("tone.wav"));
    const RunResult r = runTuner(args);
    // This has to be EXPECT, since gtest's ASSERT macros return without a value and do not compile
    // in a function that returns a vector. After a failed run the caller still gets whatever
    // blocks were parsed, so callers assert the count before using back().
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<JsonValue> blocks;
    for (JsonValue& line : parseJsonLines(r.out))
        if (line["type"].text == "block") blocks.push_back(std::move(line));
    return blocks;
}

// The panel's own detector reads a steady tone a cent or so either way from
// block to block; the light is judged on most of the settled blocks.
bool mostlyLit(const std::vector<JsonValue>& blocks, const std::string& image) {
    size_t lit = 0, settled = 0;
    // The first three blocks are left out as unsettled. At least five must remain and three
    // quarters of them must show the image: nine blocks leave six settled, of which five must
    // match, since 4 * 4 = 16 falls short of 6 * 3 = 18.
    for (size_t i = 3; i < blocks.size(); ++i, ++settled) lit += blocks[i]["intune"].text == image;
    return settled > 4 && lit * 4 >= settled * 3;
}

// One row of the table. An empty string means the options name no instrument, and then number is
// not looked at.
struct Case {
    const char* name;
    double rate;
    std::vector<std::string> options;
    double hz;
    const char* string;  // "" for no "string" member
    int number;
    const char* note;    // precise_note
    double cents;        // against the target, sweetened
    const char* intune;  // the in-tune light's image
};

class Instruments : public ::testing::TestWithParam<Case> {};

TEST_P(Instruments, NameTheStringAndLightAsSet) {
    const Case& c = GetParam();
    const std::vector<JsonValue> blocks = blockLines(c.options, c.hz, c.rate);
    // Guards back() against an empty vector and leaves mostlyLit at least six settled blocks to
    // judge.
    ASSERT_GT(blocks.size(), 8u);
    const JsonValue& last = blocks.back();
    // Without an instrument or string list the member must be absent altogether, not present and
    // empty.
    if (*c.string == '\0') {
        EXPECT_EQ(last.find("string"), nullptr);
    } else {
        EXPECT_EQ(last["string"].text, c.string);
        EXPECT_EQ(last["string_number"].number, c.number);
    }
    EXPECT_EQ(last["precise_note"].text, c.note);
    char cents[16];
    // The cents are compared as text, so the sign and the single decimal must match as well:
    // -223.0 has to read "-223.0", and "-0.0" would not pass for 0.0.
    std::snprintf(cents, sizeof cents, "%.1f", c.cents);
    EXPECT_EQ(last["precise_cents"].text, cents);
    EXPECT_TRUE(mostlyLit(blocks, c.intune)) << c.intune;
}

// Key 59 is ten semitones below A4, so equalHz gives about 246.94 Hz, and two cents more make
// about 247.23 Hz.
const double kB3Plus2 = equalHz(59) * std::pow(2.0, 2.0 / 1200);
const double kB3Plus5 = equalHz(59) * std::pow(2.0, 5.0 / 1200);
const double kD2Plus5 = equalHz(38) * std::pow(2.0, 5.0 / 1200);
// Between E2 and A2, nearer A2 in pitch: G2 23 cents flat.
const double kNearA2 = equalHz(43) * std::pow(2.0, -23.0 / 1200);

// The cents column is the tone's deviation less the offset. B3 five cents sharp reads 0.0 with
// B:+5, and 8.0 with "B3:-3 B:+5", because the offset for the one note replaces that for its pitch
// class instead of adding to it. With no --in-tune, 2.0 is expected green and 5.0 blue; with a
// band of 2, a deviation of 5 - 3 = 2 still counts as in tune. Strings are listed from the lowest,
// so the first of six is string 6, and a first D without an octave is taken as D2.
INSTANTIATE_TEST_SUITE_P(
    Table, Instruments,
    ::testing::Values(
        Case{"GuitarB3_44100", 44100, {"--instrument", "guitar"}, kB3Plus2, "B3", 2, "B3, string 2", 2.0, "green28x28"},
        Case{"GuitarB3_96000", 96000, {"--instrument", "guitar"}, kB3Plus2, "B3", 2, "B3, string 2", 2.0, "green28x28"},
        // The nearest string, not the nearest note: G2 -23 reads A2 -223.
        Case{"GuitarBetweenStrings", 48000, {"--instrument", "guitar"}, kNearA2, "A2", 5, "A2, string 5", -223.0, "blue28x28"},
        Case{"DropD", 48000, {"--instrument", "drop-d"}, kD2Plus5, "D2", 6, "D2, string 6", 5.0, "blue28x28"},
        Case{"StringsWithoutOctaves", 22050, {"--strings", "D A D G B E"}, kD2Plus5, "D2", 6, "D2, string 6", 5.0, "blue28x28"},
        // Sweeteners move the target, the band widens the light: B3 5 cents sharp.
        Case{"Sharp", 44100, {}, kB3Plus5, "", 0, "B3", 5.0, "blue28x28"},
        Case{"OffsetPitchClass", 44100, {"--instrument", "guitar", "--offsets", "B:+5"}, kB3Plus5, "B3", 2, "B3, string 2", 0.0, "green28x28"},
        Case{"OffsetOneNote", 48000, {"--offsets", "B3:-3 B:+5"}, kB3Plus5, "", 0, "B3", 8.0, "blue28x28"},
        Case{"OffsetOtherNote", 44100, {"--offsets", "E:+5"}, kB3Plus5, "", 0, "B3", 5.0, "blue28x28"},
        Case{"BandWide", 44100, {"--in-tune", "6.5"}, kB3Plus5, "", 0, "B3", 5.0, "green28x28"},
        Case{"BandNone", 96000, {"--in-tune", "0", "--offsets", "B:+2"}, kB3Plus5, "", 0, "B3", 3.0, "blue28x28"},
        Case{"BandNarrowWithOffset", 44100, {"--in-tune", "2", "--offsets", "B:+3"}, kB3Plus5, "", 0, "B3", 2.0, "green28x28"}),
    lumo::test::CaseName());

// The settings are chosen so that losing one shows up: the reference and the scale move the target
// by many cents, the offset by two, and the band decides the light's colour.
TEST(Presets, AFileGivesTheSettingsAndSavesThemBack) {
    TempFolder folder;
    // The scale leaves its starting degree unwritten and ends on the octave, so the twelve ratios
    // belong to the semitones 1 to 12 above the tonic. With C as tonic, E is 5/4 and A is 5/3, the
    // two ratios used for the frequency below.
    writeText(folder.file("scales.scl"), "Just\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n");
    // The scale is named relative to the preset's own folder, and its line is indented to show
    // that leading spaces do not matter.
    writeText(folder.file("lute.preset"), "# a lute in just intonation\n"
                                          "reference = 415\n"
                                          "  scl = scales.scl\n"
                                          "instrument = guitar\n"
                                          "offsets = E:-2\n"
                                          "in-tune = 8\n");
    // E4 of the just scale on A = 415: 415 / (5/3) * (5/4), three cents sharp: five
    // cents sharp of its target lowered by its offset.
    const double e4 = 415.0 / (5.0 / 3.0) * 5.0 / 4.0 * std::pow(2.0, 3.0 / 1200);
    const std::vector<JsonValue> blocks = blockLines({"--preset", folder.file("lute.preset")}, e4, 44100);
    ASSERT_GT(blocks.size(), 8u);
    EXPECT_EQ(blocks.back()["string"].text, "E4");
    // The untouched target is 415 / (5/3) * 5/4 = 311.25 Hz. The tone lies 3 cents above it and
    // the offset takes the target 2 cents down, so 3 - (-2) = 5.0, inside the preset's band of 8.
    EXPECT_EQ(blocks.back()["precise_cents"].text, "5.0");
    EXPECT_TRUE(mostlyLit(blocks, "green28x28"));
    EXPECT_EQ(blocks.back()["reference"].text, "415.0");

    // The command line wins; --save-preset writes what was used, the scale's path made whole.
    writeSine(folder.file("tone.wav"), e4, 44100, 1, 0.5);
    const RunResult r = runTuner({"analyze", "--preset", folder.file("lute.preset"), "--in-tune", "2",
                                  "--save-preset", folder.file("saved.preset"), folder.file("tone.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole file is compared, so the heading, the order of the settings and their number
    // format are all fixed here. The band is the 2 from the command line, not the preset's 8.
    EXPECT_EQ(readBytes(folder.file("saved.preset")),
              "# Lumo Strobe Tuner preset: one setting a line, as lumo-tuner's options\n"
              "reference = 415\n"
              "scl = " + folder.file("scales.scl") + "\n"
              "instrument = guitar\n"
              "offsets = E:-2\n"
              "in-tune = 2\n");
    const std::vector<JsonValue> again = blockLines({"--preset", folder.file("saved.preset")}, e4, 44100);
    ASSERT_GT(again.size(), 8u);
    // The same 5.0 cents now fall outside the saved band of 2. That the cents are unchanged shows
    // that reference, scale and offset came through the saved file.
    EXPECT_TRUE(mostlyLit(again, "blue28x28"));
    EXPECT_EQ(again.back()["precise_cents"].text, "5.0");
}

// One refused command line. In the options a placeholder must be the whole argument, {preset} or
// {scl}; in the message {preset} may stand inside the text.
struct Refusal {
    const char* name;
    std::vector<std::string> options;  // {preset} is the file below
    const char* presetText;
    int exitCode;
    const char* message;  // after "lumo-tuner: "; {preset} is the file's path
};

class InstrumentRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(InstrumentRefusal, OneLineAndTheExitCode) {
    const Refusal& c = GetParam();
    TempFolder folder;
    const std::string preset = folder.file("p.preset");
    // Written for every row, with empty text where the options do not use it.
    writeText(preset, c.presetText);
    // The first line is just a description. The second gives the count, so this scale has one
    // degree, the octave of 1200 cents, and the message speaks of 1 degrees.
    writeText(folder.file("e19.scl"), "19\n1\n1200.0\n");
    writeSine(folder.file("tone.wav"), 440, 44100, 1, 0.3);
    std::vector<std::string> args = {"analyze"};
    for (const std::string& o : c.options)
        args.push_back(o == "{preset}" ? preset : o == "{scl}" ? folder.file("e19.scl") : o);
    args.push_back(folder.file("tone.wav"));
    const RunResult r = runTuner(args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    std::string expected = c.message;
    // The 8 is the length of "{preset}", and the first occurrence alone is replaced.
    if (size_t at = expected.find("{preset}"); at != std::string::npos) expected.replace(at, 8, preset);
    // Equality on all of standard error also rules out a second line or a usage text after the
    // message.
    EXPECT_EQ(r.err, "lumo-tuner: " + expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstrumentRefusal,
    ::testing::Values(
        Refusal{"UnknownInstrument", {"--instrument", "lute"}, "", 1,
                "--instrument lute: no such instrument (guitar, drop-d, open-g, open-d, dadgad, bass, bass5, "
                "double-bass, violin, viola, cello, mandolin, ukulele, banjo)"},
        Refusal{"BadString", {"--strings", "E A H"}, "", 1, "--strings \"E A H\": \"H\" is not a note name"},
        Refusal{"BadOffset", {"--offsets", "E:-2 B+1"}, "", 1, "--offsets \"E:-2 B+1\": \"B+1\" is not NOTE:CENTS"},
        Refusal{"FarOffset", {"--offsets", "E:-60"}, "", 1, "--offsets \"E:-60\": \"E:-60\": more than 50 cents"},
        Refusal{"BandNotANumber", {"--in-tune", "wide"}, "", 2, "--in-tune wide: not a number of cents"},
        Refusal{"BandTooWide", {"--in-tune", "51"}, "", 1, "--in-tune 51: out of range (0 to 50 cents)"},
        Refusal{"StringsOnNineteen", {"--scl", "{scl}", "--instrument", "guitar"}, "", 2,
                "--strings and --instrument need a 12-degree tuning; the scale has 1 degrees"},
        Refusal{"PresetWithoutEquals", {"--preset", "{preset}"}, "# fine\nreference 415\n", 1,
                "{preset}:2: not \"name = value\""},
        Refusal{"PresetUnknownSetting", {"--preset", "{preset}"}, "colour = red\n", 1,
                "{preset}:1: \"colour\" is no setting"},
        Refusal{"PresetTwice", {"--preset", "{preset}"}, "tonic = C\ntonic = D\n", 1, "{preset}:2: \"tonic\" is set twice"},
        Refusal{"PresetBadValue", {"--preset", "{preset}"}, "reference = 600\n", 1,
                "--reference 600: out of range (349 to 499.9 Hz)"}),
    lumo::test::CaseName());

}  // namespace
