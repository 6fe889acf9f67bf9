#pragma once
// A main thread of one's own, for code that runs inside another program (a
// plug-in's panel in a host's process), which must not take the process's main
// thread, its main loop or its clock from the host, nor share them with a
// second instance of itself. A context has its own main run loop and its own
// clock (the wall clock until told otherwise). A Binding makes it the calling
// thread's for as long as the binding lives, which is one call from the host:
// on that thread mainRunLoop(), currentRunLoop(), isMainThread() and the Clock
// then answer for the context, and makeCurrentThreadMain() does nothing. The
// thread that calls in is thus the context's main thread for that call; the
// host may call from another thread next time, never from two at once. A
// binding is also an autorelease pool: what the call autoreleases goes when it
// returns (while still bound), not into the host thread's pool for ever.
// Outside bindings the process's main loop, main thread and clock serve, as
// before. Two contexts may be bound on two threads at the same time.
#include "foundation/RunLoop.h"

#include <optional>

class MainContext {
public:
    struct Impl;

    MainContext();
    ~MainContext();  // [any thread] while no thread has it bound; the loop goes, with what is still queued in it
    MainContext(const MainContext&) = delete;
    MainContext& operator=(const MainContext&) = delete;

    NSRunLoop* runLoop() const;

    class Binding {
    public:
        // Throws NSException while another thread has the context bound.
        explicit Binding(MainContext& context);
        ~Binding();
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        MainContext& mContext;
        Impl* mPrevious;  // the context bound when this binding began, or nullptr
        bool mOutermost;
        std::optional<AutoreleasePool> mPool;
    };

private:
    Impl* mImpl;
};
