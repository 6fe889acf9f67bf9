// `lumo-tuner demo` in a fresh folder: the timeline of the six strings, the
// pictures and the overview sheet in ./lumo-demo/.
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>

using namespace hosttest;

namespace {

TEST(Demo, PrintsTheSixStringsAndLeavesThePictures) {
    TempFolder folder;
    RunResult r = runTuner({"demo"}, folder.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    size_t timeline = r.out.find("What the tuner showed");
    ASSERT_NE(timeline, std::string::npos) << r.out;
    // Each open string appears in the timeline, in playing order, in tune at last.
    size_t at = timeline;
    for (const char* note : {"E2", "A2", "D3", "G3", "B3", "E4"}) {
        size_t found = r.out.find(std::string(" ") + note + " ", at);
        ASSERT_NE(found, std::string::npos) << note << "\n" << r.out;
        at = found;
    }
    // The strings played off pitch read so before they are retuned, and in
    // tune after: lines are "start - end note cents measured Hz ideal".
    struct Line {
        std::string note;
        int cents;
        double spread;
    };
    std::vector<Line> lines;
    std::istringstream text(r.out.substr(timeline));
    for (std::string row; std::getline(text, row);) {
        std::istringstream fields(row);
        std::string start, dash, end, note, cents, spread;
        if (!(fields >> start >> dash >> end >> note >> cents >> spread) || dash != "-") continue;
        int value = cents.rfind("\u00B1", 0) == 0 ? 0 : std::stoi(cents);
        lines.push_back({note, value, std::stod(spread.substr(std::string("\u00B1").size()))});
    }
    auto has = [&](const char* note, auto test) {
        return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.note == note && test(l.cents); });
    };
    // A2 is tuned up while it sounds: one reading, low, whose spread spans the retune.
    EXPECT_TRUE(has("A2", [](int c) { return c <= -10; })) << r.out;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.note == "A2" && l.spread >= 6; }))
        << r.out;
    EXPECT_TRUE(has("G3", [](int c) { return c >= 8; })) << r.out;
    EXPECT_TRUE(has("G3", [](int c) { return c == 0; })) << r.out;
    EXPECT_TRUE(has("B3", [](int c) { return c <= -5; })) << r.out;
    for (const char* inTune : {"E2", "D3", "E4"}) EXPECT_TRUE(has(inTune, [](int c) { return c == 0; })) << inTune;

    std::string demo = folder.file("lumo-demo");
    EXPECT_TRUE(exists(demo + "/sheet.png"));
    EXPECT_TRUE(exists(demo + "/guitar.wav"));
    // A picture at each change of note at least, named by its time.
    std::vector<std::string> names = listFolder(demo);
    long pictures = std::count_if(names.begin(), names.end(), [](const std::string& n) {
        return n.rfind("panel-", 0) == 0 && n.size() > 10 && n.substr(n.size() - 5) == "s.png";
    });
    EXPECT_GE(pictures, 6) << r.out;
    // The last picture is taken at the end of the audio, whose length the header gives.
    size_t comma = r.out.rfind(", ", r.out.find('\n', timeline));
    double seconds = std::stod(r.out.substr(comma + 2));
    std::vector<std::string> panels;
    std::copy_if(names.begin(), names.end(), std::back_inserter(panels),
                 [](const std::string& n) { return n.rfind("panel-", 0) == 0; });
    ASSERT_FALSE(panels.empty());
    EXPECT_NEAR(std::stod(panels.back().substr(6)), seconds, 0.006) << panels.back();
    EXPECT_NE(r.out.find("lumo-demo/sheet.png"), std::string::npos) << r.out;
}

}  // namespace
