// A scale chosen inside a host: the host sets the .scl and .kbm file
// parameters with patch:Set, the worker reads them, the outputs follow the
// scale, and the plug-in tells the choice on its notify port. An empty path
// takes the scale back, a malformed file is refused with one line in the
// host's log, and a session keeps the files by content.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "LilvRunner.h"
#include "NamedCase.h"
#include "PatchMessages.h"
#include "ScaleParameters.h"
#include "SteadyTone.h"
#include "TestFiles.h"
#include "TunerPorts.h"

namespace {

using lumo::lv2::LilvRunner;
using lumo::lv2::Worker;

constexpr uint32_t kSlice = 512;

std::string edo19() {
    std::string scl = "! 19-edo.scl\n19 equal divisions of the octave\n 19\n!\n";
    for (int k = 1; k < 19; ++k) scl += std::to_string(1200.0 * k / 19) + "\n";
    return scl + "2/1\n";
}
// Degree 0 on key 69 at 440 Hz.
const char* const kA440Map = "! a440.kbm\n0\n0\n127\n69\n69\n440.0\n0\n";

// What the notify port told in the last run: each property's value by URI.
std::map<std::string, std::string> told(const LilvRunner& host) {
    const lumo::lv2::PatchUrids urids(host.uridMap());
    const std::pair<LV2_URID, const char*> names[] = {{urids.scaleFile, lumo::lv2::kScaleFileUri},
                                                      {urids.scaleMapFile, lumo::lv2::kScaleMapFileUri},
                                                      {urids.scaleText, lumo::lv2::kScaleStateKey},
                                                      {urids.scaleMapText, lumo::lv2::kScaleMapStateKey}};
    std::map<std::string, std::string> values;
    host.forEachEvent(host.port("notify"), [&](const LV2_Atom& atom) {
        const auto* body = reinterpret_cast<const uint8_t*>(&atom + 1);
        LV2_Atom_Object_Body object;
        std::memcpy(&object, body, sizeof object);
        if (object.otype != urids.set) return;
        const LV2_URID property = lumo::lv2::patchProperty(body, atom.size, urids);
        const lumo::lv2::PropertyValue value = lumo::lv2::findProperty(body, atom.size, urids.value);
        ASSERT_TRUE(value.found);
        for (const auto& [urid, uri] : names)
            if (urid == property) values[uri] = std::string(reinterpret_cast<const char*>(body + value.offset));
    });
    return values;
}

// Sends an event, then runs until the worker's answer is in and told: the
// job goes in the first run, the answer comes back after the next, and is
// told in the one after.
std::map<std::string, std::string> send(LilvRunner& host, const std::vector<uint64_t>& event) {
    host.sendEvent(host.port("control"), reinterpret_cast<const LV2_Atom*>(event.data()));
    std::map<std::string, std::string> values;
    for (int run = 0; run < 3; ++run) {
        host.run(kSlice);
        host.waitForWorker();
        for (auto& [uri, value] : told(host)) values[uri] = value;
    }
    return values;
}

struct Reading {
    float note, degree, preciseCents;
};

Reading play(LilvRunner& host, double rate, double hz) {
    playSteadyTone(host, rate, hz, kSlice);
    host.run(kSlice);
    return {host.control("note"), host.control("degree"), host.control("precise_cents")};
}

const double kDegree3 = 440.0 * std::pow(2.0, 3.0 / 19.0);
const double kEqualE4 = 440.0 * std::pow(2.0, -5.0 / 12.0);

struct Case : lumo::test::NamedCase {
    Worker worker;
    double rate;
};

class ScaleChoice : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        hosttest::writeText(scl(), edo19());
        hosttest::writeText(kbm(), kA440Map);
        host = std::make_unique<LilvRunner>(lumo::lv2::kMonoUri, GetParam().rate, kSlice, LUMO_LV2_BUNDLE,
                                            GetParam().worker);
        host->activate();
    }
    std::string scl() const { return files.file("19-edo.scl"); }
    std::string kbm() const { return files.file("a440.kbm"); }

    hosttest::TempFolder files;
    std::unique_ptr<LilvRunner> host;
};

TEST_P(ScaleChoice, TheFilesSetTheScaleAndAnEmptyPathTakesItBack) {
    const double rate = GetParam().rate;
    std::map<std::string, std::string> t = send(*host, patchSet(*host, lumo::lv2::kScaleFileUri, scl()));
    EXPECT_EQ(t[lumo::lv2::kScaleFileUri], scl());
    EXPECT_EQ(t[lumo::lv2::kScaleStateKey], edo19());
    t = send(*host, patchSet(*host, lumo::lv2::kScaleMapFileUri, kbm()));
    EXPECT_EQ(t[lumo::lv2::kScaleFileUri], scl());
    EXPECT_EQ(t[lumo::lv2::kScaleMapFileUri], kbm());
    EXPECT_EQ(t[lumo::lv2::kScaleMapStateKey], kA440Map);

    const Reading r = play(*host, rate, kDegree3);
    EXPECT_EQ(r.note, 72.0f) << rate;
    EXPECT_EQ(r.degree, 3.0f) << rate;
    EXPECT_NEAR(r.preciseCents, 0.0f, 0.05f) << rate;

    // A patch:Get is answered with the choice as it stands.
    t = send(*host, patchGet(*host));
    EXPECT_EQ(t[lumo::lv2::kScaleFileUri], scl());

    t = send(*host, patchSet(*host, lumo::lv2::kScaleFileUri, ""));
    EXPECT_EQ(t[lumo::lv2::kScaleFileUri], "");
    EXPECT_EQ(t[lumo::lv2::kScaleStateKey], "");
    const Reading equal = play(*host, rate, kEqualE4);
    EXPECT_EQ(equal.note, 64.0f) << rate;
    EXPECT_EQ(equal.degree, 4.0f) << rate;
    EXPECT_NEAR(equal.preciseCents, 0.0f, 0.05f) << rate;
    EXPECT_TRUE(host->logLines().empty());
}

// Refused files leave the scale in use as it was, each with one line.
TEST_P(ScaleChoice, AMalformedOrMissingFileIsRefusedWithOneLine) {
    send(*host, patchSet(*host, lumo::lv2::kScaleFileUri, scl()));
    send(*host, patchSet(*host, lumo::lv2::kScaleMapFileUri, kbm()));
    struct Refusal {
        const char* property;
        std::string file, text, says;
    };
    const Refusal refusals[] = {
        {lumo::lv2::kScaleFileUri, files.file("bad.scl"), "bad\n3\n100.0\n3/0\n2/1\n", files.file("bad.scl") + ":4: "},
        {lumo::lv2::kScaleFileUri, files.file("short.scl"), "short\n3\n100.0\n", files.file("short.scl") + ":"},
        {lumo::lv2::kScaleMapFileUri, files.file("bad.kbm"), "0\n0\n127\n60\n69\n-440\n0\n", files.file("bad.kbm") + ":"},
        {lumo::lv2::kScaleFileUri, files.file("missing.scl"), "", files.file("missing.scl") + ": cannot read"},
    };
    size_t lines = 0;
    for (const Refusal& refusal : refusals) {
        if (!refusal.text.empty()) hosttest::writeText(refusal.file, refusal.text);
        const std::map<std::string, std::string> t = send(*host, patchSet(*host, refusal.property, refusal.file));
        EXPECT_TRUE(t.empty()) << refusal.file;
        const std::vector<std::string> log = host->logLines();
        ASSERT_EQ(log.size(), ++lines) << refusal.file;
        EXPECT_NE(log.back().find(refusal.says), std::string::npos) << log.back();
        EXPECT_EQ(log.back().find('\n'), log.back().size() - 1) << log.back();
        const Reading r = play(*host, GetParam().rate, kDegree3);
        EXPECT_EQ(r.degree, 3.0f) << refusal.file;
        EXPECT_NEAR(r.preciseCents, 0.0f, 0.05f) << refusal.file;
    }
}

// Chosen by file, saved, and read in another folder with the files gone: the
// same outputs, and the texts told again for a UI.
TEST_P(ScaleChoice, ASessionKeepsTheChosenFilesByContent) {
    const double rate = GetParam().rate;
    send(*host, patchSet(*host, lumo::lv2::kScaleFileUri, scl()));
    send(*host, patchSet(*host, lumo::lv2::kScaleMapFileUri, kbm()));
    const Reading before = play(*host, rate, kDegree3 * std::pow(2.0, 4.0 / 1200));
    hosttest::TempFolder saved;
    host->saveState(saved.path());
    std::filesystem::remove(scl());
    std::filesystem::remove(kbm());

    LilvRunner again(lumo::lv2::kMonoUri, rate, kSlice, LUMO_LV2_BUNDLE, GetParam().worker);
    again.activate();
    again.restoreState(saved.path());
    again.run(kSlice);
    std::map<std::string, std::string> t = told(again);
    EXPECT_EQ(t[lumo::lv2::kScaleFileUri], "");
    EXPECT_EQ(t[lumo::lv2::kScaleStateKey], edo19());
    EXPECT_EQ(t[lumo::lv2::kScaleMapStateKey], kA440Map);
    const Reading after = play(again, rate, kDegree3 * std::pow(2.0, 4.0 / 1200));
    EXPECT_EQ(after.note, before.note);
    EXPECT_EQ(after.degree, 3.0f);
    EXPECT_EQ(std::memcmp(&after.preciseCents, &before.preciseCents, sizeof(float)), 0)
        << after.preciseCents << " for " << before.preciseCents;
    EXPECT_NEAR(after.preciseCents, 4.0f, 0.05f);
}

// The host saves while the audio runs and scales come and go on the worker
// thread: each save holds a whole scale with its map, or none.
TEST(ScaleChoiceRace, SavesRaceTheChoiceAndHoldAWholeScaleOrNone) {
    hosttest::TempFolder files;
    hosttest::writeText(files.file("19-edo.scl"), edo19());
    hosttest::writeText(files.file("a440.kbm"), kA440Map);
    LilvRunner host(lumo::lv2::kMonoUri, 48000.0, kSlice, LUMO_LV2_BUNDLE, Worker::Thread);
    host.activate();
    send(host, patchSet(host, lumo::lv2::kScaleMapFileUri, files.file("a440.kbm")));
    const std::vector<uint64_t> choose = patchSet(host, lumo::lv2::kScaleFileUri, files.file("19-edo.scl"));
    const std::vector<uint64_t> unset = patchSet(host, lumo::lv2::kScaleFileUri, "");
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        for (uint64_t n = 0; !stop.load(); ++n) {
            if (n % 8 == 0)
                host.sendEvent(host.port("control"), reinterpret_cast<const LV2_Atom*>((n % 16 ? unset : choose).data()));
            host.run(kSlice);
            host.waitForWorker();
        }
    });
    hosttest::TempFolder saves;
    for (int i = 0; i < 40; ++i) {
        const std::string dir = saves.file(std::to_string(i));
        std::filesystem::create_directory(dir);
        host.saveState(dir);
        const std::string state = hosttest::readBytes(dir + "/state.ttl");
        const bool scale = state.find("urn:lumo:strobe-tuner#scale>") != std::string::npos;
        if (scale) {
            EXPECT_NE(state.find("1136.842105"), std::string::npos) << state;
        }
        EXPECT_NE(state.find("440.0"), std::string::npos) << state;
    }
    stop.store(true);
    audio.join();
    EXPECT_TRUE(host.logLines().empty());
}

INSTANTIATE_TEST_SUITE_P(WorkersAndRates, ScaleChoice,
                         ::testing::Values(Case{{"worker_44100"}, Worker::Inline, 44100.0},
                                           Case{{"thread_worker_48000"}, Worker::Thread, 48000.0},
                                           Case{{"worker_96000"}, Worker::Inline, 96000.0},
                                           Case{{"thread_worker_192000"}, Worker::Thread, 192000.0}),
                         lumo::test::CaseName());

}  // namespace
