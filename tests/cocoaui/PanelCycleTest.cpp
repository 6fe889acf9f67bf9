// The update cycle's timing: the in-tune timeout, identical frequencies, a
// busy main thread and the bounded hand-off.
#include <gtest/gtest.h>

#include "PanelSession.h"
#include "Signals.h"

namespace lumo::test {
namespace {

constexpr double kRate = 44100.0;
const UInt32 kBlock = TunerCaptureBlockLength(kRate);  // 3207

// A 441 Hz tone over `blocks` blocks lights the in-tune light; silence
// follows from the block after the one being filled.
void lightThenSilence(PanelSession& session, uint64_t blocks) {
    session.play(sine(441.0, kRate));
    session.renderBlocks(blocks);
    ASSERT_EQ(session.image("mInTuneDot"), "green28x28");
    session.playFromNextBlock(silence());
}

TEST(PanelCycle, InTuneLightGoesDarkOnlyAfterTwoTenthsOfASecondWithoutPitch) {
    PanelSession session;
    // Silence: each block is processed 3207 frames (72.7 ms) after the last.
    ASSERT_NO_FATAL_FAILURE(lightThenSilence(session, 3));
    // The block being filled still holds the tone.
    session.renderBlocks(1);
    session.renderBlocks(1);
    session.renderBlocks(1);
    EXPECT_EQ(session.image("mInTuneDot"), "green28x28") << "two silent blocks";
    session.renderBlocks(1);
    EXPECT_EQ(session.image("mInTuneDot"), "gray28x28") << "three silent blocks";
    // Nothing else is reset.
    EXPECT_EQ(session.text("uiNoteText"), "A");
    EXPECT_EQ(session.text("uiActualPitchText"), "441.0Hz");
    EXPECT_EQ(session.number("frequency"), session.number("displayFrequency"));
}

// What hosts summarising a recording read besides the texts.
TEST(PanelCycle, InspectionNamesTheBlockPeakTheDetectionThresholdAndTheIdealFrequency) {
    PanelSession session;
    EXPECT_EQ(session.number("detectionThreshold"), 0.01);
    session.play(sine(441.0, kRate));
    session.renderBlocks(2);
    EXPECT_NEAR(session.number("blockPeak"), 0.5, 1e-4);
    EXPECT_EQ(session.number("idealFrequency"), 440.0);
    session.playFromNextBlock(silence());
    session.renderBlocks(2);
    EXPECT_EQ(session.number("blockPeak"), 0.0);
    EXPECT_EQ(session.number("idealFrequency"), 440.0) << "the panel holds its note";
}

TEST(PanelCycle, SameFrequencyAgainLeavesTheDarkLightOffUntilTheFrequencyChanges) {
    PanelSession session;
    // 441 Hz: a period of exactly 100 samples, the same samples in every block.
    session.play(blockPeriodicSine(100.0, kBlock));
    session.renderBlocks(3);
    const double shown = session.number("displayFrequency");
    ASSERT_EQ(shown, session.number("detected"));
    ASSERT_EQ(session.image("mInTuneDot"), "green28x28");

    session.playFromNextBlock(silence());
    session.renderBlocks(5);
    ASSERT_EQ(session.image("mInTuneDot"), "gray28x28");

    session.playFromNextBlock(blockPeriodicSine(100.0, kBlock));
    session.renderBlocks(3);
    EXPECT_EQ(session.number("detected"), shown);
    EXPECT_EQ(session.image("mInTuneDot"), "gray28x28") << "no new note calculation for the same frequency";

    // A period of 98 samples: another frequency, and the light is lit again.
    session.playFromNextBlock(blockPeriodicSine(98.0, kBlock));
    session.renderBlocks(2);
    EXPECT_NE(session.number("detected"), shown);
    EXPECT_EQ(session.image("mInTuneDot"), "blue28x28");
}

TEST(PanelCycle, FrequenciesOutsideTheWindowLeaveTheDisplay) {
    PanelSession session;
    session.play(sine(441.0, kRate));
    session.renderBlocks(2);
    const double shown = session.number("frequency");
    // 4400 Hz is detected but lies above C8 plus 50 cents.
    session.playFromNextBlock(sine(4400.0, kRate));
    session.renderBlocks(3);
    EXPECT_GT(session.number("detected"), 4308.669);
    EXPECT_EQ(session.number("frequency"), shown);
    EXPECT_EQ(session.text("uiActualPitchText"), "441.0Hz");
}

TEST(PanelCycle, BusyMainThreadGetsEveryBlockInOrderAfterwards) {
    PanelSession session;
    session.runLoopOnce();
    // One block per period, each its own frequency: 100, 101, … samples.
    session.play([](uint64_t frame) {
        const uint64_t block = frame / kBlock;
        const double period = 100.0 + static_cast<double>(block);
        return static_cast<float>(0.5 * std::sin(2.0 * M_PI * static_cast<double>(frame % kBlock) / period));
    });
    // One second of audio while the main thread does not run its loop.
    session.render(44100, 512, false);
    EXPECT_EQ(session.number("blocks"), 0.0);
    session.runLoopOnce();

    const uint64_t expectedBlocks = 44100 / kBlock;  // 13
    EXPECT_EQ(session.number("blocks"), static_cast<double>(expectedBlocks));
    EXPECT_EQ(session.number("dropped"), 0.0);
    // The last block processed is the last one rendered.
    const double lastPeriod = 100.0 + static_cast<double>(expectedBlocks - 1);
    EXPECT_NEAR(session.number("detected"), kRate / lastPeriod, 0.01);
}

TEST(PanelCycle, QueuedBlocksAreTimedWhenProcessedNotWhenRendered) {
    PanelSession session;
    ASSERT_NO_FATAL_FAILURE(lightThenSilence(session, 2));
    // While the main thread is busy: the rest of the tone block being
    // filled, then 0.6 s of silence (eight silent blocks).
    session.render(static_cast<UInt64>(0.6 * kRate) + kBlock, 512, false);
    session.runLoopOnce();
    // All of them carry the same time stamp: the silence lasted no time.
    EXPECT_EQ(session.image("mInTuneDot"), "green28x28");
    // Silence processed as it comes darkens the light after 0.2 s.
    session.renderSeconds(0.3);
    EXPECT_EQ(session.image("mInTuneDot"), "gray28x28");
}

TEST(PanelCycle, FullHandOffDropsAndCountsInsteadOfWaiting) {
    PanelSession session;
    session.runLoopOnce();
    session.play(sine(441.0, kRate));
    // Ten seconds without the run loop: far more blocks than the hand-off holds.
    session.render(441000, 4096, false);
    const double delivered = 441000 / kBlock;  // 137
    session.runLoopOnce();
    const double processed = session.number("blocks");
    const double dropped = session.number("dropped");
    EXPECT_GT(processed, 0.0);
    EXPECT_GT(dropped, 0.0);
    EXPECT_EQ(processed + dropped, delivered);
    // Afterwards blocks flow again.
    session.renderBlocks(2);
    EXPECT_EQ(session.number("dropped"), dropped);
}

TEST(PanelCycle, SampleRateSwitchIsReadWithTheNextBlock) {
    PanelSession session;
    session.play(sine(441.0, kRate));
    session.renderBlocks(2);
    ASSERT_EQ(session.number("sampleRate"), 44100.0);
    ASSERT_EQ(session.hosted().setSampleRate(48000.0), noErr);
    session.renderBlocks(1);
    EXPECT_EQ(session.number("sampleRate"), 48000.0);
    EXPECT_EQ(numberForKey(session.state("mStrobeView").get(), "sampleRate")->doubleValue(), 48000.0);
}

}  // namespace
}  // namespace lumo::test
