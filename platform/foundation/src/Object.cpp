#include "foundation/Object.h"
#include "foundation/String.h"

#include <climits>
#include <vector>

namespace {
// A count no real object reaches; immortal objects keep it for ever.
constexpr int32_t kImmortal = INT32_MAX / 2;
}  // namespace

NSObject::~NSObject() = default;

void NSObject::makeImmortal() noexcept {
    // relaxed: done before the object is published to other threads.
    mRefs.store(kImmortal, std::memory_order_relaxed);
}

NSObject* NSObject::retain() noexcept {
    // relaxed: taking a reference needs no ordering, only atomicity.
    if (mRefs.load(std::memory_order_relaxed) == kImmortal) return this;
    mRefs.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void NSObject::release() noexcept {
    if (mRefs.load(std::memory_order_relaxed) == kImmortal) return;
    // acq_rel: every earlier write through other references happens before the delete.
    if (mRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

int32_t NSObject::retainCount() const noexcept {
    // relaxed: an instantaneous reading, for diagnostics and tests.
    return mRefs.load(std::memory_order_relaxed);
}

const char* NSObject::className() const { return "NSObject"; }

bool NSObject::isEqual(const NSObject* other) const { return other == this; }

std::string NSObject::description() const {
    char buf[64];
    snprintf(buf, sizeof buf, "<%s: %p>", className(), static_cast<const void*>(this));
    return buf;
}

// ---- autorelease pools -------------------------------------------------------

namespace {

// Each thread has a stack of pools; the bottom one exists from the thread's first
// autorelease until it ends, so an object autoreleased outside any scope is still
// released (by the next run-loop pass, or at thread exit).
struct PoolStack {
    std::vector<std::vector<NSObject*>> pools{1};
    ~PoolStack() {
        while (!pools.empty()) {
            drainTop();
            pools.pop_back();
        }
    }
    // Releasing may autorelease more objects into the same pool: repeat until empty.
    void drainTop() {
        while (!pools.back().empty()) {
            std::vector<NSObject*> items;
            items.swap(pools.back());
            for (NSObject* o : items) o->release();
        }
    }
};

PoolStack& poolStack() {
    thread_local PoolStack stack;
    return stack;
}

}  // namespace

NSObject* NSObject::autorelease() noexcept {
    try {
        poolStack().pools.back().push_back(this);
    } catch (...) {
        // Out of memory: keeping the object alive for ever is safer than freeing
        // it under the caller.
    }
    return this;
}

AutoreleasePool::AutoreleasePool() { poolStack().pools.emplace_back(); }

AutoreleasePool::~AutoreleasePool() {
    PoolStack& s = poolStack();
    s.drainTop();
    if (s.pools.size() > 1) s.pools.pop_back();
}

void AutoreleasePool::drainCurrent() { poolStack().drainTop(); }
