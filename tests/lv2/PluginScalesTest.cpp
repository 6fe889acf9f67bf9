// The plug-in under the user's scales: a Tuning value past the shipped
// temperaments sounds as the user's 12-degree file that the panel lists there,
// a session keeps that temperament by content wherever it is read, and the
// degree port names the shown note's degree, at several rates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "LilvRunner.h"
#include "SteadyTone.h"
#include "TestFiles.h"
#include "TunerPorts.h"

namespace {

using lumo::lv2::LilvRunner;

constexpr uint32_t kSlice = 480;

// XDG_DATA_HOME (and HOME) in a folder of the test's own while it lives, so
// that the developer's own scales never reach the plug-in.
class UserData {
public:
    UserData() {
        for (const char* name : {"XDG_DATA_HOME", "HOME"})
            mBefore.emplace_back(name, std::getenv(name) != nullptr ? std::getenv(name) : "");
        std::filesystem::create_directories(scales());
        setenv("XDG_DATA_HOME", mFolder.path().c_str(), 1);
        setenv("HOME", mFolder.path().c_str(), 1);
    }
    ~UserData() {
        for (const auto& [name, value] : mBefore) setenv(name.c_str(), value.c_str(), 1);
    }
    std::string scales() const { return mFolder.file("lumo-tuner/scales"); }
    void addScale(const std::string& name, const std::string& text) const {
        hosttest::writeText(scales() + "/" + name, text);
    }

private:
    hosttest::TempFolder mFolder;
    std::vector<std::pair<std::string, std::string>> mBefore;
};

void play(LilvRunner& host, double rate, double hz) { playSteadyTone(host, rate, hz, kSlice); }

std::unique_ptr<LilvRunner> plugin(double rate) {
    auto host = std::make_unique<LilvRunner>(lumo::lv2::kMonoUri, rate, kSlice, LUMO_LV2_BUNDLE);
    host->activate();
    return host;
}

// The highest Tuning the bundle's description lists: the shipped temperaments.
int shippedTunings() {
    std::ifstream in(std::string(LUMO_LV2_BUNDLE) + "/LumoStrobeTuner.ttl");
    std::stringstream text;
    text << in.rdbuf();
    const std::string ttl = text.str();
    const size_t from = ttl.find("lv2:symbol \"tuning\"");
    const size_t to = ttl.find("lv2:symbol \"tonic\"", from);
    const std::string port = ttl.substr(from, to - from);
    int highest = -1;
    const std::regex value("rdf:value ([0-9]+)");
    for (std::sregex_iterator it(port.begin(), port.end(), value), end; it != end; ++it)
        highest = std::max(highest, std::stoi((*it)[1]));
    return highest;
}

// A well temperament of the test's own, as cents above C: E at 390 and A at
// 900, so an equal-tempered E reads +10 cents when A is the reference.
std::string wellTemperament(double e) {
    std::string scl = "A test temperament\n12\n";
    const double cents[] = {100, 200, 300, e, 500, 600, 700, 800, 900, 1000, 1100};
    for (double c : cents) scl += std::to_string(c) + "\n";
    return scl + "2/1\n";
}

const double kEqualE4 = 440.0 * std::pow(2.0, -5.0 / 12.0);

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(PluginUserScales, ATuningPastTheShippedOnesSoundsAsTheUsersFile) {
    const UserData data;
    data.addScale("my-well.scl", wellTemperament(390.0));
    std::string nineteen = "19 EDO, not a temperament\n19\n";
    for (int k = 1; k < 19; ++k) nineteen += std::to_string(1200.0 * k / 19) + "\n";
    data.addScale("nineteen.scl", nineteen + "2/1\n");
    const int mine = shippedTunings() + 1;
    ASSERT_GT(mine, 1);
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        const auto host = plugin(rate);
        host->control("tuning") = float(mine);
        play(*host, rate, kEqualE4);
        EXPECT_EQ(host->control("note"), 64.0f) << rate;
        EXPECT_NEAR(host->control("precise_cents"), 10.0f, 0.1f) << rate;
        // Files that are no temperament take no Tuning: the next one is equal temperament.
        host->control("tuning") = float(mine + 1);
        play(*host, rate, kEqualE4);
        EXPECT_NEAR(host->control("precise_cents"), 0.0f, 0.1f) << rate;
    }
}

// Saved where the file is, read where it is gone or says otherwise: the
// session's text wins, and is saved again.
TEST(PluginUserScales, ASessionKeepsTheUsersTemperamentByContent) {
    constexpr double kRate = 48000.0;
    const int mine = shippedTunings() + 1;
    hosttest::TempFolder saved, again;
    float sounded = 0.0f;
    {
        const UserData data;
        data.addScale("my-well.scl", wellTemperament(390.0));
        const auto host = plugin(kRate);
        host->control("tuning") = float(mine);
        play(*host, kRate, kEqualE4);
        sounded = host->control("precise_cents");
        host->saveState(saved.path());
    }
    const std::string state = hosttest::readBytes(saved.file("state.ttl"));
    EXPECT_NE(state.find("\"my-well\""), std::string::npos) << state;
    EXPECT_NE(state.find("A test temperament"), std::string::npos) << state;

    struct Elsewhere {
        const char* what;
        std::string file;  // "": the folder is empty
    };
    for (const Elsewhere& elsewhere : {Elsewhere{"no file", ""}, Elsewhere{"another file", wellTemperament(420.0)}}) {
        const UserData data;
        if (!elsewhere.file.empty()) data.addScale("my-well.scl", elsewhere.file);
        const auto host = plugin(kRate);
        host->restoreState(saved.path());
        EXPECT_EQ(host->control("tuning"), float(mine)) << elsewhere.what;
        play(*host, kRate, kEqualE4);
        EXPECT_TRUE(sameBits(host->control("precise_cents"), sounded))
            << elsewhere.what << ": " << host->control("precise_cents") << " for " << sounded;
        host->saveState(again.path());
        EXPECT_NE(hosttest::readBytes(again.file("state.ttl")).find("A test temperament"), std::string::npos);
        // The port moved by the user is the local list's again.
        host->control("tuning") = 0.0f;
        play(*host, kRate, kEqualE4);
        EXPECT_NEAR(host->control("precise_cents"), 0.0f, 0.1f) << elsewhere.what;
    }
}

// Under a 12-degree temperament the degree counts from the tonic; under a
// scale it is the scale's.
TEST(PluginDegree, IsTheShownNotesDegreeAtEveryRate) {
    const UserData data;
    struct Row {
        float tonic;
        double hz;
        float note, degree;
    };
    const Row rows[] = {{0, kEqualE4, 64, 4}, {9, kEqualE4, 64, 7}, {4, kEqualE4, 64, 0}, {11, 440.0, 69, 10},
                        {0, 261.63, 60, 0}};
    for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
        for (const Row& row : rows) {
            const auto host = plugin(rate);
            host->control("tonic") = row.tonic;
            play(*host, rate, row.hz);
            EXPECT_EQ(host->control("note"), row.note) << rate << " tonic " << row.tonic;
            EXPECT_EQ(host->control("degree"), row.degree) << rate << " tonic " << row.tonic;
        }
}

}  // namespace
