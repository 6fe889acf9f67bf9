// A main context as a plug-in's panel uses one inside a host: its loop, main
// thread and clock are the bound thread's for the binding's length, and leave
// the process's own (the host's) untouched.
#include "foundation/Clock.h"
#include "foundation/MainContext.h"

#include "TestSupport.h"

#include <atomic>
#include <thread>

namespace {

class MainContextTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::useWall(); }
    void TearDown() override { Clock::useWall(); }
};

TEST_F(MainContextTest, ABindingLendsTheContextsLoopAndMainThreadToTheCallingThread) {
    MainContext context;
    NSRunLoop* processMain = NSRunLoop::mainRunLoop();
    std::thread host([&] {
        // A host's idle thread, not the process's initial one.
        EXPECT_FALSE(NSRunLoop::isMainThread());
        NSRunLoop* own = NSRunLoop::currentRunLoop();
        {
            MainContext::Binding binding(context);
            EXPECT_TRUE(NSRunLoop::isMainThread());
            EXPECT_EQ(NSRunLoop::mainRunLoop(), context.runLoop());
            EXPECT_EQ(NSRunLoop::currentRunLoop(), context.runLoop());
            EXPECT_TRUE(context.runLoop()->isCurrent());
            NSRunLoop::makeCurrentThreadMain();  // a host's call inside: the process keeps its main thread
            EXPECT_FALSE(processMain->isCurrent());
        }
        EXPECT_FALSE(NSRunLoop::isMainThread());
        EXPECT_EQ(NSRunLoop::currentRunLoop(), own);
        EXPECT_THROW(context.runLoop()->runOnce(), NSException);
    });
    host.join();
    EXPECT_TRUE(NSRunLoop::isMainThread());
    EXPECT_EQ(NSRunLoop::mainRunLoop(), processMain);
    EXPECT_TRUE(processMain->isCurrent());
    EXPECT_FALSE(context.runLoop()->isCurrent());
}

TEST_F(MainContextTest, WorkPostedToTheContextRunsInTheNextBoundPassOnWhicheverThreadCalls) {
    MainContext context;
    int ran = 0;
    std::thread poster([&] { context.runLoop()->performInModes([&] { ++ran; }, {}); });
    poster.join();
    EXPECT_EQ(NSRunLoop::mainRunLoop()->runOnce(), 0u);  // not the process's loop
    std::thread next([&] {
        MainContext::Binding binding(context);
        EXPECT_EQ(NSRunLoop::mainRunLoop()->runOnce(), 1u);
    });
    next.join();
    EXPECT_EQ(ran, 1);
    MainContext::Binding binding(context);  // and later from the initial thread
    NSRunLoop::mainRunLoop()->performInModes([&] { ++ran; }, {});
    EXPECT_EQ(context.runLoop()->runOnce(), 1u);
    EXPECT_EQ(ran, 2);
}

TEST_F(MainContextTest, EachContextHasItsOwnClock) {
    Clock::useVirtual(500.0);
    MainContext wall, analysis;
    {
        MainContext::Binding binding(wall);
        EXPECT_FALSE(Clock::isVirtual());  // a new context is on the wall clock
        Clock::useWall();
    }
    {
        MainContext::Binding binding(analysis);
        Clock::useVirtual(10.0);
        Clock::advance(0.25);
        EXPECT_EQ(Clock::now(), 10.25);
        // A timer of the context's loop is due on the context's clock.
        int fired = 0;
        NSRunLoop::mainRunLoop()->addTimer(10.5, 0, [&] { ++fired; }, {});
        EXPECT_EQ(NSRunLoop::mainRunLoop()->runOnce(), 0u);
        Clock::advance(0.25);
        EXPECT_EQ(NSRunLoop::mainRunLoop()->runOnce(), 1u);
        EXPECT_EQ(fired, 1);
    }
    // The process's virtual clock is where it was.
    EXPECT_TRUE(Clock::isVirtual());
    EXPECT_EQ(Clock::now(), 500.0);
    MainContext::Binding binding(wall);
    EXPECT_FALSE(Clock::isVirtual());
}

TEST_F(MainContextTest, BindingsNestAndOneContextIsNeverBoundOnTwoThreadsAtOnce) {
    MainContext outer, inner;
    MainContext::Binding a(outer);
    {
        MainContext::Binding again(outer);  // a host calling back into the same instance
        MainContext::Binding b(inner);      // or into another one from inside a call
        EXPECT_EQ(NSRunLoop::mainRunLoop(), inner.runLoop());
    }
    EXPECT_EQ(NSRunLoop::mainRunLoop(), outer.runLoop());
    std::thread other([&] {
        EXPECT_THROW(MainContext::Binding stolen(outer), NSException);
        MainContext::Binding free(inner);  // given back by the nested binding
        EXPECT_EQ(NSRunLoop::mainRunLoop(), inner.runLoop());
    });
    other.join();
}

TEST_F(MainContextTest, WhatACallAutoreleasesGoesWhenTheCallReturns) {
    MainContext context;
    Ref<NSObject> object = make<NSObject>();
    std::thread host([&] {
        {
            MainContext::Binding binding(context);
            object->retain();
            object->autorelease();
            EXPECT_EQ(object->retainCount(), 2);
        }
        EXPECT_EQ(object->retainCount(), 1);  // not left in the host thread's own pool
    });
    host.join();
}

// Two contexts driven from two threads at once, each with timers, posts from a
// third thread and a source signalled from a fourth: each runs its own work
// only (and, under ThreadSanitizer, without a race).
TEST_F(MainContextTest, TwoContextsOnTwoThreadsRunTheirOwnWork) {
    constexpr int kPosts = 2000;
    MainContext contexts[2];
    std::atomic<int> posted[2] = {0, 0};
    int ran[2] = {0, 0};
    int timerFires[2] = {0, 0};
    NSRunLoop::Source* sources[2] = {nullptr, nullptr};
    std::atomic<bool> ready[2] = {false, false};
    std::atomic<bool> stop{false};
    auto drive = [&](int i) {
        MainContext::Binding binding(contexts[i]);
        Clock::useVirtual(100.0 * (i + 1));
        NSRunLoop* loop = NSRunLoop::mainRunLoop();
        loop->addTimer(Clock::now(), 0.01, [&, i] { ++timerFires[i]; }, {});
        sources[i] = loop->addSource([&, i] { EXPECT_TRUE(NSRunLoop::isMainThread()); }, {}, 0.001);
        ready[i].store(true);
        while (ran[i] < kPosts) {
            loop->runOnce();
            Clock::advance(0.01);
        }
        // The sources stay: the signaller may still signal them; they go with the contexts.
    };
    std::thread poster([&] {
        for (int n = 0; n < kPosts; ++n)
            for (int i = 0; i < 2; ++i) {
                contexts[i].runLoop()->performInModes([&, i] { ++ran[i]; }, {});
                posted[i].fetch_add(1);
            }
    });
    std::thread signaller([&] {
        while (!ready[0].load() || !ready[1].load()) std::this_thread::yield();
        while (!stop.load())
            for (auto* s : sources) s->signal();
    });
    std::thread first(drive, 0), second(drive, 1);
    first.join();
    second.join();
    stop.store(true);
    poster.join();
    signaller.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ran[i], kPosts);
        EXPECT_GE(timerFires[i], 1);
    }
}

}  // namespace
