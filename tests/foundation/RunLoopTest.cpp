/*
 * Drives NSRunLoop through its kinds of work: posted blocks, sources, timers, file descriptors and
 * observers. Most tests run on a thread of their own, whose loop starts empty, and call runOnce,
 * which makes one pass in one mode and returns how many handlers ran. Tests of sleeping and waking
 * use the wall clock with a far deadline and rely on stop() to end the run. Timer arithmetic is
 * tested on a virtual clock that moves only when told to. Several tests signal or post from other
 * threads, because those calls, unlike the rest, may come from anywhere.
 */
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"

#include "TestSupport.h"

#include <atomic>
#include <future>
#include <thread>
#include <unistd.h>

namespace {

// Runs fn on a new thread, whose run loop is new and ends with it, so no test
// leaves work behind in another test's loop.
void onFreshThread(const std::function<void(NSRunLoop*)>& fn) {
    // currentRunLoop() has to be called inside the new thread, since it returns the calling
    // thread's loop. The join keeps fn and all it captures alive until the thread is done.
    std::thread t([&] { fn(NSRunLoop::currentRunLoop()); });
    t.join();
}

// The clock setting outlives a test, so it is put back on both sides; TearDown also runs when a
// fatal assertion has left the test early.
class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::useWall(); }
    void TearDown() override { Clock::useWall(); }
};

TEST_F(RunLoopTest, WorkPostedForOneModeDoesNotRunInAnother) {
    onFreshThread([](NSRunLoop* loop) {
        int ran = 0;
        loop->performInModes([&] { ++ran; }, {NSModalPanelRunLoopMode});
        EXPECT_EQ(loop->runOnce(NSDefaultRunLoopMode), 0u);
        EXPECT_EQ(loop->runOnce(NSEventTrackingRunLoopMode), 0u);
        EXPECT_EQ(ran, 0);
        // The passes in other modes left the work queued, so it still runs here; the pass after
        // that finds nothing, as it runs once only.
        EXPECT_EQ(loop->runOnce(NSModalPanelRunLoopMode), 1u);
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(loop->runOnce(NSModalPanelRunLoopMode), 0u);
    });
}

TEST_F(RunLoopTest, WorkPostedInFourModesRunsOnceInWhicheverRunsFirst) {
    onFreshThread([](NSRunLoop* loop) {
        const std::vector<RunLoopMode> modes = {NSDefaultRunLoopMode, NSModalPanelRunLoopMode,
                                                NSEventTrackingRunLoopMode, NSConnectionReplyMode};
        int ran = 0;
        loop->performInModes([&] { ++ran; }, modes);
        loop->performInModes([&] { ++ran; }, modes);
        // Two blocks, each posted for four modes, make two runs and not eight: running a block in
        // one mode takes it out of the other three.
        EXPECT_EQ(loop->runOnce(NSEventTrackingRunLoopMode), 2u);
        EXPECT_EQ(loop->runOnce(NSDefaultRunLoopMode), 0u);
        EXPECT_EQ(loop->runOnce(NSConnectionReplyMode), 0u);
        EXPECT_EQ(ran, 2);
    });
}

TEST_F(RunLoopTest, ModesAreComparedByText) {
    onFreshThread([](NSRunLoop* loop) {
        // A separate object with the same text as the constant; comparing modes by pointer would
        // leave the work queued for good.
        auto sameText = make<NSString>("kCFRunLoopDefaultMode");
        int ran = 0;
        loop->performInModes([&] { ++ran; }, {sameText.get()});
        EXPECT_EQ(loop->runOnce(kCFRunLoopDefaultMode), 1u);
        loop->performInModes([&] { ++ran; }, {});  // no mode named: the default one
        EXPECT_EQ(loop->runOnce(), 1u);
        EXPECT_EQ(ran, 2);
    });
}

TEST_F(RunLoopTest, PostedWorkRunsInPostingOrderPerMode) {
    onFreshThread([](NSRunLoop* loop) {
        std::string order;
        loop->performInModes([&] { order += "a1 "; }, {NSDefaultRunLoopMode});
        loop->performInModes([&] { order += "b1 "; }, {NSModalPanelRunLoopMode});
        // Belongs to both modes, so it runs in the default pass in its place between a1 and a3 and
        // is gone when the modal pass comes.
        loop->performInModes([&] { order += "a2 "; }, {NSDefaultRunLoopMode, NSModalPanelRunLoopMode});
        loop->performInModes([&] { order += "b2 "; }, {NSModalPanelRunLoopMode});
        loop->performInModes([&] { order += "a3 "; }, {NSDefaultRunLoopMode});
        EXPECT_EQ(loop->runOnce(NSDefaultRunLoopMode), 3u);
        EXPECT_EQ(order, "a1 a2 a3 ");
        EXPECT_EQ(loop->runOnce(NSModalPanelRunLoopMode), 2u);
        EXPECT_EQ(order, "a1 a2 a3 b1 b2 ");
    });
}

TEST_F(RunLoopTest, WorkPostedDuringAPassRunsInTheNext) {
    onFreshThread([](NSRunLoop* loop) {
        std::string order;
        loop->performInModes(
            [&] {
                order += "first ";
                loop->performInModes([&] { order += "later "; }, {NSDefaultRunLoopMode});
            },
            {NSDefaultRunLoopMode});
        // The pass takes only what was queued when it began. Otherwise work that posts itself
        // again would keep one pass going without end.
        EXPECT_EQ(loop->runOnce(), 1u);
        EXPECT_EQ(order, "first ");
        // Returns the total over all its passes; here one pass finds the inner block and the next
        // finds nothing.
        EXPECT_EQ(loop->runUntilIdle(), 1u);
        EXPECT_EQ(order, "first later ");
    });
}

TEST_F(RunLoopTest, WorkThatThrowsKeepsTheRestQueued) {
    onFreshThread([](NSRunLoop* loop) {
        std::string order;
        loop->performInModes([&] { order += "1 "; }, {});
        loop->performInModes([] { throw std::runtime_error("boom"); }, {});
        loop->performInModes([&] { order += "3 "; }, {});
        // The exception passes through to the caller. The block that threw counts as used and is
        // not tried again, while the one behind it waits for the next pass.
        EXPECT_THROW(loop->runOnce(), std::runtime_error);
        EXPECT_EQ(order, "1 ");
        EXPECT_EQ(loop->runOnce(), 1u);
        EXPECT_EQ(order, "1 3 ");
    });
}

TEST_F(RunLoopTest, PostsFromAnotherThreadWhileTheLoopRuns) {
    onFreshThread([](NSRunLoop* loop) {
        const int n = 20000;
        std::vector<int> seen;
        seen.reserve(n);
        bool stoppedByLastItem = false;
        std::thread poster([&] {
            // i is captured by value because the poster has moved on by the time the block runs.
            // seen needs no lock: only the loop's thread touches it.
            for (int i = 0; i < n; ++i) loop->performInModes([&seen, i] { seen.push_back(i); }, {NSDefaultRunLoopMode});
            loop->performInModes(
                [&] {
                    stoppedByLastItem = true;
                    loop->stop();
                },
                {NSDefaultRunLoopMode});
        });
        // The deadline is only a guard; the last posted block ends the run, and the flag it sets
        // tells that apart from a timeout.
        loop->runUntilDate(Clock::now() + 600.0);
        poster.join();
        EXPECT_TRUE(stoppedByLastItem);
        ASSERT_EQ(seen.size(), static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) ASSERT_EQ(seen[i], i);
    });
}

// A sleeping loop learns of a signal from another thread either way: an
// ordinary source wakes it, a polled one is looked at every poll interval.
// Had neither worked, the loop would sleep to the deadline with nothing run.
TEST_F(RunLoopTest, SourceSignalledFromAnotherThreadReachesASleepingLoop) {
    for (double pollInterval : {0.0, 0.005}) {
        SCOPED_TRACE(pollInterval > 0 ? "polled source" : "waking source");
        // A new loop for each interval, so the second case starts without the first one's source.
        onFreshThread([pollInterval](NSRunLoop* loop) {
            int ran = 0;
            NSRunLoop::Source* s = loop->addSource(
                [&] {
                    ++ran;
                    loop->stop();
                },
                {NSDefaultRunLoopMode}, pollInterval);
            std::thread signaller([s] {
                ::usleep(20000);  // most likely after the loop fell asleep; correct either way
                // If this comes before the loop sleeps, the signal stays set and the first pass
                // finds it.
                s->signal();
            });
            loop->runUntilDate(Clock::now() + 30.0);
            // Joined before the source is removed, so signal() is over by then.
            signaller.join();
            EXPECT_EQ(ran, 1);
            loop->removeSource(s);
        });
    }
}

// A polled source that has gone quiet is looked at less often, and the next
// signal seen brings the short interval back. Passes are counted by an
// observer: had the loop kept looking every 10 ms, the quiet second would take
// about a hundred of them, and the tenth of a second after the signal about
// two at the quiet interval.
TEST_F(RunLoopTest, QuietPolledSourceIsLookedAtLessOftenUntilTheNextSignal) {
    onFreshThread([](NSRunLoop* loop) {
        // Look every 10 ms, fall back after 0.15 s without a signal, then look every 0.2 s.
        const NSRunLoop::Polling polling{0.010, 0.15, 0.2};
        int ran = 0;
        NSRunLoop::Source* s = loop->addSource([&] { ++ran; }, {NSDefaultRunLoopMode}, polling);
        int passes = 0;
        const NSRunLoop::ObserverId observer = loop->addObserver([&] { ++passes; });

        loop->runUntilDate(Clock::now() + 1.0);  // about 15 short looks, then 4 quiet ones
        // About 15 looks in the first 0.15 s and 4 in the remaining 0.85 s make some 19 passes; 40
        // leaves room for stray wake-ups and is still far below the hundred of a loop that never
        // slows down.
        EXPECT_LE(passes, 40);

        std::thread signaller([s] { s->signal(); });
        signaller.join();
        // Reset after the join, when the signal is already set, so only the passes that follow it
        // are counted.
        passes = 0;
        loop->runUntilDate(Clock::now() + 0.1);  // the signal, then about 10 short looks
        EXPECT_EQ(ran, 1);
        // At the quiet interval of 0.2 s this tenth of a second would see two passes at most, so
        // six can be reached only if the short interval is back.
        EXPECT_GE(passes, 6);

        loop->removeObserver(observer);
        loop->removeSource(s);
    });
}

TEST_F(RunLoopTest, SignalsBeforeAPassCoalesce) {
    onFreshThread([](NSRunLoop* loop) {
        int ran = 0;
        NSRunLoop::Source* s = loop->addSource([&] { ++ran; }, {NSDefaultRunLoopMode});
        s->signal();
        s->signal();
        s->signal();
        // A signal is a flag, not a count: three before the pass give one run, and the run clears
        // it so that a later signal counts afresh.
        EXPECT_EQ(loop->runOnce(), 1u);
        EXPECT_EQ(loop->runOnce(), 0u);
        EXPECT_EQ(ran, 1);
        s->signal();
        EXPECT_EQ(loop->runOnce(), 1u);
        EXPECT_EQ(ran, 2);
        loop->removeSource(s);
    });
}

TEST_F(RunLoopTest, SourcesKeepTheirSignalUntilAPassInTheirMode) {
    onFreshThread([](NSRunLoop* loop) {
        int ran = 0;
        NSRunLoop::Source* s = loop->addSource([&] { ++ran; }, {NSModalPanelRunLoopMode});
        s->signal();
        // A pass in another mode must neither run the handler nor clear the signal.
        EXPECT_EQ(loop->runOnce(NSDefaultRunLoopMode), 0u);
        EXPECT_EQ(ran, 0);
        EXPECT_EQ(loop->runOnce(NSModalPanelRunLoopMode), 1u);
        EXPECT_EQ(ran, 1);
        loop->removeSource(s);
    });
}

TEST_F(RunLoopTest, RemovalFromInsideHandlersIsSafe) {
    onFreshThread([](NSRunLoop* loop) {
        int sourceRuns = 0;
        // Declared first and captured by reference, because the handler needs the pointer that
        // addSource returns only after the handler has been made.
        NSRunLoop::Source* s = nullptr;
        auto big = std::make_shared<std::vector<int>>(1000, 7);  // the handler's captures die with it
        s = loop->addSource(
            [&, big] {
                ++sourceRuns;
                loop->removeSource(s);
                EXPECT_EQ(big->at(999), 7);  // still alive while it runs
            },
            {});
        s->signal();
        EXPECT_EQ(loop->runOnce(), 1u);
        // Only the test's own reference is left, so the handler and its copy of big were destroyed
        // by the end of the pass, though not while the handler was still running.
        EXPECT_EQ(big.use_count(), 1);
        s->signal();  // a late signal after removal touches nothing that is gone
        EXPECT_EQ(loop->runOnce(), 0u);
        EXPECT_EQ(sourceRuns, 1);

        Clock::useVirtual(0.0);
        int secondRuns = 0;
        NSRunLoop::TimerId second = 0;
        // Shares its date with the timer added next. Equal dates fire in the order of adding, so
        // this one removes the other before its turn within the same pass.
        loop->addTimer(1.0, 0, [&] { loop->removeTimer(second); }, {});
        second = loop->addTimer(1.0, 0, [&] { ++secondRuns; }, {});
        NSRunLoop::TimerId self = 0;
        int selfRuns = 0;
        self = loop->addTimer(0.5, 1.0, [&] { ++selfRuns; loop->removeTimer(self); }, {});
        Clock::set(1.0);
        // The two are self, due at 0.5, and the first timer at 1.0. The removed timer must not
        // fire, even though it was already due when the pass began.
        EXPECT_EQ(loop->runOnce(), 2u);
        EXPECT_EQ(secondRuns, 0);
        EXPECT_EQ(selfRuns, 1);
        // The repeating timer would have been due again at 1.5, so a removal from its own handler
        // that did not hold would show here.
        Clock::set(10.0);
        EXPECT_EQ(loop->runOnce(), 0u);
        Clock::useWall();

        int observerRuns = 0;
        NSRunLoop::ObserverId obs = 0;
        // obs is captured by reference: its value is known only once addObserver has returned.
        obs = loop->addObserver([&] { ++observerRuns; loop->removeObserver(obs); });
        loop->runOnce();
        loop->runOnce();
        EXPECT_EQ(observerRuns, 1);
    });
}

TEST_F(RunLoopTest, RemovingASourceWhileAnotherThreadSignalsIt) {
    onFreshThread([](NSRunLoop* loop) {
        int ran = 0;
        NSRunLoop::Source* s = loop->addSource([&] { ++ran; }, {});
        std::atomic<bool> go{true};
        std::thread signaller([&] {
            // relaxed: only stops the loop below; the source's own flag carries the signal
            while (go.load(std::memory_order_relaxed)) s->signal();
        });
        while (ran < 100) loop->runOnce();
        loop->removeSource(s);
        // The signaller goes on through the hundred passes below. The source object must therefore
        // stay usable for signal() after removal, while its handler must not run again.
        const int atRemoval = ran;
        for (int i = 0; i < 100; ++i) loop->runOnce();
        go.store(false, std::memory_order_relaxed);
        signaller.join();
        EXPECT_EQ(ran, atRemoval);
    });
}

// A race between signalling threads and the loop: every signal is followed by
// at least one run of the handler, and what a thread wrote before signalling
// is visible to the handler it wakes.
TEST_F(RunLoopTest, SignalRaceKeepsItsPromises) {
    onFreshThread([](NSRunLoop* loop) {
        constexpr int kThreads = 4;
        constexpr int kSignals = 5000;
        int payload = 0;                 // plain data, handed over by signal() alone
        std::atomic<int> acknowledged{0};
        int handlerRuns = 0;
        NSRunLoop::Source* handoff = loop->addSource(
            [&] {
                ++handlerRuns;
                // release: the writer may reuse `payload` only after we read it.
                acknowledged.store(payload, std::memory_order_release);
            },
            {});
        std::atomic<int> busyRuns{0};  // relaxed: a tally read on this thread after the joins
        NSRunLoop::Source* busy = loop->addSource([&] { busyRuns.fetch_add(1, std::memory_order_relaxed); }, {});
        std::atomic<int> finished{0};

        std::thread writer([&] {
            for (int i = 1; i <= kSignals; ++i) {
                // Writer and handler take turns: the next value is written only after the handler
                // has acknowledged this one. So each of the 5000 signals needs a run of its own
                // and none may be lost, or the writer would spin forever.
                payload = i;
                handoff->signal();
                // acquire: pairs with the handler's release before payload is written again.
                while (acknowledged.load(std::memory_order_acquire) != i) std::this_thread::yield();
            }
            finished.fetch_add(1, std::memory_order_acq_rel);
            // The order matters: the count goes up before stop(). The other way round, the loop
            // could use up the last stop, still see a count too low and go back to sleep until the
            // deadline.
            loop->stop();
        });
        std::vector<std::thread> noise;
        for (int t = 0; t < kThreads; ++t)
            noise.emplace_back([&] {
                // Nothing waits between these signals, so many of them merge; the total of runs
                // can lie anywhere from 1 to 20000.
                for (int i = 0; i < kSignals; ++i) busy->signal();
                finished.fetch_add(1, std::memory_order_acq_rel);
                loop->stop();
            });
        // acquire: the count orders the threads' last signals before our final passes.
        while (finished.load(std::memory_order_acquire) < kThreads + 1) loop->runUntilDate(Clock::now() + 600.0);
        writer.join();
        for (auto& t : noise) t.join();
        // Signals sent just before the last stop may still be pending; they have to run before the
        // totals are checked.
        loop->runUntilIdle();
        EXPECT_EQ(acknowledged.load(), kSignals);
        EXPECT_GE(handlerRuns, kSignals);
        const int busyAfter = busyRuns.load();
        EXPECT_GE(busyAfter, 1);
        EXPECT_LE(busyAfter, kThreads * kSignals);
        EXPECT_EQ(loop->runOnce(), 0u);  // nothing left pending
        loop->removeSource(handoff);
        loop->removeSource(busy);
    });
}

// Starts each test at 1000 on a clock that stands still; the inherited TearDown goes back to the
// wall clock.
class VirtualClockRunLoop : public RunLoopTest {
protected:
    void SetUp() override { Clock::useVirtual(1000.0); }
};

TEST_F(VirtualClockRunLoop, OneShotTimerFiresOnceWhenDue) {
    onFreshThread([](NSRunLoop* loop) {
        int fired = 0;
        loop->addTimer(1001.0, 0, [&] { ++fired; }, {NSDefaultRunLoopMode});
        EXPECT_EQ(loop->nextTimerDate(), 1001.0);
        EXPECT_EQ(loop->runOnce(), 0u);
        Clock::set(1000.999);
        EXPECT_EQ(loop->runOnce(), 0u);
        // A timer is due at its exact date, not only after it.
        Clock::set(1001.0);
        EXPECT_EQ(loop->runOnce(), 1u);
        Clock::advance(100.0);
        EXPECT_EQ(loop->runOnce(), 0u);
        EXPECT_EQ(fired, 1);
        // Infinity means that no timer is left: a one-shot timer is dropped once it has fired.
        EXPECT_EQ(loop->nextTimerDate(), std::numeric_limits<double>::infinity());
    });
}

TEST_F(VirtualClockRunLoop, RepeatingTimerFiresEveryIntervalAndOnceWhenLate) {
    onFreshThread([](NSRunLoop* loop) {
        int fired = 0;
        const NSRunLoop::TimerId id = loop->addTimer(1001.0, 0.5, [&] { ++fired; }, {NSDefaultRunLoopMode});
        Clock::set(1001.0);
        EXPECT_EQ(loop->runOnce(), 1u);
        EXPECT_EQ(loop->runOnce(), 0u);
        EXPECT_EQ(loop->nextTimerDate(), 1001.5);
        Clock::set(1001.25);
        EXPECT_EQ(loop->runOnce(), 0u);
        Clock::set(1001.5);
        EXPECT_EQ(loop->runOnce(), 1u);
        Clock::set(1003.7);  // four fires missed
        // The dates 1002.0, 1002.5, 1003.0 and 1003.5 have all gone by, yet they make one late
        // fire instead of a burst.
        EXPECT_EQ(loop->runOnce(), 1u);
        EXPECT_EQ(loop->runOnce(), 0u);
        // The next date stays on the original grid of 1001 plus multiples of 0.5; counting from
        // the late fire would give 1004.2 and shift all later ones.
        EXPECT_EQ(loop->nextTimerDate(), 1004.0);  // the schedule is kept, not restarted
        EXPECT_EQ(fired, 3);
        loop->removeTimer(id);
        Clock::set(1010.0);
        EXPECT_EQ(loop->runOnce(), 0u);
    });
}

TEST_F(VirtualClockRunLoop, DueTimersFireInDateOrderAndOnlyInTheirModes) {
    onFreshThread([](NSRunLoop* loop) {
        std::string order;
        loop->addTimer(1002.0, 0, [&] { order += "late "; }, {NSDefaultRunLoopMode});
        loop->addTimer(1001.0, 0, [&] { order += "early "; }, {NSDefaultRunLoopMode});
        loop->addTimer(1000.5, 0, [&] { order += "modal "; }, {NSModalPanelRunLoopMode});
        EXPECT_EQ(loop->nextTimerDate(NSDefaultRunLoopMode), 1001.0);
        EXPECT_EQ(loop->nextTimerDate(NSModalPanelRunLoopMode), 1000.5);
        Clock::set(1005.0);
        // The modal timer is the earliest of the three and also due, but this mode leaves it
        // waiting; the other two run by date, not in the order they were added.
        EXPECT_EQ(loop->runOnce(NSDefaultRunLoopMode), 2u);
        EXPECT_EQ(order, "early late ");
        EXPECT_EQ(loop->runOnce(NSModalPanelRunLoopMode), 1u);
        EXPECT_EQ(order, "early late modal ");
    });
}

TEST_F(VirtualClockRunLoop, RunUntilDateNeverSleeps) {
    onFreshThread([](NSRunLoop* loop) {
        int fired = 0;
        // Virtual time does not pass by itself, so a loop that slept until 1000.5 would never
        // wake.
        loop->addTimer(1000.5, 1.0, [&] { ++fired; }, {});
        // Far in the future on the virtual clock: returns once nothing more is due.
        loop->runUntilDate(1e12);
        EXPECT_EQ(fired, 0);
        Clock::set(1000.5);
        loop->runUntilDate(1e12);
        EXPECT_EQ(fired, 1);
        // One fire per step, at 1001.5 up to 1010.5, which with the first one makes 11.
        for (int i = 0; i < 10; ++i) {
            Clock::advance(1.0);
            loop->runUntilDate(1e12);
        }
        EXPECT_EQ(fired, 11);
        // Time that the callbacks move along is followed within one call.
        int chained = 0;
        std::function<void()> next;
        // Captures itself by reference, so next must outlive the timers; each addTimer gets a copy
        // that refers back to this variable.
        next = [&] {
            if (++chained < 5) loop->addTimer(Clock::now() + 1.0, 0, next, {});
        };
        // At 1010.5 this runs the first link, which sets a timer for 1011.5, and then moves the
        // clock there. The same call fires that second link, which asks for 1012.5; nothing moves
        // the clock again, so the chain stops at two.
        loop->addTimer(Clock::now(), 0, [&] { next(); Clock::advance(1.0); }, {});
        loop->runUntilDate(1e12);
        EXPECT_EQ(chained, 2);  // the second link was due after the advance
    });
}

TEST_F(RunLoopTest, ObserversRunAfterEachPassBeforeThePoolIsDrained) {
    onFreshThread([](NSRunLoop* loop) {
        // Shows through the test's flag whether the object still exists, which is how the moment
        // of the drain is observed.
        struct Tracked : NSObject {
            explicit Tracked(bool* alive) : mAlive(alive) { *mAlive = true; }
            ~Tracked() override { *mAlive = false; }
            bool* mAlive;
        };
        std::string order;
        bool alive = false;
        bool aliveInObserver = false;
        const NSRunLoop::ObserverId id = loop->addObserver([&] {
            order += "observer ";
            // Reads the flag while the pass is still open: the autoreleased object must live until
            // the observers have run and be gone when runOnce returns.
            aliveInObserver = alive;
        });
        loop->performInModes(
            [&] {
                order += "work ";
                (new Tracked(&alive))->autorelease();
            },
            {});
        EXPECT_EQ(loop->runOnce(), 1u);
        EXPECT_EQ(order, "work observer ");
        EXPECT_TRUE(aliveInObserver);
        EXPECT_FALSE(alive);
        EXPECT_EQ(loop->runOnce(), 0u);  // an empty pass still ends with the observers
        EXPECT_EQ(order, "work observer observer ");
        loop->removeObserver(id);
        loop->runOnce();
        EXPECT_EQ(order, "work observer observer ");
    });
}

TEST_F(RunLoopTest, StopFromAnotherThreadEndsASleepingLoop) {
    onFreshThread([](NSRunLoop* loop) {
        std::thread stopper([loop] {
            ::usleep(20000);
            loop->stop();
        });
        // Returning long before the deadline is the whole check; a stop that did not wake the loop
        // would hold the test for ten minutes.
        loop->runUntilDate(Clock::now() + 600.0);
        stopper.join();
        SUCCEED();
    });
}

TEST_F(RunLoopTest, StopBeforeRunningEndsTheNextRun) {
    onFreshThread([](NSRunLoop* loop) {
        int ran = 0;
        loop->performInModes([&] { ++ran; }, {});
        loop->stop();
        // A stop that comes early is remembered and looked at before the first pass, so the posted
        // block does not run here but stays queued.
        loop->runUntilDate(Clock::now() + 600.0);
        EXPECT_EQ(ran, 0);
        // The deadline has been reached on entry, but one pass is still made.
        loop->runUntilDate(Clock::now());  // the stop was used up
        EXPECT_EQ(ran, 1);
    });
}

TEST_F(RunLoopTest, ReadableDescriptorsWakeAndRunTheirHandler) {
    onFreshThread([](NSRunLoop* loop) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::string got;
        loop->addFileDescriptor(
            fds[0],
            [&] {
                char c;
                // One byte per call is enough: bytes left in the pipe keep the descriptor
                // readable, so a later pass calls the handler again.
                if (::read(fds[0], &c, 1) == 1) got += c;
                if (got.size() == 3) loop->stop();
            },
            {NSDefaultRunLoopMode});
        // With an empty pipe the pass returns at once instead of blocking in read.
        EXPECT_EQ(loop->runOnce(), 0u);
        std::thread writer([&] {
            for (char c : std::string("abc")) {
                ::usleep(5000);
                ASSERT_EQ(::write(fds[1], &c, 1), 1);
            }
        });
        loop->runUntilDate(Clock::now() + 600.0);
        writer.join();
        EXPECT_EQ(got, "abc");
        ASSERT_EQ(::write(fds[1], "d", 1), 1);
        // The unread "d" keeps the descriptor readable, so the zero here is due to the mode and
        // the one after the removal is due to the removal.
        EXPECT_EQ(loop->runOnce(NSModalPanelRunLoopMode), 0u);
        // Taken out of the loop before the close, so the loop never watches a descriptor number
        // that has been closed and may be reused.
        loop->removeFileDescriptor(fds[0]);
        EXPECT_EQ(loop->runOnce(), 0u);
        ::close(fds[0]);
        ::close(fds[1]);
    });
}

TEST_F(RunLoopTest, WallClockTimerWakesTheLoop) {
    onFreshThread([](NSRunLoop* loop) {
        int fired = 0;
        // A date 10 ms ahead: the loop must limit its sleep to the next timer instead of the far
        // deadline.
        loop->addTimer(Clock::now() + 0.01, 0, [&] { ++fired; loop->stop(); }, {});
        loop->runUntilDate(Clock::now() + 600.0);
        EXPECT_EQ(fired, 1);
    });
}

TEST_F(RunLoopTest, LoopThreadCallsFromOtherThreadsAreRefused) {
    onFreshThread([](NSRunLoop* loop) {
        std::thread other([loop] {
            // Timers and passes belong to the loop's own thread; a call from elsewhere throws and
            // leaves nothing behind, as the count of one below shows.
            EXPECT_THROW(loop->addTimer(0, 0, [] {}, {}), NSException);
            EXPECT_THROW(loop->runOnce(), NSException);
            EXPECT_FALSE(loop->isCurrent());
            loop->performInModes([] {}, {});  // posting is for any thread
        });
        other.join();
        EXPECT_TRUE(loop->isCurrent());
        EXPECT_EQ(loop->runOnce(), 1u);
    });
}

TEST_F(RunLoopTest, TheMainThreadIsTheInitialThread) {
    // Tests run on the process's initial thread.
    EXPECT_TRUE(NSRunLoop::isMainThread());
    NSRunLoop* main = NSRunLoop::mainRunLoop();
    EXPECT_EQ(NSRunLoop::currentRunLoop(), main);
    // The CF name gives the very same object, so the two can be mixed freely.
    EXPECT_EQ(CFRunLoopGetMain(), main);
    EXPECT_TRUE(main->isCurrent());
    // The worker stores what it sees in plain variables and the checks follow the join, which
    // orders its writes before these reads.
    NSRunLoop* seenFromWorker = nullptr;
    NSRunLoop* workerOwn = nullptr;
    bool workerIsMain = true;
    bool mainIsCurrentOnWorker = true;
    std::thread worker([&] {
        seenFromWorker = NSRunLoop::mainRunLoop();
        workerOwn = CFRunLoopGetCurrent();
        workerIsMain = NSRunLoop::isMainThread();
        mainIsCurrentOnWorker = seenFromWorker->isCurrent();
    });
    worker.join();
    EXPECT_EQ(seenFromWorker, main);
    EXPECT_NE(workerOwn, main);
    EXPECT_FALSE(workerIsMain);
    EXPECT_FALSE(mainIsCurrentOnWorker);
    int ran = 0;
    std::thread poster([&] { main->performInModes([&] { ++ran; }, {NSDefaultRunLoopMode}); });
    poster.join();
    // Exactly one: this loop is shared by the whole process, so work left in it by another test
    // would spoil the count.
    EXPECT_EQ(main->runUntilIdle(), 1u);
    EXPECT_EQ(ran, 1);
}

}  // namespace
