// Parameter listeners: delivery on the listener's loop and mode, coalescing
// over the interval, the sender's own pair left out, and disposal.
#include "HostedUnit.h"
#include "TunerComponent.h"
#include "TunerUnitProperties.h"
#include "audiounit/AUListener.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include <gtest/gtest.h>
#include <thread>

namespace lumo::test {
namespace {

// Sets parameters on a hosted tuner unit and records what registered listeners are told. A change
// is queued at the set and delivered when the test runs the listener's loop, so the tests follow
// one pattern: create a listener, add registrations, set values, run the loop until idle, look at
// the recorded deliveries. Those about the interval use a virtual clock and move it by hand, so
// they need no waiting. Each record also keeps the thread it arrived on.
struct Delivery {
    void* object;
    AudioUnitParameter parameter;
    Float32 value;
    std::thread::id thread;
};

// The callback given to the listeners; userData is the vector that was passed when the listener
// was created. It copies the parameter rather than keeping the pointer, so that the record can be
// read after the callback has returned.
void record(void* userData, void* object, const AudioUnitParameter* p, AudioUnitParameterValue value) {
    static_cast<std::vector<Delivery>*>(userData)->push_back({object, *p, value, std::this_thread::get_id()});
}

class ParameterListenerTest : public ::testing::Test {
protected:
    HostedUnit host{tunerComponent(), Entry::Factory};
    // The loop of the thread that runs the test; nothing is delivered until the test runs it.
    NSRunLoop* loop = NSRunLoop::currentRunLoop();
    std::vector<Delivery> heard;
    std::vector<AUParameterListenerRef> listeners;

    void SetUp() override { ASSERT_EQ(host.openStatus(), noErr); }
    // Listeners go first, since their callbacks write into vectors owned by the test. Both modes
    // in use are then drained so that nothing queued reaches the next test on this thread, and the
    // clock goes back to real time in case the test made it virtual.
    void TearDown() override {
        for (auto* l : listeners) AUListenerDispose(l);
        NSRunLoop::currentRunLoop()->runUntilIdle();
        NSRunLoop::currentRunLoop()->runUntilIdle(NSSTR("LumoTestMode"));
        Clock::useWall();
    }

    AudioUnitParameter parameter(AudioUnitParameterID id) {
        return {host.unit(), id, kAudioUnitScope_Global, 0};
    }

    // Creates a listener that TearDown will dispose of, so a test must not dispose of it itself.
    // The vector is held by address and has to stay alive while deliveries can still arrive.
    AUParameterListenerRef listen(std::vector<Delivery>& into, Float32 interval = 0.0f,
                                  CFStringRef mode = kCFRunLoopDefaultMode) {
        AUParameterListenerRef l = nullptr;
        EXPECT_EQ(AUListenerCreate(record, &into, loop, mode, interval, &l), noErr);
        listeners.push_back(l);
        return l;
    }

    // A failed ASSERT in here leaves just this helper; the calling test goes on.
    void add(AUParameterListenerRef l, void* object, AudioUnitParameterID id) {
        AudioUnitParameter p = parameter(id);
        ASSERT_EQ(AUListenerAddParameter(l, object, &p), noErr);
    }

    // Sender and object together name the registration that is to be left out; two nulls leave out
    // none. The status is returned so that a test can also expect a refusal.
    OSStatus set(AUParameterListenerRef sender, void* object, AudioUnitParameterID id, Float32 v) {
        AudioUnitParameter p = parameter(id);
        return AUParameterSet(sender, object, &p, v, 0);
    }
};

TEST_F(ParameterListenerTest, DeliversOnlyWhenItsLoopRunsInItsMode) {
    auto* l = listen(heard, 0.0f, NSSTR("LumoTestMode"));
    // Serves by its address alone, as a recognisable object pointer.
    int object = 0;
    add(l, &object, kTunerParam_ReferencePitch);
    ASSERT_EQ(set(nullptr, nullptr, kTunerParam_ReferencePitch, 450.0f), noErr);
    EXPECT_TRUE(heard.empty());
    // Running the right loop in another mode must neither deliver the change nor lose it.
    loop->runUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_TRUE(heard.empty());
    loop->runUntilIdle(NSSTR("LumoTestMode"));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].object, &object);
    EXPECT_EQ(heard[0].parameter.mAudioUnit, host.unit());
    EXPECT_EQ(heard[0].parameter.mParameterID, kTunerParam_ReferencePitch);
    EXPECT_EQ(heard[0].value, 450.0f);
    Float32 stored = 0;
    // The set also has to reach the unit itself, not just the listeners.
    ASSERT_EQ(AudioUnitGetParameter(host.unit(), kTunerParam_ReferencePitch, kAudioUnitScope_Global, 0, &stored), noErr);
    EXPECT_EQ(stored, 450.0f);
}

TEST_F(ParameterListenerTest, ChangesFromAnotherThreadArriveOnTheListenersThread) {
    auto* l = listen(heard);
    add(l, nullptr, kTunerParam_Tonic);
    std::thread other([&] { EXPECT_EQ(set(nullptr, nullptr, kTunerParam_Tonic, 5.0f), noErr); });
    other.join();
    // The other thread has finished by now, so an empty list shows that it did not call the
    // listener directly.
    EXPECT_TRUE(heard.empty());
    loop->runUntilIdle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].thread, std::this_thread::get_id());
    EXPECT_EQ(heard[0].value, 5.0f);
}

TEST_F(ParameterListenerTest, ChangesWithinTheIntervalMergeIntoOneWithTheLatestValue) {
    // The clock becomes virtual before the listener exists, so every time the listener takes comes
    // from it.
    Clock::useVirtual(100.0);
    auto* l = listen(heard, 0.5f);
    add(l, nullptr, kTunerParam_Tuning);
    ASSERT_EQ(set(nullptr, nullptr, kTunerParam_Tuning, 1.0f), noErr);
    loop->runUntilIdle();
    ASSERT_EQ(heard.size(), 1u);  // the first change: at the next pass
    EXPECT_EQ(heard[0].value, 1.0f);
    ASSERT_EQ(set(nullptr, nullptr, kTunerParam_Tuning, 2.0f), noErr);
    ASSERT_EQ(set(nullptr, nullptr, kTunerParam_Tuning, 3.0f), noErr);
    loop->runUntilIdle();
    // The first delivery was at 100.0 with an interval of 0.5. At 100.49 the changes to 2 and 3
    // are still held back; 0.02 later, at 100.51, they go out as one delivery with the value 3.
    Clock::advance(0.49);
    loop->runUntilIdle();
    EXPECT_EQ(heard.size(), 1u);
    Clock::advance(0.02);
    loop->runUntilIdle();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].value, 3.0f);
    // After a quiet interval the next change goes out at once again.
    Clock::advance(1.0);
    ASSERT_EQ(set(nullptr, nullptr, kTunerParam_Tuning, 4.0f), noErr);
    loop->runUntilIdle();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].value, 4.0f);
}

TEST_F(ParameterListenerTest, ChangesInOnePassMergeEvenWithoutAnInterval) {
    auto* l = listen(heard, 0.0f);
    add(l, nullptr, kTunerParam_Transpose);
    // Three sets before a single pass of the loop leave one delivery, with the last value.
    for (Float32 v : {1.0f, -3.0f, 7.0f}) ASSERT_EQ(set(nullptr, nullptr, kTunerParam_Transpose, v), noErr);
    loop->runUntilIdle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].value, 7.0f);
}

TEST_F(ParameterListenerTest, TheSendersOwnPairIsLeftOut) {
    // Two addresses to tell objects apart. Just panel gets a registration; control is there to be
    // an object that nobody registered.
    int panel = 0, control = 0;
    std::vector<Delivery> other;
    auto* mine = listen(heard);
    auto* theirs = listen(other);
    add(mine, nullptr, kTunerParam_ReferencePitch);
    add(mine, &panel, kTunerParam_ReferencePitch);
    add(theirs, nullptr, kTunerParam_ReferencePitch);

    // One set and its expected audience: the objects for which mine is called, and how many calls
    // theirs gets.
    struct Case {
        AUParameterListenerRef sender;
        void* object;
        std::vector<void*> mineHears;
        size_t theirsHear;
    };
    const Case cases[] = {
        {mine, &panel, {nullptr}, 1},        // the (mine, panel) registration sent it
        {mine, &control, {nullptr, &panel}, 1},
        {mine, nullptr, {&panel}, 1},        // the (mine, no object) registration sent it
        {theirs, nullptr, {nullptr, &panel}, 0},
        {nullptr, nullptr, {nullptr, &panel}, 1},
    };
    // Goes up by one before each set, so the cases use 401 to 405 and the value in a failure
    // message tells which case it was.
    Float32 value = 400.0f;
    for (const Case& c : cases) {
        heard.clear();
        other.clear();
        ASSERT_EQ(set(c.sender, c.object, kTunerParam_ReferencePitch, ++value), noErr);
        loop->runUntilIdle();
        std::vector<void*> objects;
        for (auto& d : heard) objects.push_back(d.object);
        // Both lists are sorted because the order in which the registrations are called is not
        // part of the check.
        std::sort(objects.begin(), objects.end());
        std::vector<void*> expected = c.mineHears;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(objects, expected) << "value " << value;
        EXPECT_EQ(other.size(), c.theirsHear) << "value " << value;
    }
    // A notify follows the same rule, with the unit's current value.
    heard.clear();
    AudioUnitParameter p = parameter(kTunerParam_ReferencePitch);
    // Notify takes no value, so what arrives is read from the unit: 405, left there by the last
    // case.
    ASSERT_EQ(AUParameterListenerNotify(mine, &panel, &p), noErr);
    loop->runUntilIdle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].object, nullptr);
    EXPECT_EQ(heard[0].value, value);
}

TEST_F(ParameterListenerTest, OtherParametersAndUnitsAreNotHeard) {
    auto* l = listen(heard);
    add(l, nullptr, kTunerParam_Tonic);
    // A second unit of the same component has the same parameter ids, so only the unit pointer can
    // tell its change from the one listened for.
    HostedUnit second{AudioComponentInstanceGetComponent(host.unit()), Entry::Factory};
    AudioUnitParameter elsewhere{second.unit(), kTunerParam_Tonic, kAudioUnitScope_Global, 0};
    ASSERT_EQ(AUParameterSet(nullptr, nullptr, &elsewhere, 3.0f, 0), noErr);
    ASSERT_EQ(set(nullptr, nullptr, kTunerParam_Transpose, 3.0f), noErr);
    loop->runUntilIdle();
    EXPECT_TRUE(heard.empty());
}

TEST_F(ParameterListenerTest, AnyParameterNotifiesEveryRegistrationOfTheUnit) {
    auto* l = listen(heard);
    for (AudioUnitParameterID id = 0; id < 4; ++id) add(l, nullptr, id);
    // Indexed by parameter id, which is how the final loop finds the value expected for each
    // delivery.
    const Float32 values[] = {432.0f, 2.0f, 9.0f, -2.0f};
    for (AudioUnitParameterID id = 0; id < 4; ++id)
        ASSERT_EQ(AudioUnitSetParameter(host.unit(), id, kAudioUnitScope_Global, 0, values[id], 0), noErr);
    loop->runUntilIdle();
    EXPECT_TRUE(heard.empty());  // a plain write tells nobody
    AudioUnitParameter any{host.unit(), kAUParameterListener_AnyParameter, kAudioUnitScope_Global, 0};
    ASSERT_EQ(AUParameterListenerNotify(nullptr, nullptr, &any), noErr);
    loop->runUntilIdle();
    // One notify reaches all four registrations, each with its own parameter id and current value
    // in place of the wildcard.
    ASSERT_EQ(heard.size(), 4u);
    for (auto& d : heard) EXPECT_EQ(d.value, values[d.parameter.mParameterID]);
}

TEST_F(ParameterListenerTest, DisposeCancelsWhatIsPending) {
    Clock::useVirtual(10.0);
    std::vector<Delivery> gone;
    AUParameterListenerRef l = nullptr;
    // Made directly and not through listen(), because this test disposes of it and TearDown would
    // do so a second time.
    ASSERT_EQ(AUListenerCreate(record, &gone, loop, kCFRunLoopDefaultMode, 0.5f, &l), noErr);
    add(l, nullptr, kTunerParam_Tonic);
    ASSERT_EQ(set(nullptr, nullptr, kTunerParam_Tonic, 1.0f), noErr);
    loop->runUntilIdle();
    // The first change goes out at once and starts the interval that holds back the next two.
    ASSERT_EQ(gone.size(), 1u);
    ASSERT_EQ(set(nullptr, nullptr, kTunerParam_Tonic, 2.0f), noErr);  // waits for the interval
    loop->runUntilIdle();
    ASSERT_EQ(set(nullptr, nullptr, kTunerParam_Tonic, 3.0f), noErr);
    ASSERT_EQ(AUListenerDispose(l), noErr);
    // Well past the 0.5 interval: the held change would be due by now if disposal had not
    // cancelled it.
    Clock::advance(1.0);
    loop->runUntilIdle();
    EXPECT_EQ(gone.size(), 1u);
}

TEST_F(ParameterListenerTest, RemovedRegistrationsHearNothing) {
    auto* l = listen(heard);
    add(l, nullptr, kTunerParam_Tonic);
    ASSERT_EQ(set(nullptr, nullptr, kTunerParam_Tonic, 1.0f), noErr);
    AudioUnitParameter p = parameter(kTunerParam_Tonic);
    // The change to 1 is already queued but not delivered; removing the registration has to
    // discard it.
    ASSERT_EQ(AUListenerRemoveParameter(l, nullptr, &p), noErr);
    loop->runUntilIdle();
    EXPECT_TRUE(heard.empty());
    // The registration is gone, so a second removal has nothing to match and is refused.
    EXPECT_EQ(AUListenerRemoveParameter(l, nullptr, &p), kAudio_ParamError);
}

TEST_F(ParameterListenerTest, BadArgumentsAreRefused) {
    AUParameterListenerRef l = nullptr;
    EXPECT_EQ(AUListenerCreate(nullptr, nullptr, loop, kCFRunLoopDefaultMode, 0, &l), kAudio_ParamError);
    EXPECT_EQ(AUListenerCreate(record, nullptr, nullptr, kCFRunLoopDefaultMode, 0, &l), kAudio_ParamError);
    EXPECT_EQ(AUListenerCreate(record, nullptr, loop, nullptr, 0, &l), kAudio_ParamError);
    EXPECT_EQ(AUListenerCreate(record, nullptr, loop, kCFRunLoopDefaultMode, -1.0f, &l), kAudio_ParamError);
    // None of the refused calls may have stored a listener.
    EXPECT_EQ(l, nullptr);
    auto* good = listen(heard);
    EXPECT_EQ(AUListenerAddParameter(good, nullptr, nullptr), kAudio_ParamError);
    AudioUnitParameter noUnit{nullptr, 0, kAudioUnitScope_Global, 0};
    EXPECT_EQ(AUListenerAddParameter(good, nullptr, &noUnit), kAudio_ParamError);
    // Registering does not ask the unit whether it knows the id, so 4 is accepted here. The set is
    // what fails, and a failed set must not notify the registration.
    add(good, nullptr, 4);
    EXPECT_EQ(set(nullptr, nullptr, 4, 1.0f), kAudioUnitErr_InvalidParameter);
    loop->runUntilIdle();
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace lumo::test
