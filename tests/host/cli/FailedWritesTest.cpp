// Standard output that takes nothing more (a full device, a pipe with no
// reader, a file under a size limit): every command ends with exit code 1 and
// one line saying so, never 0 with half its output.
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace hosttest;

namespace {

struct FailedWrite {
    std::string name;
    std::vector<std::string> args;  // "{tone}" is a one-second tone of the fixture folder
    OutputSink sink;
    const char* reason;
};
void PrintTo(const FailedWrite& c, std::ostream* os) { *os << c.name; }

const OutputSink kFull{OutputSink::Kind::FullDevice, 0, "full"};
const OutputSink kClosedPipe{OutputSink::Kind::ClosedPipe, 0, "closedpipe"};
// Smaller than the shortest of these outputs, a timeline of one reading.
const OutputSink kCapped{OutputSink::Kind::CappedFile, 64, "capped"};

std::vector<FailedWrite> failedWrites() {
    struct Command {
        const char* name;
        std::vector<std::string> args;
        // The demo's pictures fall under a size limit as well; the version fits in it.
        bool underALimit;
    };
    const std::vector<Command> commands = {
        {"analyze", {"analyze", "{tone}"}, true},
        {"analyzejson", {"analyze", "--json", "{tone}"}, true},
        {"temperaments", {"temperaments"}, true},
        {"help", {"--help"}, true},
        {"analyzehelp", {"analyze", "--help"}, true},
        {"version", {"--version"}, false},
        {"demo", {"demo"}, false},
    };
    const std::vector<std::pair<OutputSink, const char*>> sinks = {
        {kFull, "No space left on device"}, {kClosedPipe, "Broken pipe"}, {kCapped, "File too large"}};
    std::vector<FailedWrite> cases;
    for (const Command& command : commands)
        for (const auto& [sink, reason] : sinks)
            if (command.underALimit || sink.kind != OutputSink::Kind::CappedFile)
                cases.push_back({std::string(command.name) + "_" + sink.name, command.args, sink, reason});
    return cases;
}

class FailedWrites : public ::testing::TestWithParam<FailedWrite> {};

TEST_P(FailedWrites, EndWithExitCode1AndOneLine) {
    const FailedWrite& c = GetParam();
    TempFolder folder;
    writeSine(folder.file("tone.wav"), 440, 44100, 1, 1.0);
    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
        if (a == "{tone}") a = folder.file("tone.wav");
    }
    const RunResult r = runTunerInto(c.sink, args, folder.path());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(std::string("lumo-tuner: standard output: write failed (") + c.reason + ")"),
              std::string::npos)
        << r.err;
    if (c.sink.kind == OutputSink::Kind::CappedFile) {
        EXPECT_LE(long(r.out.size()), c.sink.capBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Sinks, FailedWrites, ::testing::ValuesIn(failedWrites()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
