// Bad input: one clear line on stderr, exit 2 for bad usage and 1 otherwise,
// and never an output file, whole or partial.
#include "NamedCase.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace hosttest;

namespace {

// Runs the command-line tuner once per table row in a fresh folder and checks the exit code, the
// single line on stderr, the silence on stdout and the unchanged folder listing. A row is plain
// data with placeholders in braces; the test body writes the fixture files first, then turns
// placeholders into their paths, so rows need no folder of their own. Rows for analyze also get
// two output options, which gives the program something it could wrongly write. A second test
// stands apart from the table and checks the help texts and a call without arguments.
struct ErrorCase : lumo::test::NamedCase {
    // A placeholder is matched as a whole argument. {wavAgain}, {alien} and {out}.png.d are
    // understood too; any other text goes to the program unchanged, so a misspelt placeholder ends
    // up as a literal file name.
    std::vector<std::string> args;  // {wav} a good file, {missing}, {folder}, {text}, {locked}, {slow} (13 Hz)
    int exitCode;
    // Searched for anywhere in stderr, so a row can quote just the part that matters to it.
    const char* says;  // part of the one line on stderr
};

// A value that cannot be parsed ends with 2, one that parses but is out of range with 1: --block
// many against --block 65537. The --every rows depend on the tone the test writes: 3 s is refused
// because that tone lasts 0.2 s, and the one-block limit follows from its 44100 Hz rate.
const ErrorCase kCases[] = {
    {"MissingFile", {"analyze", "{missing}"}, 1, "No such file"},
    {"FolderInsteadOfFile", {"analyze", "{folder}"}, 1, "is a folder"},
    {"UnreadableFile", {"analyze", "{locked}"}, 1, "Permission denied"},
    {"NotAudio", {"analyze", "{text}"}, 1, "not an audio file"},
    {"BlockZero", {"analyze", "--block", "0", "{wav}"}, 1, "--block 0: out of range"},
    {"BlockTooLarge", {"analyze", "--block", "65537", "{wav}"}, 1, "--block 65537: out of range"},
    {"BlockNotANumber", {"analyze", "--block", "many", "{wav}"}, 2, "--block many: not a whole number"},
    {"ReferenceTooHigh", {"analyze", "--reference", "500", "{wav}"}, 1, "--reference 500: out of range"},
    {"ReferenceTooLow", {"analyze", "--reference", "348.9", "{wav}"}, 1, "--reference 348.9: out of range"},
    {"ReferenceNotANumber", {"analyze", "--reference", "A4", "{wav}"}, 2, "--reference A4: not a number"},
    {"UnknownTuningName", {"analyze", "--tuning", "bogus temperament", "{wav}"}, 1, "no such temperament"},
    {"TuningNumberTooLarge", {"analyze", "--tuning", "99", "{wav}"}, 1, "--tuning 99: no such temperament"},
    // The divider selects equal temperament on the panel but names no tuning.
    {"DividerTitle", {"analyze", "--tuning", "", "{wav}"}, 1, "--tuning : the panel lists no such temperament"},
    {"UnknownTonic", {"analyze", "--tonic", "H", "{wav}"}, 1, "--tonic H: not a pitch name"},
    {"TonicNumberTooLarge", {"analyze", "--tonic", "12", "{wav}"}, 1, "--tonic 12: out of range"},
    {"TransposeTwelve", {"analyze", "--transpose", "12", "{wav}"}, 1, "--transpose 12: out of range"},
    {"TransposeMinusTwelve", {"analyze", "--transpose", "-12", "{wav}"}, 1, "--transpose -12: out of range"},
    {"TransposeNotWhole", {"analyze", "--transpose", "1.5", "{wav}"}, 2, "not a whole number of semitones"},
    {"EveryNegative", {"analyze", "--every", "-1", "--png", "{out}.png.d", "{wav}"}, 2, "--every -1"},
    {"EveryWithoutPictures", {"analyze", "--every", "0.5", "{wav}"}, 2, "--every applies to --png and --sheet only"},
    // Below one block's duration: 0.0727 s at the file's 44100 Hz.
    {"EveryBelowOneBlock", {"analyze", "--every", "1e-17", "--png", "{out}.png.d", "{wav}"}, 2,
     "--every 1e-17: shorter than one capture block (0.0727 s)"},
    {"EveryJustBelowOneBlock", {"analyze", "--every", "0.0727", "--png", "{out}.png.d", "{wav}"}, 2,
     "shorter than one capture block"},
    {"EveryBeyondTheAudio", {"analyze", "--every", "3", "--png", "{out}.png.d", "{wav}"}, 2,
     "--every 3: longer than the audio"},
    {"MissingBundle", {"analyze", "--bundle", "{missing}", "{wav}"}, 1, "no tuner component bundle"},
    {"RateTheUnitRefuses", {"analyze", "{slow}"}, 1, "the tuner unit cannot take 1 channel at 13 Hz: status"},
    {"StateNotAPropertyList", {"analyze", "--state", "{text}", "{wav}"}, 1, "not a saved tuner state"},
    {"StateMissing", {"analyze", "--state", "{missing}", "{wav}"}, 1, "not a saved tuner state"},
    {"StateOfAnotherKind", {"analyze", "--state", "{alien}", "{wav}"}, 1, "key 'type' names another unit"},
    {"UnknownCommand", {"transmogrify", "{wav}"}, 2, "no command \"transmogrify\""},
    {"UnknownOption", {"analyze", "--frobnicate", "{wav}"}, 2, "unknown option --frobnicate"},
    {"OptionWithoutValue", {"analyze", "{wav}", "--block"}, 2, "--block needs a value"},
    {"NoFile", {"analyze"}, 2, "needs at least one FILE"},
    {"OutputWithTwoInputs", {"analyze", "{wav}", "{wav}"}, 2, "--output takes one input FILE"},
    {"OutputOverTheInput", {"analyze", "--output", "{wavAgain}", "{wav}"}, 2, "--output must not name the input"},
    // JACK would take an empty name for the first capture port.
    {"LiveConnectEmpty", {"live", "--no-window", "--connect", ""}, 2, "--connect \"\": not a JACK port name"},
    {"LiveConnectEmptySecond", {"live", "--no-window", "--connect", "tone:out_1", ""}, 2,
     "--connect \"\": not a JACK port name"},
};

class ErrorPaths : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorPaths, OneLineAnExitCodeAndNoOutputFile) {
    const ErrorCase& c = GetParam();
    // Mode 0 does not stop root from opening a file, so the expected refusal would not come; the
    // other rows do not rely on permissions.
    if (std::string(c.name) == "UnreadableFile" && ::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their mode";
    TempFolder folder;
    writeSine(folder.file("tone.wav"), 445.0, 44100, 1, 0.2);
    writeText(folder.file("notes.txt"), "these are not samples\n");
    // Well-formed property list text with version 0, so the refusal comes from the type number and
    // not from parsing.
    writeText(folder.file("alien.plist"), "{ version = <*I0>; type = <*I1>; subtype = <*I2>; manufacturer = <*I3>; }");
    writeSine(folder.file("locked.wav"), 445.0, 44100, 1, 0.2);
    // A valid file with a rate of 13 Hz: 13 samples of a 2 Hz tone, which stays below half the
    // rate. It has to open normally so that the tuner unit is what refuses it.
    writeSine(folder.file("slow.wav"), 2.0, 13, 1, 1.0);
    ::chmod(folder.file("locked.wav").c_str(), 0);
    ::mkdir(folder.file("sub").c_str(), 0755);
    // Neither file exists yet, so if the program created one, the listing at the end would show
    // it.
    const std::string out = folder.file("out.wav"), state = folder.file("saved.plist");

    std::vector<std::string> args;
    // {wavAgain} spells the path of tone.wav with an extra "/./", so comparing the two names as
    // text would not reveal that input and output are one file.
    for (const std::string& a : c.args) {
        if (a == "{wav}") args.push_back(folder.file("tone.wav"));
        else if (a == "{wavAgain}") args.push_back(folder.path() + "/./tone.wav");
        else if (a == "{missing}") args.push_back(folder.file("nothing-here.wav"));
        else if (a == "{folder}") args.push_back(folder.file("sub"));
        else if (a == "{text}") args.push_back(folder.file("notes.txt"));
        else if (a == "{alien}") args.push_back(folder.file("alien.plist"));
        else if (a == "{locked}") args.push_back(folder.file("locked.wav"));
        else if (a == "{slow}") args.push_back(folder.file("slow.wav"));
        else if (a == "{out}.png.d") args.push_back(folder.file("pictures"));
        else args.push_back(a);
    }
    // Inserted right after the command, so a row's own arguments stay last and a trailing --block
    // still lacks its value. OutputWithTwoInputs has no --output of its own and relies on this
    // one; OutputOverTheInput gives the option a second time.
    if (args[0] == "analyze") {
        args.insert(args.begin() + 1, {"--output", out, "--save-state", state});
    }
    // Taken after the last fixture is written and before the program starts, so that any
    // difference is the program's doing.
    std::vector<std::string> before = folder.list();
    RunResult r = runTuner(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    // rfind with position 0 can match at the very start only, which makes this a prefix test.
    EXPECT_EQ(r.err.rfind("lumo-tuner: ", 0), 0u) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(folder.list(), before);  // nothing written, not even a temporary file
}

// The last argument generates the test names. GoogleTest wants them unique within the suite and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, ErrorPaths, ::testing::ValuesIn(kCases), lumo::test::CaseName());

// Help that was asked for goes to stdout with exit code 0, whether requested by the help command
// or by --help after a command.
TEST(Help, EveryCommandDocumentsItsOptions) {
    struct Entry {
        std::vector<std::string> args;
        // Words the text must contain, in any order; the wording around them is free to change.
        std::vector<const char*> mentions;
    };
    const Entry entries[] = {
        {{"--help"}, {"analyze", "demo", "temperaments", "--bundle"}},
        {{"help", "analyze"}, {"--json", "--png", "--every", "--sheet", "--reference", "--tuning", "--tonic",
                               "--transpose", "--state", "--save-state", "--output", "--block", "--scl",
                               "--kbm", "key 69", "--instrument", "drop-d", "--strings", "--offsets", "--in-tune",
                               "--preset", "--save-preset"}},
        {{"help", "live"}, {"--scl", "--kbm", "key 69", "--instrument", "--offsets", "--in-tune", "--preset"}},
        {{"analyze", "--help"}, {"--json", "--block"}},
        {{"demo", "--help"}, {"lumo-demo", "sheet.png"}},
        {{"temperaments", "--help"}, {"--tuning"}},
    };
    for (const Entry& e : entries) {
        RunResult r = runTuner(e.args);
        EXPECT_EQ(r.exitCode, 0) << e.args[0];
        for (const char* word : e.mentions) EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
    // No arguments at all counts as bad usage: the usage text then goes to stderr and the exit
    // code is 2, unlike the requested help above.
    RunResult bare = runTuner({});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_NE(bare.err.find("usage:"), std::string::npos);
}

}  // namespace
