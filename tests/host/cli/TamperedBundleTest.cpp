// Bundles changed after they were installed (a plug-in folder is writable by
// its user): nothing hangs, nothing outside the bundle is read, nothing grows
// without bound, and a bundle that cannot load says what the loader said.
#include "NamedCase.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <sys/stat.h>

using namespace hosttest;
namespace fs = std::filesystem;

namespace {

const fs::path kBuiltBundle = LUMO_COMPONENT_PATH;

// The resource is UTF-16 text.
void writeTemperaments(const fs::path& resources, const std::string& ascii) {
    // The little-endian byte order mark. Each character then becomes itself and a zero byte, 'A'
    // being 41 00, which is right for ASCII only.
    std::string bytes = "\xff\xfe";
    for (char ch : ascii) bytes += std::string{ch, '\0'};
    writeText((resources / "Temperaments.txt").string(), bytes);
}

// Numbering from 1000 keeps the names equally long, so none is the beginning of another and a
// search for one cannot match a different one. With 31 loaded, T1000 to T1030 are in and T1031 is
// the first left out.
std::string manyTemperaments(int count) {
    std::string text = "{\n";
    for (int i = 0; i < count; ++i) text += "  T" + std::to_string(1000 + i) + " = (0,0,0,0,0,0,0,0,0,0,0,0);\n";
    return text + "}\n";
}

struct Tampering : lumo::test::NamedCase {
    // Changes the copy: `component` is its folder, `resources` the panel's resources.
    std::function<void(const fs::path& component, const fs::path& resources, const fs::path& outside)> change;
    std::vector<std::string> args;  // after the command's --bundle
    int exitCode;
    // Fragments, since the lines also hold paths that differ from run to run. Their number is
    // checked as well, so an empty list demands an empty stderr.
    std::vector<const char*> says;     // each one line on stderr
    const char* shows;                 // on stdout, or nullptr
    const char* neverShows;            // on stdout, or nullptr
};

const Tampering kTamperings[] = {
    {"MissingCode",
     [](const fs::path& c, const fs::path&, const fs::path&) { fs::remove(c / "Contents/Linux/LumoStrobeTunerAU.so"); },
     {"temperaments"}, 1, {"LumoStrobeTunerAU.so: cannot open shared object file: No such file or directory)"},
     nullptr, nullptr},
    {"GarbageCode",
     [](const fs::path& c, const fs::path&, const fs::path&) {
         writeText((c / "Contents/Linux/LumoStrobeTunerAU.so").string(), std::string(4096, 'x'));
     },
     {"temperaments"}, 1, {"LumoStrobeTunerAU.so: invalid ELF header)"}, nullptr, nullptr},
    // Shorter than its headers say: the loader would map pages past the end.
    {"TruncatedCode",
     [](const fs::path& c, const fs::path&, const fs::path&) {
         // The first half still begins with a proper ELF header, so this is not the invalid header
         // of the case above and needs an answer of its own.
         const fs::path code = c / "Contents/Linux/LumoStrobeTunerAU.so";
         fs::resize_file(code, fs::file_size(code) / 2);
     },
     {"temperaments"}, 1, {"LumoStrobeTunerAU.so: cut short: "}, nullptr, nullptr},
    {"AnotherLibrarysCode",
     [](const fs::path& c, const fs::path&, const fs::path&) {
         // A sound library that loads, but has no TunerUnitFactory: the failure comes at the
         // symbol lookup, not at loading. The bundle's own file is still there, hence
         // overwrite_existing.
         fs::copy_file(LUMO_FOREIGN_LIBRARY, c / "Contents/Linux/LumoStrobeTunerAU.so",
                       fs::copy_options::overwrite_existing);
     },
     {"temperaments"}, 1, {"LumoStrobeTunerAU.so: undefined symbol: TunerUnitFactory)"}, nullptr, nullptr},
    {"MissingInterfaceFile",
     [](const fs::path&, const fs::path& r, const fs::path&) { fs::remove(r / "LumoStrobeTunerUI.ui"); },
     {"temperaments"}, 1, {"made no view (Unable to load nib for view.)"}, nullptr, nullptr},
    {"TemperamentsAFifo",
     [](const fs::path&, const fs::path& r, const fs::path&) {
         // Opening a fifo for reading blocks until someone opens it for writing, and nobody does
         // here, so a plain open would hang. The file has to go first because mkfifo refuses an
         // existing name.
         fs::remove(r / "Temperaments.txt");
         ::mkfifo((r / "Temperaments.txt").c_str(), 0644);
     },
     {"temperaments"}, 0, {}, "1 temperament besides equal temperament", nullptr},
    {"ResourcesLinkedOutOfTheBundle",
     [](const fs::path&, const fs::path& r, const fs::path& outside) {
         // The order matters: the copy is taken while the real folder exists, and the link can
         // take its name only after the folder is removed. The name Outside is in the linked copy
         // alone, so seeing it on stdout would prove that the link was followed.
         fs::copy(r, outside / "Resources", fs::copy_options::recursive);
         writeTemperaments(outside / "Resources", "{ Outside = (0,0,0,0,0,0,0,0,0,0,0,0); }");
         fs::remove_all(r);
         fs::create_directory_symlink(outside / "Resources", r);
     },
     {"temperaments"}, 1,
     {"LumoStrobeTunerCocoaUI.bundle/Contents/Resources is a link out of the bundle, to "},
     nullptr, "Outside"},
    {"ARatioBeyondTheFloats",
     [](const fs::path&, const fs::path& r, const fs::path&) {
         // 1e39 fits a double but exceeds the largest float, about 3.4e38. Only the table holding
         // it is refused; Fine, after it in the same file, must still load.
         writeTemperaments(r, "{ Broken = (1, 1e39, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1); Fine = (0,0,0,0,0,0,0,0,0,0,0,0); }");
     },
     {"temperaments"}, 0, {"*** Invalid Temperament Pitch Table. ***"}, "1 temperament besides", "Broken"},
    {"TwoHundredTemperaments",
     [](const fs::path&, const fs::path& r, const fs::path&) {
         writeTemperaments(r, manyTemperaments(200));
     },
     {"temperaments"}, 0, {"*** Too many temperaments: only the first 31 are loaded. ***"},
     "31 temperaments besides equal temperament", "T1031"},
    {"TuningPastTheMaximumWithManyTemperaments",
     [](const fs::path&, const fs::path& r, const fs::path&) {
         // Tuning 0 and the 31 loaded temperaments make 0 to 31 valid, so 32 is the first number
         // past the end, although the file lists 200. Both the loading notice and the refusal are
         // expected, one line each.
         writeTemperaments(r, manyTemperaments(200));
     },
     {"analyze", "--tuning", "32", "{wav}"}, 1,
     {"*** Too many temperaments: only the first 31 are loaded. ***", "--tuning 32: no such temperament (0 to 31"},
     nullptr, nullptr},
};

class TamperedBundles : public ::testing::TestWithParam<Tampering> {};

TEST_P(TamperedBundles, AreHandledInOneLineWithoutHangingOrReadingOutside) {
    const Tampering& c = GetParam();
    TempFolder folder;
    const fs::path copy = fs::path(folder.path()) / "LumoStrobeTunerAU.component";
    fs::copy(kBuiltBundle, copy, fs::copy_options::recursive);
    const fs::path resources = copy / "Contents/Resources/LumoStrobeTunerCocoaUI.bundle/Contents/Resources";
    // Makes sure the path is right before anything is changed, since a change made at a wrong path
    // would leave the bundle intact.
    ASSERT_TRUE(fs::exists(resources / "Temperaments.txt"));
    fs::create_directory(fs::path(folder.path()) / "outside");
    c.change(copy, resources, fs::path(folder.path()) / "outside");
    writeSine(folder.file("tone.wav"), 440.0, 44100, 1, 0.3);

    // The command has to stay first, so --bundle goes between it and the case's other arguments.
    std::vector<std::string> args{c.args[0], "--bundle", copy.string()};
    for (size_t i = 1; i < c.args.size(); ++i) args.push_back(c.args[i] == "{wav}" ? folder.file("tone.wav") : c.args[i]);
    RunResult r = runTuner(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    for (const char* line : c.says) EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    // Together with the searches above this rules out extra output: one more line on stderr fails
    // the case even when every expected one is there.
    EXPECT_EQ(lineCount(r.err), long(c.says.size())) << r.err;
    if (c.shows) {
        EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
    }
    if (c.neverShows) {
        EXPECT_EQ(r.out.find(c.neverShows), std::string::npos) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TamperedBundles, ::testing::ValuesIn(kTamperings), lumo::test::CaseName());

}  // namespace
