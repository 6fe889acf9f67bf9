// Outputs that must not replace what stands under their names, signals in the
// middle of the work, picture folders, standard input and the options of every
// command: whatever the program refuses, it refuses before any work, in one
// line, leaving every file as it was.
#include "NamedCase.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace hosttest;

namespace {

// Name → file type and contents of everything in a folder, one level down.
std::map<std::string, std::string> snapshotOf(const std::string& folder) {
    // An ordered map, so two snapshots compare equal whatever order the folder was listed in.
    std::map<std::string, std::string> out;
    for (const std::string& name : listFolder(folder)) {
        std::string path = folder + "/" + name;
        // Filled by lstat, which describes a link itself, so a link replaced by a regular file
        // shows up as a difference.
        struct stat st{};
        ::lstat(path.c_str(), &st);
        // Just the file type bits: a change of permissions does not alter the snapshot.
        std::string what = std::to_string(st.st_mode & S_IFMT) + ":";
        // Contents are read for regular files alone, since opening a FIFO that has no writer would
        // block the test. The hash keeps the entry short.
        if (S_ISREG(st.st_mode)) what += std::to_string(std::hash<std::string>()(readBytes(path)));
        // A folder contributes the names inside it, not the contents of those files.
        if (S_ISDIR(st.st_mode))
            for (const std::string& inner : listFolder(path)) what += inner + ",";
        out[name] = what;
    }
    return out;
}

// Leaves a socket file at the path and returns false if that fails. Binding creates the file, and
// closing the descriptor does not remove it, so the entry stays for the test with nobody
// listening.
bool makeSocket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array that also needs a terminating NUL, so a path of exactly its
    // size is already too long. A deeply nested temporary folder can run into this.
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return made;
}

struct HostileOutput : lumo::test::NamedCase {
    // The braces are stripped and the rest is joined to the folder path, so {./o.wav} becomes a
    // second spelling of {o.wav}.
    std::vector<std::string> args;  // {name} is a file of the fixture folder
    int exitCode;
    const char* says;
};

// Exit code 1 stands for a place or file type that cannot be written, 2 for a command line that
// contradicts itself. In the rows with o.wav that file does not exist yet, so a clash between two
// outputs has to be noticed without an existing file to compare.
const HostileOutput kHostileOutputs[] = {
    {"StateOnADevice", {"--save-state", "{dev}"}, 1, "dev: is a device, not a file"},
    {"SheetOnAFifo", {"--sheet", "{fifo}"}, 1, "fifo: is a FIFO, not a file"},
    {"OutputOnASocket", {"--output", "{sock.wav}"}, 1, "sock.wav: is a socket, not a file"},
    {"StateOnAFolder", {"--save-state", "{folder}"}, 1, "folder: is a folder, not a file"},
    {"StateThroughALinkToAFifo", {"--save-state", "{fifo-link}"}, 1, "is a FIFO, not a file"},
    {"StateOverTheInput", {"--save-state", "{in.wav}"}, 2, "--save-state must not name the input file"},
    {"SheetOverTheInputByALink", {"--sheet", "{in-link.wav}"}, 2, "--sheet must not name the input file"},
    {"OutputOverTheInputByAHardLink", {"--output", "{in-hard.wav}"}, 2, "--output must not name the input file"},
    {"PicturesOverTheInput", {"--png", "{in.wav}"}, 2, "--png must not name the input file"},
    {"TwoOutputsOnOneName", {"--output", "{o.wav}", "--save-state", "{./o.wav}"}, 2,
     "--save-state must not name the same file as --output"},
    {"SheetAndStateOnOneLink", {"--save-state", "{o.wav}", "--sheet", "{o-link.wav}"}, 2,
     "--sheet must not name the same file as --save-state"},
    {"OutputTypeLibsndfileCannotWrite", {"--output", "{o.xyz}"}, 1, "cannot write .xyz files"},
    {"PictureFolderHoldingFiles", {"--png", "{full}"}, 1, "full: the folder holds files already"},
    {"ForceWithoutPictures", {"--force"}, 2, "--force applies to --png only"},
};

class HostileOutputs : public ::testing::TestWithParam<HostileOutput> {};

// Builds the same set of obstacles for each row, then runs analyze on in.wav with the row's
// options. Comparing snapshots covers names, types and the contents of regular files at the top
// level, so an overwritten input is noticed as well as a new file.
TEST_P(HostileOutputs, AreRefusedBeforeAnyWorkAndLeaveEverythingAsItWas) {
    const HostileOutput& c = GetParam();
    TempFolder folder;
    writeSine(folder.file("in.wav"), 440.0, 44100, 1, 0.3);
    // No process holds the other end, so a program that simply opened this FIFO for writing would
    // hang instead of reporting an error.
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0644), 0);
    // The .wav ending makes the name acceptable as audio output, which leaves the socket as the
    // reason for refusal.
    ASSERT_TRUE(makeSocket(folder.file("sock.wav")));
    ASSERT_EQ(::mkdir(folder.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.file("full").c_str(), 0755), 0);
    writeText(folder.file("full/notes.txt"), "mine\n");
    // Link targets are relative and resolve against the folder that holds the link, not the
    // working directory of the test.
    ASSERT_EQ(::symlink("fifo", folder.file("fifo-link").c_str()), 0);
    ASSERT_EQ(::symlink("in.wav", folder.file("in-link.wav").c_str()), 0);
    // Dangling on purpose: o.wav is never created here, yet a row expects this link and o.wav to
    // be recognised as one output.
    ASSERT_EQ(::symlink("o.wav", folder.file("o-link.wav").c_str()), 0);
    // A hard link has no target to resolve; it shares just the file's identity with in.wav, so
    // comparing resolved paths would miss it.
    ASSERT_EQ(::link(folder.file("in.wav").c_str(), folder.file("in-hard.wav").c_str()), 0);
    // A device node of our own (as /dev/full), where we may make one.
    const bool haveDevice = ::mknod(folder.file("dev").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    std::vector<std::string> args{"analyze"};
    for (const std::string& a : c.args) {
        // Creating a device node usually needs privileges. The skip touches just the row that
        // names {dev}, so the others run without them.
        if (a == "{dev}" && !haveDevice) GTEST_SKIP() << "cannot make a device node here";
        // For "{in.wav}", 8 characters long, substr(1, 6) gives "in.wav". Arguments in the table
        // must not be empty, because front() needs a first character.
        args.push_back(a.front() == '{' ? folder.file(a.substr(1, a.size() - 2)) : a);
    }
    // The input comes last, after the row's options and their values.
    args.push_back(folder.file("in.wav"));
    const auto before = snapshotOf(folder.path());

    RunResult r = runTuner(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;  // refused before the audio
    EXPECT_EQ(snapshotOf(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileOutputs, ::testing::ValuesIn(kHostileOutputs), lumo::test::CaseName());

// Covers both kinds of link: one whose target exists and is replaced, and one whose target has yet
// to be made. Both targets lie in another folder than their links.
TEST(Outputs, ALinkIsFollowedAndItsTargetReplacedInItsOwnFolder) {
    TempFolder folder;
    writeSine(folder.file("in.wav"), 440.0, 44100, 1, 0.3);
    ASSERT_EQ(::mkdir(folder.file("elsewhere").c_str(), 0755), 0);
    // The old text lacks the word "version", so finding that word afterwards proves the contents
    // were replaced.
    writeText(folder.file("elsewhere/state.plist"), "old\n");
    ::chmod(folder.file("elsewhere/state.plist").c_str(), 0600);
    ASSERT_EQ(::symlink("elsewhere/state.plist", folder.file("state-link.plist").c_str()), 0);
    // A link whose target does not exist yet gets its target made.
    ASSERT_EQ(::symlink("elsewhere/new.wav", folder.file("out-link.wav").c_str()), 0);

    RunResult r = runTuner({"analyze", "--save-state", folder.file("state-link.plist"), "--output",
                            folder.file("out-link.wav"), folder.file("in.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    struct stat st{};
    // lstat looks at the link itself; if the program had renamed its new file over the link, a
    // regular file would stand here.
    ASSERT_EQ(::lstat(folder.file("state-link.plist").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(readBytes(folder.file("elsewhere/state.plist")).find("version"), std::string::npos);
    // stat follows the path to the file proper, whose mode is the one that has to survive.
    ASSERT_EQ(::stat(folder.file("elsewhere/state.plist").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the replaced file keeps its permissions
    ASSERT_EQ(::lstat(folder.file("out-link.wav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Exact equality: the audio passes through the analysis without a sample being altered.
    EXPECT_EQ(readPlanes(folder.file("elsewhere/new.wav")), readPlanes(folder.file("in.wav")));
    // The full listing also shows that no temporary file is left beside the targets.
    EXPECT_EQ(listFolder(folder.file("elsewhere")), (std::vector<std::string>{"new.wav", "state.plist"}));
}

// The table above has devices, FIFOs and sockets refused as outputs; /dev/stdout is accepted even
// though it may lead to something other than a regular file.
TEST(Outputs, StandardOutputIsWrittenDirectly) {
    TempFolder folder;
    writeSine(folder.file("in.wav"), 440.0, 44100, 1, 0.3);
    RunResult r = runTuner({"analyze", "--json", "--save-state", "/dev/stdout", folder.file("in.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("version = "), std::string::npos) << r.out;
}

TEST(Outputs, NaNInAFormatWithoutItIsWrittenAsZeroWithOneWarning) {
    TempFolder folder;
    std::vector<float> samples(20000);
    // Puts NaN at 7, 1007, and so on up to 19007: 20 of the 20000 samples, the number the warning
    // must give. The rest is a quiet sine that can be compared afterwards.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = i % 1000 == 7 ? NAN : 0.25f * std::sin(0.06f * float(i));
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    // A float WAV can carry NaN, so the values reach the program as they are.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(folder.file("nan.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    // This call counts frames, not samples; with one channel the two numbers agree.
    sf_writef_float(f, samples.data(), sf_count_t(samples.size()));
    sf_close(f);
    // FLAC holds no floats, so the float recording goes in as 24-bit integers.
    RunResult r = runTuner({"analyze", "--output", folder.file("out.flac"), folder.file("nan.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("20 samples were not numbers (NaN); written as 0"), std::string::npos) << r.err;
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    auto planes = readPlanes(folder.file("out.flac"));
    ASSERT_EQ(planes.size(), 1u);
    // The same length as before: a NaN is replaced in its place, not dropped.
    ASSERT_EQ(planes[0].size(), samples.size());
    EXPECT_EQ(planes[0][7], 0.0f);
    // The neighbour of a NaN keeps its value. The tolerance leaves room for rounding to integers,
    // where a 24-bit step is about 1.2e-7.
    EXPECT_NEAR(planes[0][8], samples[8], 1e-4);
}

// The WAV bytes of a tone, to feed through a pipe.
std::string wavBytes(double seconds, int channels = 2, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
    // The format argument decides what the bytes are, so passing a FLAC format yields FLAC and not
    // WAV. The file is just a way to have them encoded; the bytes are returned as a string.
    TempFolder scratch;
    writeSine(scratch.file("t"), 440.0, 44100, channels, seconds, format);
    return readBytes(scratch.file("t"));
}

// Polls the condition every 10 ms and gives up with false after about 20 seconds. The steady clock
// keeps the limit right if the system time is changed meanwhile.
bool waitFor(const std::function<bool()>& ready) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The name inherited from NamedCase must be the signal's own name, because the test looks for it
// in the message on stderr.
struct Interruption : lumo::test::NamedCase {
    int signal;
    int exitCode;
};

class Interrupted : public ::testing::TestWithParam<Interruption> {};

// Starts the program with all four kinds of output, feeds it part of its input, waits until it has
// demonstrably begun writing, and then sends the signal. The order matters: a signal sent too
// early would find nothing to clean up and prove little.
TEST_P(Interrupted, LeavesNoTemporaryFileAndTheOldOutputsAsTheyWere) {
    const Interruption& c = GetParam();
    TempFolder folder;
    // Old files under two of the output names, to show that an interrupted run does not replace
    // them.
    writeText(folder.file("out.wav"), "old output\n");
    writeText(folder.file("state.plist"), "old state\n");
    const auto before = snapshotOf(folder.path());
    // The names are relative to the folder passed as second argument; the final "-" makes the
    // program read its audio from standard input.
    RunningTuner tuner({"analyze", "--output", "out.wav", "--save-state", "state.plist", "--png", "pictures",
                        "--sheet", "sheet.png", "-"},
                       folder.path());
    const std::string wav = wavBytes(8.0);
    // Half the audio: the program then waits for the rest, in the middle of its work.
    ASSERT_TRUE(tuner.feed(wav.substr(0, wav.size() / 2)));
    // A temporary picture folder that already holds something proves that work is under way.
    // Should its prefix change in the program, this wait would time out and fail the test.
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& name : listFolder(folder.path()))
            if (name.rfind(".pictures.partial-", 0) == 0 && !listFolder(folder.file(name)).empty()) return true;
        return false;
    }));
    tuner.signal(c.signal);
    RunResult r = tuner.finish();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(std::string("lumo-tuner: interrupted by ") + c.name), std::string::npos) << r.err;
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    // Neither the picture folder, its partial twin nor the sheet may appear, and the two old files
    // must keep their contents.
    EXPECT_EQ(snapshotOf(folder.path()), before);
}

// The codes follow the shell convention of 128 plus the signal number: SIGINT is 2 and gives 130,
// SIGTERM 15 gives 143, SIGHUP 1 gives 129.
const Interruption kInterruptions[] = {{"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}, {"SIGHUP", SIGHUP, 129}};
INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::ValuesIn(kInterruptions), lumo::test::CaseName());

TEST(StandardInput, ReadsWhatLibsndfileReadsFromAPipeAndRefusesTheRestClearly) {
    {
        RunningTuner tuner({"analyze", "-"});
        tuner.feed(wavBytes(1.0));
        RunResult r = tuner.finish();
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The piped tone is 440 Hz, which the tuner names A4 at its standard reference.
        EXPECT_NE(r.out.find("A4"), std::string::npos) << r.out;
    }
    {
        RunningTuner tuner({"analyze", "-"});
        // The same tone as FLAC, which is refused when it comes through a pipe; the message has to
        // name that cause.
        tuner.feed(wavBytes(1.0, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
        RunResult r = tuner.finish();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("standard input: this audio cannot be read from a pipe"), std::string::npos) << r.err;
        EXPECT_EQ(lineCount(r.err), 1) << r.err;
    }
}

TEST(PictureFolders, TwoInputsOfOneNameGetTwoFolders) {
    TempFolder folder;
    ::mkdir(folder.file("a").c_str(), 0755);
    ::mkdir(folder.file("b").c_str(), 0755);
    // Both inputs share the base name "take", from which the picture folder takes its name; the
    // second one gets the suffix -2 so that it does not mix with the first.
    writeSine(folder.file("a/take.wav"), 440.0, 44100, 1, 0.5);
    writeSine(folder.file("b/take.wav"), 330.0, 44100, 1, 0.5);
    RunResult r = runTuner({"analyze", "--png", folder.file("pictures"), folder.file("a/take.wav"),
                            folder.file("b/take.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(listFolder(folder.file("pictures")), (std::vector<std::string>{"take", "take-2"}));
    EXPECT_FALSE(listFolder(folder.file("pictures/take")).empty());
    EXPECT_FALSE(listFolder(folder.file("pictures/take-2")).empty());
    // The exact listing also rules out a leftover temporary folder.
    EXPECT_EQ(listFolder(folder.path()), (std::vector<std::string>{"a", "b", "pictures"}));
}

// Three runs on one folder: the first fills it, the second is refused because it is no longer
// empty, and the third uses --force.
TEST(PictureFolders, ARerunIsRefusedAndForceReplacesOnlyThePictures) {
    TempFolder folder;
    writeSine(folder.file("in.wav"), 440.0, 44100, 1, 0.5);
    const std::string pictures = folder.file("pictures");
    ASSERT_EQ(runTuner({"analyze", "--png", pictures, folder.file("in.wav")}).exitCode, 0);
    const std::vector<std::string> first = listFolder(pictures);
    ASSERT_FALSE(first.empty());

    RunResult again = runTuner({"analyze", "--png", pictures, folder.file("in.wav")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("holds files already (--force"), std::string::npos) << again.err;

    // The time in this name, 99 s, lies far beyond the 0.5 s tone, so the new run cannot write a
    // picture of that name. Its absence afterwards shows that old pictures are removed, not merely
    // overwritten.
    writeText(pictures + "/panel-0099.000s.png", "a stale picture");
    writeText(pictures + "/notes.txt", "mine");
    RunResult forced = runTuner({"analyze", "--png", pictures, "--force", folder.file("in.wav")});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    // The same input gives the same picture names, so the result is the first listing plus the
    // user's notes. The list is sorted again because the folder listing is compared in order.
    std::vector<std::string> expected = first;
    expected.push_back("notes.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listFolder(pictures), expected);
    EXPECT_EQ(listFolder(folder.path()), (std::vector<std::string>{"in.wav", "pictures"}));
}

TEST(GlobalOptions, WorkBeforeOrAfterTheCommand) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;  // on stdout for 0, on stderr otherwise
    };
    // Kept in a named variable because the cases below store a pointer into it; a temporary string
    // would be gone before the loop reads it.
    const std::string version = std::string("lumo-tuner ") + LUMO_VERSION + "\n";
    // The bundle option appears in three forms: before the command, joined with "=", and after the
    // command.
    const Case cases[] = {
        {{"--version"}, 0, version.c_str()},
        {{"analyze", "--version"}, 0, version.c_str()},
        {{"--help", "analyze"}, 0, "usage: lumo-tuner analyze"},
        {{"demo", "--help"}, 0, "usage: lumo-tuner demo"},
        {{"--bundle", "/no/such/bundle", "temperaments"}, 1, "no tuner component bundle"},
        {{"--bundle=/no/such/bundle", "demo"}, 1, "no tuner component bundle"},
        {{"temperaments", "--bundle", "/no/such/bundle"}, 1, "no tuner component bundle"},
        {{"--frobnicate", "temperaments"}, 2, "unknown option --frobnicate before the command"},
    };
    for (const Case& c : cases) {
        RunResult r = runTuner(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << r.err;
        // Requested output is looked for on stdout, a refusal on stderr.
        const std::string& said = c.exitCode == 0 ? r.out : r.err;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.args[0] << ": " << said;
    }
}

}  // namespace
