#pragma once
// Run loops: one per thread, created on first use. Work reaches a loop by
// posting (any thread, never waits), by signalling a source (lock-free, for the
// render thread), by timers on the Clock, and by readable file descriptors.
// A pass runs, in this order: posted work (in posting order), signalled sources,
// due timers, ready descriptors; then the observers (the display cycle), then the
// thread's autorelease pool is drained.
// [main thread] on a loop's methods means the thread that owns the loop: the
// main thread for the main loop; such calls throw NSException from another.
#include "foundation/String.h"
#include <functional>
#include <limits>
#include <vector>

using RunLoopMode = const NSString*;  // compared by text
extern const NSString* const NSDefaultRunLoopMode;      // text "kCFRunLoopDefaultMode"
extern const NSString* const NSModalPanelRunLoopMode;   // "NSModalPanelRunLoopMode"
extern const NSString* const NSEventTrackingRunLoopMode;// "NSEventTrackingRunLoopMode"
extern const NSString* const NSConnectionReplyMode;     // "NSConnectionReplyMode"
#define kCFRunLoopDefaultMode NSDefaultRunLoopMode

class NSRunLoop : public NSObject {
public:
    static NSRunLoop* currentRunLoop();
    // The main thread's loop. The main thread is the process's initial thread,
    // unless a host names another with makeCurrentThreadMain(); any thread may ask
    // for this loop (to post to it) without becoming the main thread. On a
    // thread with a MainContext bound, all three answer for the context.
    static NSRunLoop* mainRunLoop();
    static void makeCurrentThreadMain();  // before other threads use the main loop
    static bool isMainThread();
    bool isCurrent() const;  // this loop belongs to the calling thread

    // [any thread]; never waits. fn runs on this loop the next time it runs in one
    // of the modes (an empty list means the default mode). Allocates and locks
    // briefly: not for the render thread.
    void performInModes(std::function<void()> fn, std::vector<RunLoopMode> modes);

    class Source;
    // How often a sleeping loop looks at a polled source: every `interval`
    // seconds, and once no signal has been seen for `quietAfter` seconds, every
    // `quietInterval` seconds instead, until a signal is seen again. A loop
    // whose source has gone quiet (no audio) then stops waking every few
    // milliseconds, while the signalling side still only sets a flag.
    struct Polling {
        double interval = 0;  // 0: not polled, a signal wakes the loop
        double quietAfter = std::numeric_limits<double>::infinity();
        double quietInterval = 0;  // used only when longer than `interval`
    };
    // [main thread] The handler runs once in a pass after one or more signals.
    // The Source object itself stays valid as long as the loop (a few bytes per
    // removed source), so a signal racing with removeSource never touches freed memory.
    // When polled (polling.interval > 0) the source never wakes the loop:
    // signal() only sets a flag, and a sleeping loop looks at it as Polling
    // says. That is the form for the render thread, which makes no system
    // calls; without it, a signal to a sleeping loop costs one eventfd write.
    Source* addSource(std::function<void()> handler, std::vector<RunLoopMode> modes, Polling polling);
    Source* addSource(std::function<void()> handler, std::vector<RunLoopMode> modes, double pollInterval = 0) {
        return addSource(std::move(handler), std::move(modes), Polling{pollInterval});
    }
    // [main thread] When it returns the handler is not running and never runs again;
    // a signal() racing with it is harmless, but the pointer must not be
    // signalled after removal (the caller owns that ordering).
    void removeSource(Source* source);

    using TimerId = uint64_t;
    // [main thread] First fire at fireDate (Clock seconds), then every interval
    // (no repeat when interval <= 0). Late timers fire once, not once per miss.
    TimerId addTimer(double fireDate, double interval, std::function<void()> fn,
                     std::vector<RunLoopMode> modes);
    void removeTimer(TimerId id);

    // [main thread] onReadable runs in a pass when the descriptor is readable.
    void addFileDescriptor(int fd, std::function<void()> onReadable, std::vector<RunLoopMode> modes);
    void removeFileDescriptor(int fd);

    // Loop-thread calls (add*, remove*, run*) throw NSException from another thread.
    using ObserverId = uint64_t;
    ObserverId addObserver(std::function<void()> afterPass);  // [main thread]
    void removeObserver(ObserverId id);

    // [main thread] One pass in the mode, without waiting. Answers how many
    // items (posted work, sources, timers, descriptors) it ran.
    size_t runOnce(RunLoopMode mode = NSDefaultRunLoopMode);
    // Passes until a pass runs nothing.
    size_t runUntilIdle(RunLoopMode mode = NSDefaultRunLoopMode);
    // Passes until the Clock reaches `date` or stop() is called. On the wall
    // clock it sleeps between passes until the next timer, a post, a signal or a
    // descriptor wakes it. On the virtual clock it never sleeps: it runs what is
    // due, and returns when nothing is due before `date` (the host advances time).
    void runUntilDate(double date, RunLoopMode mode = NSDefaultRunLoopMode);
    void stop();  // [any thread]: the current or next runUntilDate returns
    double nextTimerDate(RunLoopMode mode = NSDefaultRunLoopMode) const;  // [main thread]; +inf when none

    const char* className() const override;

    struct Impl;
private:
    friend class MainContext;
    NSRunLoop();
    ~NSRunLoop() override;
    Impl* mImpl;
};

class NSRunLoop::Source {
public:
    // [any thread], the render thread included: no lock, no allocation, and no
    // system call unless the loop is asleep in runUntilDate and the source was
    // added without a poll interval.
    void signal() noexcept;
protected:
    Source() = default;
    ~Source() = default;
};

using CFRunLoopRef = NSRunLoop*;
inline CFRunLoopRef CFRunLoopGetCurrent() { return NSRunLoop::currentRunLoop(); }
inline CFRunLoopRef CFRunLoopGetMain() { return NSRunLoop::mainRunLoop(); }
