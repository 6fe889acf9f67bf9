// Saved states that carry what the command line refuses: out of the ranges the
// unit declares, wrong types, another unit's. Each is refused in one line that
// names the file and the key, before any audio and with nothing written.
#include "NamedCase.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>

using namespace hosttest;

namespace {

// Writes saved states by hand, each with one thing wrong, and checks that the program refuses them
// with one line naming file and key. A set of parameter values is encoded into the binary data of
// the state; the state text is then put together from valid defaults, with single keys replaced,
// added or removed. A row therefore changes either the values or the keys and leaves the rest
// valid, so the error can have one cause. Two further tests use the same builders for a stray NUL
// byte and for values at the edge of their ranges.
struct Values {
    // The order is fixed: table rows fill the fields by position, and dataText uses the position
    // as parameter id. The defaults form a valid state, so rows with {} are refused for their keys
    // alone.
    float reference = 440, tuning = 0, tonic = 0, transpose = 0;
};

// The kit's parameter data: "LPRM", version 1, a count, then scope, element,
// id and the float's bits per parameter, all big-endian.
std::string dataText(const Values& v) {
    // Angle brackets enclose hexadecimal data in property list text. The last word is the count
    // and must match the four parameters appended below.
    std::string out = "<4c50524d 00000001 00000004";
    const float values[] = {v.reference, v.tuning, v.tonic, v.transpose};
    for (uint32_t id = 0; id < 4; ++id) {
        uint32_t bits;
        // Copies the bit pattern instead of converting the number: 440 becomes 43dc0000.
        std::memcpy(&bits, &values[id], 4);
        // Each parameter takes 36 characters, four times a space and eight digits, plus the
        // terminating NUL.
        char word[40];
        // %08x prints the most significant digit first, so the text is big-endian on any host.
        std::snprintf(word, sizeof word, " 00000000 00000000 %08x %08x", id, bits);
        out += word;
    }
    return out + ">";
}

// A saved state as the program writes it, with some keys replaced ("" removes one).
std::string stateText(const Values& v, const std::map<std::string, std::string>& replaced = {}) {
    std::map<std::string, std::string> keys = {
        {"version", "<*I0>"},          {"type", "<*I1635083896>"},      {"subtype", "<*I1400140386>"},
        {"manufacturer", "<*I1282764143>"}, {"data", dataText(v)},     {"name", "Untitled"},
        {"render-quality", "<*I127>"},
    };
    // Overrides a default or adds a key that has none, such as cpu-load or part.
    for (const auto& [key, value] : replaced) keys[key] = value;
    std::string out = "{\n";
    // A key with an empty value is left out altogether, which is how the DataMissing row drops its
    // data.
    for (const auto& [key, value] : keys)
        if (!value.empty()) out += "    " + key + " = " + value + ";\n";
    return out + "}\n";
}

struct HostileState : lumo::test::NamedCase {
    Values values;
    std::map<std::string, std::string> keys;
    // Has to follow the file name directly, but may stop early: the ReferenceJustBelow row ends
    // before the limits.
    const char* says;  // after "lumo-tuner: <file>: "
};

// 348.99997f is the nearest float below 349, as floats of this size lie about 0.00003 apart; the
// message needs nine digits to show the difference. Fractions within the range, such as Tuning
// 2.5, are refused separately for not being whole numbers.
const HostileState kHostileStates[] = {
    {"ReferenceHuge", {1e30f, 0, 0, 0}, {}, "key 'data': Reference Pitch 1.00000002e+30 is outside 349 to 499.9"},
    {"ReferenceNegative", {-440, 0, 0, 0}, {}, "key 'data': Reference Pitch -440 is outside 349 to 499.9"},
    {"ReferenceJustBelow", {348.99997f, 0, 0, 0}, {}, "key 'data': Reference Pitch 348.999969 is outside"},
    {"TuningAboveItsMaximum", {440, 32, 0, 0}, {}, "key 'data': Tuning 32 is outside 0 to 31"},
    {"TuningNegative", {440, -1, 0, 0}, {}, "key 'data': Tuning -1 is outside 0 to 31"},
    {"TonicTwelve", {440, 0, 12, 0}, {}, "key 'data': Tonic 12 is outside 0 to 11"},
    {"TransposeHuge", {440, 0, 0, -1e9f}, {}, "key 'data': Transpose -1e+09 is outside -11 to 11"},
    {"TransposeTwelve", {440, 0, 0, 12}, {}, "key 'data': Transpose 12 is outside -11 to 11"},
    {"CpuLoadText", {}, {{"cpu-load", "hello"}}, "key 'cpu-load' must be a number"},
    {"CpuLoadAboveOne", {}, {{"cpu-load", "2"}}, "key 'cpu-load' is outside 0 to 1"},
    {"VersionText", {}, {{"version", "one"}}, "key 'version' must be a whole number"},
    {"VersionOne", {}, {{"version", "<*I1>"}}, "key 'version' must be 0"},
    {"DataText", {}, {{"data", "abc"}}, "key 'data' must be data"},
    {"DataMissing", {}, {{"data", ""}}, "key 'data' is missing"},
    {"NameNumber", {}, {{"name", "<*I7>"}}, "key 'name' must be a text"},
    {"RenderQualityHuge", {}, {{"render-quality", "<*I1000>"}}, "key 'render-quality' is outside 0 to 127"},
    {"ElementNameText", {}, {{"element-name", "x"}}, "key 'element-name' must be a dictionary"},
    {"AnotherUnit", {}, {{"subtype", "<*I2>"}}, "key 'subtype' names another unit"},
    {"TuningBetweenTwo", {440, 2.5f, 0, 0}, {}, "key 'data': Tuning 2.5 is not a whole number"},
    {"TonicBetweenTwo", {440, 1, 3.25f, 0}, {}, "key 'data': Tonic 3.25 is not a whole number"},
    {"TransposeHalfASemitone", {440, 0, 0, 0.5f}, {}, "key 'data': Transpose 0.5 is not a whole number"},
    // What only the unit itself can judge: the parameters' layout, a part scope.
    {"DataOfAnotherLayout", {}, {{"data", "<4c50524d 00000001>"}}, "key 'data': the tuner unit refused it"},
    {"PartScope", {}, {{"part", "{}"}}, "key 'part': the tuner unit refused it"},
};

class HostileStates : public ::testing::TestWithParam<HostileState> {};

// The run also asks for an output and a saved state, so that the listing comparison would reveal a
// file written before the refusal.
TEST_P(HostileStates, AreRefusedInOneLineNamingTheFileAndTheKey) {
    const HostileState& c = GetParam();
    TempFolder folder;
    writeSine(folder.file("in.wav"), 440.0, 44100, 1, 0.3);
    writeText(folder.file("state.plist"), stateText(c.values, c.keys));
    const auto before = folder.list();
    RunResult r = runTuner({"analyze", "--state", folder.file("state.plist"), "--save-state", folder.file("out.plist"),
                            "--output", folder.file("out.wav"), folder.file("in.wav")});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string expected = "lumo-tuner: " + folder.file("state.plist") + ": " + c.says;
    // Compared from the very first character, which pins down the program name, the full path and
    // the key in one go.
    EXPECT_EQ(r.err.rfind(expected, 0), 0u) << r.err;
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(folder.list(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileStates, ::testing::ValuesIn(kHostileStates), lumo::test::CaseName());

// A stray NUL byte is named as what it is, not read as a sign of UTF-16 text.
TEST(States, ANulByteIsReportedWhereItIs) {
    TempFolder folder;
    writeSine(folder.file("in.wav"), 440.0, 44100, 1, 0.3);
    std::string text = stateText(Values{});
    text.insert(text.find("name ="), std::string(1, '\0'));
    writeText(folder.file("state.plist"), text);
    RunResult r = runTuner({"analyze", "--state", folder.file("state.plist"), folder.file("in.wav")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("state.plist:4: not a saved tuner state (unexpected character 0x00"), std::string::npos)
        << r.err;
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
}

// The counterpart to the refusals: limits belong to the range. Between them the two states put
// Reference Pitch, Tonic and Transpose at both of their ends.
TEST(States, TheEdgesOfEveryRangeAreTaken) {
    TempFolder folder;
    writeSine(folder.file("in.wav"), 440.0, 44100, 1, 0.3);
    for (const Values& v : {Values{349, 0, 11, -11}, Values{499.9f, 1, 0, 11}}) {
        // cpu-load and version are given as plain text here, not in the <*I…> form, so this also
        // shows that text is accepted where it reads as a number.
        writeText(folder.file("state.plist"), stateText(v, {{"cpu-load", "0.5"}, {"version", "0"}}));
        RunResult r = runTuner({"analyze", "--state", folder.file("state.plist"), folder.file("in.wav")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

}  // namespace
