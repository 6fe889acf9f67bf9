/*
 * Exercises the reference count of NSObject and the two helpers built on it, Ref and
 * AutoreleasePool. A Probe adds one to a counter owned by the test when it is destroyed, so each
 * test can tell not just the count but the moment of deletion. A new object starts with one
 * reference, which has to be adopted, released or autoreleased.
 */
#include "foundation/Object.h"

#include "TestSupport.h"

#include <thread>
#include <vector>

namespace {

// Counts its destruction.
class Probe : public NSObject {
public:
    explicit Probe(int* destroyed) : mDestroyed(destroyed) {}

protected:
    // Protected, so a probe cannot be deleted directly or live on the stack; it goes through
    // release().
    ~Probe() override { ++*mDestroyed; }

private:
    // Borrowed: the test's counter must outlive the probe.
    int* mDestroyed;
};

TEST(Object, ReleaseOfTheLastReferenceDeletes) {
    int destroyed = 0;
    auto* p = new Probe(&destroyed);
    EXPECT_EQ(p->retainCount(), 1);
    p->retain();
    EXPECT_EQ(p->retainCount(), 2);
    p->release();
    EXPECT_EQ(destroyed, 0);
    p->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Object, RefHoldsOneReference) {
    int destroyed = 0;
    {
        Ref<Probe> a = Ref<Probe>::adopt(new Probe(&destroyed));
        Ref<NSObject> b = a;
        EXPECT_EQ(a->retainCount(), 2);
        Ref<NSObject> c = Ref<NSObject>::retain(a.get());
        EXPECT_EQ(a->retainCount(), 3);
        c.reset();
        // leak() hands over b's reference without dropping it, so the count stays 2 until the
        // explicit release; a then holds the last one.
        NSObject* leaked = b.leak();
        EXPECT_EQ(a->retainCount(), 2);
        leaked->release();
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(Object, CountIsAtomicAcrossThreads) {
    int destroyed = 0;
    auto* p = new Probe(&destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([p] {
            // The pairs are balanced, so one lost update among the 80000 would leave a count other
            // than 1 or delete the probe early.
            for (int i = 0; i < 10000; ++i) {
                p->retain();
                p->release();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(p->retainCount(), 1);
    EXPECT_EQ(destroyed, 0);
    p->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Object, AutoreleasePoolReleasesAtTheEndOfItsScope) {
    int destroyed = 0;
    {
        AutoreleasePool pool;
        (new Probe(&destroyed))->autorelease();
        {
            AutoreleasePool inner;
            (new Probe(&destroyed))->autorelease();
        }
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(Object, DrainCurrentReleasesWhatTheInnermostPoolHolds) {
    int destroyed = 0;
    AutoreleasePool pool;
    auto* kept = new Probe(&destroyed);
    // Two references now exist: the pool takes one over through autorelease(), and the other keeps
    // the probe readable after the drain.
    kept->retain();
    kept->autorelease();
    AutoreleasePool::drainCurrent();
    EXPECT_EQ(kept->retainCount(), 1);
    kept->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Object, DefaultIdentityAndDescription) {
    int destroyed = 0;
    auto a = Ref<Probe>::adopt(new Probe(&destroyed));
    auto b = Ref<Probe>::adopt(new Probe(&destroyed));
    EXPECT_TRUE(a->isEqual(a.get()));
    EXPECT_FALSE(a->isEqual(b.get()));
    EXPECT_STREQ(a->className(), "NSObject");
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(a->description().rfind("<NSObject: ", 0), 0u);
}

}  // namespace
