#pragma once
// Reference-counted objects. Whoever creates or retains an object releases it.
// `new T(...)` hands out one reference; Ref<T> holds one for C++ code.
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

class NSString;

class NSObject {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    // [any thread]; the count is the only shared state
    NSObject* retain() noexcept;
    void release() noexcept;
    int32_t retainCount() const noexcept;
    // Gives the reference to the current thread's autorelease pool, drained at
    // the end of each run-loop pass (or by an AutoreleasePool going out of
    // scope). [any thread]; the object joins that thread's innermost pool.
    NSObject* autorelease() noexcept;

    // The name the class registry knows it by; "NSObject" for plain objects.
    virtual const char* className() const;
    // Identity unless a value class says otherwise.
    virtual bool isEqual(const NSObject* other) const;
    // What "%@" prints.
    virtual std::string description() const;

protected:
    virtual ~NSObject();
    // For objects that live for the process (interned literals): retain and
    // release no longer change the count, so any thread may use them freely.
    void makeImmortal() noexcept;

private:
    std::atomic<int32_t> mRefs{1};
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Takes over a reference the caller already owns (from `new`, or a "create"/"copy" call).
    static Ref adopt(T* p) { Ref r; r.mPtr = p; return r; }
    // Adds a reference of its own.
    static Ref retain(T* p) { if (p) p->retain(); Ref r; r.mPtr = p; return r; }
    Ref(const Ref& o) : mPtr(o.mPtr) { if (mPtr) mPtr->retain(); }
    Ref(Ref&& o) noexcept : mPtr(std::exchange(o.mPtr, nullptr)) {}
    template <class U> Ref(const Ref<U>& o) : mPtr(o.get()) { if (mPtr) mPtr->retain(); }
    template <class U> Ref(Ref<U>&& o) noexcept : mPtr(o.leak()) {}
    Ref& operator=(Ref o) noexcept { std::swap(mPtr, o.mPtr); return *this; }
    ~Ref() { if (mPtr) mPtr->release(); }

    T* get() const { return mPtr; }
    T* operator->() const { return mPtr; }
    T& operator*() const { return *mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }
    // Gives the reference to the caller.
    T* leak() { return std::exchange(mPtr, nullptr); }
    void reset() { if (mPtr) std::exchange(mPtr, nullptr)->release(); }

private:
    T* mPtr = nullptr;
};

template <class T, class... A>
Ref<T> make(A&&... a) { return Ref<T>::adopt(new T(std::forward<A>(a)...)); }

// Checked down-cast; nullptr when the object is of another kind.
template <class T>
T* as(const NSObject* o) { return dynamic_cast<T*>(const_cast<NSObject*>(o)); }

// Scope that collects autoreleased objects and releases them when it ends.
class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;
    static void drainCurrent();  // releases what the innermost pool of this thread holds
};

// What the platform raises (NSInternalInconsistencyException and friends).
#include <stdexcept>
class NSException : public std::runtime_error {
public:
    NSException(std::string name, std::string reason)
        : std::runtime_error(reason), mName(std::move(name)) {}
    const std::string& name() const { return mName; }
private:
    std::string mName;
};
