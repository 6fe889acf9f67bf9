// A locked note's target is the one the unlocked reading gives the same key,
// under every tuning the panel can be in: each shipped temperament on a tonic,
// a Scala scale, offsets, a transposition and a stretch curve, alone and
// together. Read on the built panel, a tone just sharp of each note played.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "NamedCase.h"
#include "PanelSession.h"
#include "Signals.h"
#include "TunerParameters.h"
#include "appkit/ClassRegistry.h"
#include "core/NoteLock.h"

namespace lumo::test {
namespace {

constexpr const char* kJustScale =
    "! just.scl\n5-limit just intonation\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";
constexpr const char* kPiano = "A2 110.2 4e-4 1,2,3\nA4 440.1 6e-4 1,2\n";

struct LockCase : NamedCase {
    bool everyTemperament;  // false: equal temperament
    int tonic;
    int transpose;
    const char* offsets;  // "" for none
    const char* scale;    // a .scl text, or nullptr
    const char* stretch;  // a piano file, or nullptr
};

void send(PanelSession& session, const char* selector, NSObject* value) {
    ASSERT_TRUE(ClassRegistry::sendAction(selector, session.panel(), value)) << selector;
}

// As a host's automation: the panel hears of it through its listener.
void setParameter(PanelSession& session, AudioUnitParameterID id, float value) {
    const AudioUnitParameter parameter{session.unit(), id, kAudioUnitScope_Global, 0};
    ASSERT_EQ(AUParameterSet(nullptr, nullptr, &parameter, value, 0), noErr);
    session.settle();
}

class PanelLockTarget : public ::testing::TestWithParam<LockCase> {};

TEST_P(PanelLockTarget, IsTheUnlockedReadingsTargetOfTheSameKey) {
    const LockCase& c = GetParam();
    PanelSession session;
    setParameter(session, kTunerParam_Tonic, float(c.tonic));
    setParameter(session, kTunerParam_Transpose, float(c.transpose));
    send(session, "setOffsets:", make<NSString>(c.offsets).get());
    if (c.scale != nullptr) {
        Ref<NSDictionary> files = NSDictionary::dictionary();
        files->setObject(make<NSString>(c.scale).get(), "scale");
        files->setObject(make<NSString>("just.scl").get(), "scaleFile");
        send(session, "setScale:", files.get());
    }
    if (c.stretch != nullptr) send(session, "setStretch:", make<NSString>(c.stretch).get());
    const int tunings = c.everyTemperament ? int(session.number("temperamentCount")) : 0;
    ASSERT_GE(tunings, c.everyTemperament ? 1 : 0);
    for (int tuning = c.everyTemperament ? 1 : 0; tuning <= tunings; ++tuning) {
        setParameter(session, kTunerParam_Tuning, float(tuning));
        ASSERT_EQ(session.number("tuning"), tuning);
        ASSERT_EQ(session.number("tonic"), c.tonic);
        ASSERT_EQ(session.number("transpose"), c.transpose);
        // Bass to treble: A1, E3, A4, F#5, C7 (concert).
        for (int32_t note : {21, 40, 57, 66, 84}) {
            SCOPED_TRACE("tuning " + std::to_string(tuning) + ", " + core::noteName(note));
            send(session, "setLock:", make<NSString>("").get());
            session.playFromNextBlock(sine(440.0 * std::exp2((note - 57 + 0.03) / 12.0), session.sampleRate()));
            session.renderBlocks(4);
            const float unlocked = float(session.number("preciseIdealFrequency"));
            ASSERT_GT(unlocked, 0.0f);
            // In the player's naming: the written note that sounds this one.
            send(session, "setLock:", make<NSString>(core::noteName(note - c.transpose)).get());
            session.renderBlocks(4);
            EXPECT_EQ(float(session.number("lockTarget")), unlocked);
            EXPECT_EQ(float(session.number("preciseIdealFrequency")), unlocked);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tunings, PanelLockTarget,
    ::testing::Values(LockCase{{"equal"}, false, 0, 0, "", nullptr, nullptr},
                      LockCase{{"temperaments_on_D"}, true, 2, 0, "", nullptr, nullptr},
                      LockCase{{"temperaments_transposed_with_offsets"}, true, 5, -2, "A:+3 E3:-4.5 F#:+1", nullptr,
                               nullptr},
                      LockCase{{"stretched_temperaments"}, true, 0, 0, "", nullptr, kPiano},
                      LockCase{{"scale"}, false, 0, 0, "", kJustScale, nullptr},
                      LockCase{{"scale_transposed_with_offsets_and_a_stretch"}, false, 0, 3, "A:+3 E3:-4.5", kJustScale,
                               kPiano}),
    CaseName());

}  // namespace
}  // namespace lumo::test
