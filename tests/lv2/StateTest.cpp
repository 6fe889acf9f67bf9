// The plug-in's state in lilv's own save and restore: the ports come back, and
// the temperament comes back by its title even where a grown list has moved
// its number; a title the list does not hold leaves the port's number.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LilvRunner.h"
#include "TestFiles.h"
#include "TunerPorts.h"
#include "TunerUnitProperties.h"

namespace {

using lumo::lv2::LilvRunner;

constexpr double kRate = 48000.0;
constexpr uint32_t kSlice = 480;

// The cents a steady tone reads after half a second.
float centsOf(LilvRunner& host, double hz) {
    const uint32_t in = host.audioInputs()[0];
    for (uint64_t frame = 0; frame < uint64_t(kRate / 2); frame += kSlice) {
        float* buffer = host.audio(in);
        for (uint32_t i = 0; i < kSlice; ++i) buffer[i] = float(0.5 * std::sin(2 * M_PI * hz * double(frame + i) / kRate));
        host.run(kSlice);
    }
    return host.control("cents");
}

// Temperaments disagree on E.
float centsOfE(LilvRunner& host) { return centsOf(host, 440.0 * std::pow(2.0, -5.0 / 12.0)); }

float centsUnder(float tuning) {
    LilvRunner host(lumo::lv2::kMonoUri, kRate, kSlice, LUMO_LV2_BUNDLE);
    host.activate();
    host.control("tuning") = tuning;
    return centsOfE(host);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The state as a session saved while the temperament was Tuning `number`:
// the port's value and the number beside the title.
std::string savedAsTuning(const std::string& state, int number) {
    const std::regex port("(lv2:symbol \"tuning\" ;\\s*pset:value )[-0-9.e]+");
    const std::regex beside("(<urn:lumo:strobe-tuner#tuning> \")[0-9]+");
    EXPECT_TRUE(std::regex_search(state, port)) << state;
    EXPECT_TRUE(std::regex_search(state, beside)) << state;
    // Two-digit group references: the replacement starts with a digit.
    const std::string n = std::to_string(number);
    return std::regex_replace(std::regex_replace(state, port, "$01" + n + ".0"), beside, "$01" + n);
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class State : public ::testing::Test {
protected:
    // Saved with Werckmeister III (Tuning 12 in the shipped list) at A = 415.
    void SetUp() override {
        LilvRunner host(lumo::lv2::kMonoUri, kRate, kSlice, LUMO_LV2_BUNDLE);
        host.activate();
        host.control("tuning") = 12.0f;
        host.control("reference") = 415.0f;
        host.saveState(folder.path());
        saved = readFile(folder.file("state.ttl"));
    }

    std::unique_ptr<LilvRunner> restored(const std::string& state) {
        writeFile(folder.file("state.ttl"), state);
        auto host = std::make_unique<LilvRunner>(lumo::lv2::kMonoUri, kRate, kSlice, LUMO_LV2_BUNDLE);
        host->activate();
        host->restoreState(folder.path());
        EXPECT_EQ(host->control("reference"), 415.0f);
        host->control("reference") = 440.0f;  // the comparisons are made at A = 440
        return host;
    }

    float restoredCents(const std::string& state, float* tuningPort = nullptr, float changeTo = -1.0f) {
        const auto host = restored(state);
        if (tuningPort) *tuningPort = host->control("tuning");
        if (changeTo >= 0.0f) host->control("tuning") = changeTo;
        return centsOfE(*host);
    }

    hosttest::TempFolder folder;
    std::string saved;
};

TEST_F(State, NamesTheTemperamentAndRestoresThePorts) {
    EXPECT_NE(saved.find("\"Werckmeister III\""), std::string::npos) << saved;
    float port = 0;
    EXPECT_TRUE(sameBits(restoredCents(saved, &port), centsUnder(12.0f)));
    EXPECT_EQ(port, 12.0f);
}

TEST_F(State, TitleWinsWhereTheListHasMovedTheNumber) {
    // The session was saved when Werckmeister III was Tuning 5.
    const std::string older = savedAsTuning(saved, 5);
    float port = 0;
    const float cents = restoredCents(older, &port);
    EXPECT_EQ(port, 5.0f);
    EXPECT_TRUE(sameBits(cents, centsUnder(12.0f)));
    EXPECT_FALSE(sameBits(cents, centsUnder(5.0f)));
    // A later choice on the port is taken as it is.
    EXPECT_TRUE(sameBits(restoredCents(older, nullptr, 6.0f), centsUnder(6.0f)));
}

// Once the port has moved, the restored number is a plain number again: the
// title does not come back with it.
TEST_F(State, PortMovedAwayAndBackEndsTheTitlesHold) {
    const auto host = restored(savedAsTuning(saved, 5));
    host->control("tuning") = 6.0f;
    EXPECT_TRUE(sameBits(centsOfE(*host), centsUnder(6.0f)));
    host->control("tuning") = 5.0f;
    EXPECT_TRUE(sameBits(centsOfE(*host), centsUnder(5.0f)));
}

TEST_F(State, UnknownTitleLeavesThePortsNumber) {
    std::string renamed = savedAsTuning(saved, 5);
    renamed = std::regex_replace(renamed, std::regex("\"Werckmeister III\""), "\"Not a temperament\"");
    EXPECT_TRUE(sameBits(restoredCents(renamed), centsUnder(5.0f)));
}

// A number of the wrong type is not taken: the port's number stands.
TEST_F(State, MistypedNumberIsIgnored) {
    std::string mistyped = savedAsTuning(saved, 5);
    mistyped = std::regex_replace(mistyped, std::regex("\"5\"\\^\\^xsd:int"), "\"5\"");
    ASSERT_EQ(mistyped.find("xsd:int"), std::string::npos) << mistyped;
    EXPECT_TRUE(sameBits(restoredCents(mistyped), centsUnder(5.0f)));
}

// A Scala scale and map travel in the state as their texts: a session read
// where the files are not tunes the same, and saves them again.
TEST_F(State, ScaleAndMapComeBackByContent) {
    std::string scl = "19-EDO\\n19\\n";
    for (int k = 1; k <= 19; ++k) scl += std::to_string(1200.0 * k / 19) + "\\n";
    const std::string kbm = "0\\n0\\n127\\n69\\n69\\n440.0\\n0\\n";
    const size_t at = saved.find("state:state [");
    ASSERT_NE(at, std::string::npos) << saved;
    std::string withScale = saved;
    withScale.insert(at + std::strlen("state:state ["), "\n\t\t<urn:lumo:strobe-tuner#scale> \"" + scl +
                                                            "\" ;\n\t\t<urn:lumo:strobe-tuner#scaleMap> \"" + kbm +
                                                            "\" ;");
    const double degree3 = 440.0 * std::pow(2.0, 3.0 / 19.0);
    const auto first = restored(withScale);
    const float cents = centsOf(*first, degree3 * std::pow(2.0, 4.0 / 1200));
    EXPECT_EQ(first->control("note"), 72.0f);  // degree 3 above key 69
    EXPECT_EQ(first->control("degree"), 3.0f);
    EXPECT_NEAR(cents, 4.0f, 1.0f);             // the panel's own detector
    EXPECT_NEAR(first->control("precise_cents"), 4.0f, 0.05f);

    // Saved again and read in another folder, as a session moved elsewhere.
    hosttest::TempFolder again;
    first->saveState(again.path());
    const std::string resaved = readFile(again.file("state.ttl"));
    EXPECT_NE(resaved.find("19-EDO"), std::string::npos) << resaved;
    EXPECT_NE(resaved.find("440.0"), std::string::npos) << resaved;
    LilvRunner second(lumo::lv2::kMonoUri, kRate, kSlice, LUMO_LV2_BUNDLE);
    second.activate();
    second.restoreState(again.path());
    EXPECT_TRUE(sameBits(centsOf(second, degree3 * std::pow(2.0, 4.0 / 1200)), cents));
    EXPECT_EQ(second.control("note"), 72.0f);

    // A state without them is the temperament's again.
    const auto plain = restored(saved);
    EXPECT_TRUE(sameBits(centsOfE(*plain), centsUnder(12.0f)));
}

}  // namespace

namespace {

// The number saved beside the title, or -1 when the state holds none.
int savedNumber(const std::string& state) {
    std::smatch m;
    const std::regex beside("<urn:lumo:strobe-tuner#tuning> \"(-?[0-9]+)\"");
    return std::regex_search(state, m, beside) ? std::stoi(m[1]) : -1;
}

// The host may save while the audio runs, as LV2 allows: here the first run
// after a restore ends the title's rule (the port has moved) while saves go
// on. Each save names what is in effect, the port's temperament.
TEST_F(State, SavesRacingTheRunNameWhatIsInEffect) {
    const auto host = restored(savedAsTuning(saved, 5));
    host->control("tuning") = 3.0f;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load()) host->run(kSlice);
    });
    hosttest::TempFolder saves;
    std::vector<std::string> states;
    for (int i = 0; i < 20; ++i) {
        const std::string dir = saves.file(std::to_string(i));
        std::filesystem::create_directory(dir);
        host->saveState(dir);
        states.push_back(readFile(dir + "/state.ttl"));
    }
    stop.store(true);
    audio.join();
    for (const std::string& state : states) {
        EXPECT_NE(state.find("\"Just intonation (5-limit)\""), std::string::npos) << state;
        EXPECT_EQ(savedNumber(state), 3) << state;
    }
}

// A port outside its range, fractional or NaN is saved as the plug-in uses
// it: the number beside the title in range and whole, the title that
// number's, and the state restored sounds as the saving instance did.
TEST_F(State, SavesThePortsTuningAsUsed) {
    struct Row {
        float port;
        int saved;  // -1: a Tuning without a row, which the port alone names
    };
    for (const Row row : {Row{1.0e9f, -1}, Row{NAN, 0}, Row{2.5f, 2}, Row{-3.0f, 0}, Row{-INFINITY, 0}}) {
        LilvRunner host(lumo::lv2::kMonoUri, kRate, kSlice, LUMO_LV2_BUNDLE);
        host.activate();
        host.control("tuning") = row.port;
        host.control("reference") = 415.0f;
        const float sounded = centsOfE(host);
        host.saveState(folder.path());
        const std::string state = readFile(folder.file("state.ttl"));
        EXPECT_EQ(savedNumber(state), row.saved) << row.port << "\n" << state;
        if (row.saved >= 0) {
            EXPECT_NE(state.find(row.saved == 0 ? "\"Equal Temperament\"" : "\"Fifth-comma meantone\""),
                      std::string::npos)
                << state;
        }
        LilvRunner again(lumo::lv2::kMonoUri, kRate, kSlice, LUMO_LV2_BUNDLE);
        again.activate();
        again.restoreState(folder.path());
        EXPECT_TRUE(sameBits(centsOfE(again), sounded)) << row.port;
    }
}

}  // namespace
