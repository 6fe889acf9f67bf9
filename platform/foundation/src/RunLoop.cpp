#include "foundation/RunLoop.h"

#include "MainContextState.h"
#include "foundation/Clock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

const NSString* const NSDefaultRunLoopMode = NSStringLiteral("kCFRunLoopDefaultMode");
const NSString* const NSModalPanelRunLoopMode = NSStringLiteral("NSModalPanelRunLoopMode");
const NSString* const NSEventTrackingRunLoopMode = NSStringLiteral("NSEventTrackingRunLoopMode");
const NSString* const NSConnectionReplyMode = NSStringLiteral("NSConnectionReplyMode");

namespace foundation_internal {

pid_t currentThreadId() {
    thread_local const pid_t tid = ::gettid();
    return tid;
}

namespace {
thread_local MainContext::Impl* tBound = nullptr;
}

MainContext::Impl* boundContext() { return tBound; }

}  // namespace foundation_internal

namespace {

using foundation_internal::boundContext;
pid_t currentTid() { return foundation_internal::currentThreadId(); }

// The initial thread (its id is the process id) is the main thread until a host
// names another. relaxed: set before the threads that ask are started, or by
// the thread that then asks itself.
std::atomic<pid_t> gMainTid{::getpid()};

using Modes = std::vector<std::string>;

Modes modeNames(const std::vector<RunLoopMode>& modes) {
    Modes names;
    for (RunLoopMode m : modes)
        if (m != nullptr) names.push_back(m->UTF8String());
    // No mode named: the default mode, rather than work that can never run.
    if (names.empty()) names.push_back(NSDefaultRunLoopMode->UTF8String());
    return names;
}

bool inMode(const Modes& modes, const std::string& mode) {
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

std::string modeName(RunLoopMode mode) {
    return mode != nullptr ? mode->UTF8String() : NSDefaultRunLoopMode->UTF8String();
}

struct Posted {
    std::function<void()> fn;
    Modes modes;
};

struct Timer {
    NSRunLoop::TimerId id;
    double fireDate;
    double interval;
    std::function<void()> fn;
    Modes modes;
    bool dead = false;
};

struct FdWatch {
    int fd;
    std::function<void()> onReadable;
    Modes modes;
    bool dead = false;
};

struct Observer {
    NSRunLoop::ObserverId id;
    std::function<void()> fn;
    bool dead = false;
};

// The next date of a repeating timer: one interval after the date it was due,
// or, when late, the first date still ahead, so missed fires are not made up.
double nextFireDate(double fireDate, double interval, double now) {
    double next = fireDate + interval;
    if (next > now) return next;
    next = fireDate + (std::floor((now - fireDate) / interval) + 1.0) * interval;
    if (next <= now) next = now + interval;
    if (next <= now) next = std::nextafter(now, std::numeric_limits<double>::infinity());
    return next;
}

}  // namespace

class SourceImpl final : public NSRunLoop::Source {
public:
    SourceImpl(NSRunLoop::Impl* l, std::function<void()> h, Modes m, NSRunLoop::Polling p, double now)
        : loop(l), handler(std::make_shared<std::function<void()>>(std::move(h))), modes(std::move(m)),
          polling(p), lastSeen(now) {}

    bool polled() const { return polling.interval > 0; }
    // [main thread]: how long a sleeping loop may go without looking.
    double lookInterval(double now) const {
        const bool quiet = now - lastSeen >= polling.quietAfter && polling.quietInterval > polling.interval;
        return quiet ? polling.quietInterval : polling.interval;
    }

    // Flag first, then look whether the loop sleeps: see Impl::sleeping.
    void fire() noexcept;

    std::atomic<bool> signalled{false};
    NSRunLoop::Impl* loop;
    std::shared_ptr<std::function<void()>> handler;  // null once removed
    Modes modes;
    const NSRunLoop::Polling polling;  // interval > 0: never wakes the loop, is looked at
    double lastSeen;                   // [main thread]: Clock time of the last signal seen
    bool removed = false;
};

struct NSRunLoop::Impl {
    bool isMain = false;
    const MainContext::Impl* context = nullptr;  // a context's main loop: owned by whoever has it bound
    pid_t owner = 0;
    int wakeFd = -1;

    // seq_cst, with the flags that mark work: the loop sets `sleeping` and then
    // checks for work; a poster marks work and then reads `sleeping`. In the one
    // total order either the loop sees the work or the poster sees it asleep.
    std::atomic<bool> sleeping{false};
    std::atomic<bool> stopRequested{false};

    std::mutex postLock;
    std::deque<Posted> posted;

    // Loop thread only, from here on.
    std::vector<SourceImpl*> sources;                 // live ones
    std::vector<std::unique_ptr<SourceImpl>> allSources;  // live and removed, freed with the loop
    std::map<TimerId, std::shared_ptr<Timer>> timers;
    TimerId nextTimerId = 1;
    std::vector<std::shared_ptr<FdWatch>> fds;
    std::vector<std::shared_ptr<Observer>> observers;
    ObserverId nextObserverId = 1;

    Impl();
    ~Impl();

    bool ownedByCurrentThread() const {
        if (context != nullptr) return boundContext() == context;
        return isMain ? currentTid() == gMainTid.load(std::memory_order_relaxed) : currentTid() == owner;
    }

    void checkThread(const char* what) const {
        if (!ownedByCurrentThread())
            throw NSException("NSInternalInconsistencyException",
                              std::string(what) + " called from a thread that does not own the run loop");
    }

    // [any thread] No lock, no allocation; a system call only when the loop sleeps.
    void wake() noexcept {
        if (sleeping.load(std::memory_order_seq_cst)) {
            const uint64_t one = 1;
            ssize_t r;
            do {
                r = ::write(wakeFd, &one, sizeof one);
            } while (r < 0 && errno == EINTR);
        }
    }

    void drainWake() noexcept {
        uint64_t count;
        while (::read(wakeFd, &count, sizeof count) > 0) {
        }
    }

    size_t runPosted(const std::string& mode);
    size_t runSources(const std::string& mode);
    size_t runTimers(const std::string& mode);
    size_t runDescriptors(const std::string& mode);
    void runObservers();
    bool hasPendingWork(const std::string& mode);
    double nextTimerDate(const std::string& mode) const;
    void waitForWork(const std::string& mode, double date);

    static NSRunLoop* threadLoop();
};

void NSRunLoop::Source::signal() noexcept { static_cast<SourceImpl*>(this)->fire(); }

void SourceImpl::fire() noexcept {
    signalled.store(true, std::memory_order_seq_cst);
    if (!polled()) loop->wake();
}

NSRunLoop::Impl::Impl() {
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) throw NSException("NSInternalInconsistencyException", "cannot create the run loop's eventfd");
}

NSRunLoop::Impl::~Impl() {
    if (wakeFd >= 0) ::close(wakeFd);
}

size_t NSRunLoop::Impl::runPosted(const std::string& mode) {
    std::deque<Posted> batch;
    {
        std::lock_guard<std::mutex> g(postLock);
        if (posted.empty()) return 0;
        std::deque<Posted> keep;
        for (auto& p : posted) (inMode(p.modes, mode) ? batch : keep).push_back(std::move(p));
        posted.swap(keep);
    }
    size_t ran = 0;
    while (!batch.empty()) {
        Posted p = std::move(batch.front());
        batch.pop_front();
        try {
            p.fn();
        } catch (...) {
            // What has not run yet keeps its place at the head of the queue.
            std::lock_guard<std::mutex> g(postLock);
            for (auto it = batch.rbegin(); it != batch.rend(); ++it) posted.push_front(std::move(*it));
            throw;
        }
        ++ran;
    }
    return ran;
}

size_t NSRunLoop::Impl::runSources(const std::string& mode) {
    if (sources.empty()) return 0;
    const std::vector<SourceImpl*> snapshot = sources;
    size_t ran = 0;
    for (SourceImpl* s : snapshot) {
        if (s->removed || !inMode(s->modes, mode)) continue;
        // seq_cst exchange: also acquires what the signalling thread wrote before signal().
        if (!s->signalled.exchange(false, std::memory_order_seq_cst)) continue;
        if (s->polled()) s->lastSeen = Clock::now();
        const std::shared_ptr<std::function<void()>> h = s->handler;  // survives removal inside the call
        (*h)();
        ++ran;
    }
    return ran;
}

size_t NSRunLoop::Impl::runTimers(const std::string& mode) {
    if (timers.empty()) return 0;
    const double now = Clock::now();
    std::vector<std::shared_ptr<Timer>> due;
    for (const auto& [id, t] : timers)
        if (t->fireDate <= now && inMode(t->modes, mode)) due.push_back(t);
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->fireDate != b->fireDate ? a->fireDate < b->fireDate : a->id < b->id;
    });
    size_t ran = 0;
    for (const auto& t : due) {
        if (t->dead) continue;
        // Rescheduled before the call, so the callback may remove or re-add it.
        if (t->interval > 0) {
            t->fireDate = nextFireDate(t->fireDate, t->interval, now);
        } else {
            t->dead = true;
            timers.erase(t->id);
        }
        t->fn();
        ++ran;
    }
    return ran;
}

size_t NSRunLoop::Impl::runDescriptors(const std::string& mode) {
    if (fds.empty()) return 0;
    std::vector<std::shared_ptr<FdWatch>> watched;
    std::vector<pollfd> pfds;
    for (const auto& w : fds)
        if (inMode(w->modes, mode)) {
            watched.push_back(w);
            pfds.push_back(pollfd{w->fd, POLLIN, 0});
        }
    if (pfds.empty()) return 0;
    int r;
    do {
        r = ::poll(pfds.data(), pfds.size(), 0);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return 0;
    size_t ran = 0;
    for (size_t i = 0; i < pfds.size(); ++i) {
        // POLLNVAL: a closed descriptor; calling its handler would spin.
        if ((pfds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0 || watched[i]->dead) continue;
        watched[i]->onReadable();
        ++ran;
    }
    return ran;
}

void NSRunLoop::Impl::runObservers() {
    if (observers.empty()) return;
    const auto snapshot = observers;
    for (const auto& o : snapshot)
        if (!o->dead) o->fn();
}

bool NSRunLoop::Impl::hasPendingWork(const std::string& mode) {
    if (stopRequested.load(std::memory_order_seq_cst)) return true;
    for (SourceImpl* s : sources)
        if (!s->removed && inMode(s->modes, mode) && s->signalled.load(std::memory_order_seq_cst)) return true;
    std::lock_guard<std::mutex> g(postLock);
    for (const auto& p : posted)
        if (inMode(p.modes, mode)) return true;
    return false;
}

double NSRunLoop::Impl::nextTimerDate(const std::string& mode) const {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& [id, t] : timers)
        if (inMode(t->modes, mode) && t->fireDate < next) next = t->fireDate;
    return next;
}

void NSRunLoop::Impl::waitForWork(const std::string& mode, double date) {
    sleeping.store(true, std::memory_order_seq_cst);
    if (hasPendingWork(mode)) {
        sleeping.store(false, std::memory_order_seq_cst);
        return;
    }
    double deadline = std::min(date, nextTimerDate(mode));
    const double now = Clock::now();
    for (const SourceImpl* src : sources)
        if (src->polled() && inMode(src->modes, mode)) deadline = std::min(deadline, now + src->lookInterval(now));
    const double wait = deadline - Clock::now();
    if (!(wait > 0)) {
        sleeping.store(false, std::memory_order_seq_cst);
        return;
    }
    std::vector<pollfd> pfds{pollfd{wakeFd, POLLIN, 0}};
    for (const auto& w : fds)
        if (inMode(w->modes, mode)) pfds.push_back(pollfd{w->fd, POLLIN, 0});
    // At most a day at a time (the deadline may be infinite): waking early only
    // means one more look.
    const double seconds = std::min(wait, 86400.0);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = std::min(static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9), 999999999L);
    ::ppoll(pfds.data(), pfds.size(), &ts, nullptr);
    sleeping.store(false, std::memory_order_seq_cst);
    drainWake();
}

NSRunLoop* NSRunLoop::Impl::threadLoop() {
    struct Holder {
        NSRunLoop* loop = nullptr;
        ~Holder() { delete loop; }
    };
    thread_local Holder holder;
    if (holder.loop == nullptr) {
        holder.loop = new NSRunLoop();
        holder.loop->mImpl->owner = currentTid();
    }
    return holder.loop;
}

NSRunLoop::NSRunLoop() : mImpl(new Impl()) {}

NSRunLoop::~NSRunLoop() { delete mImpl; }

NSRunLoop* NSRunLoop::currentRunLoop() {
    if (const MainContext::Impl* bound = boundContext()) return bound->loop;
    if (currentTid() == gMainTid.load(std::memory_order_relaxed)) return mainRunLoop();
    return Impl::threadLoop();
}

NSRunLoop* NSRunLoop::mainRunLoop() {
    if (const MainContext::Impl* bound = boundContext()) return bound->loop;
    // Never destroyed: other threads may post to it while the process exits.
    static NSRunLoop* const loop = [] {
        auto* l = new NSRunLoop();
        l->mImpl->isMain = true;
        return l;
    }();
    return loop;
}

// Inside a binding the calling thread already is the context's main thread; the
// process's stays the host's.
void NSRunLoop::makeCurrentThreadMain() {
    if (boundContext() == nullptr) gMainTid.store(currentTid(), std::memory_order_relaxed);
}

bool NSRunLoop::isMainThread() {
    return boundContext() != nullptr || currentTid() == gMainTid.load(std::memory_order_relaxed);
}

bool NSRunLoop::isCurrent() const { return mImpl->ownedByCurrentThread(); }

void NSRunLoop::performInModes(std::function<void()> fn, std::vector<RunLoopMode> modes) {
    if (!fn) return;
    Posted p{std::move(fn), modeNames(modes)};
    {
        std::lock_guard<std::mutex> g(mImpl->postLock);
        mImpl->posted.push_back(std::move(p));
    }
    mImpl->wake();
}

NSRunLoop::Source* NSRunLoop::addSource(std::function<void()> handler, std::vector<RunLoopMode> modes,
                                        Polling polling) {
    mImpl->checkThread("addSource");
    if (!handler) throw NSException("NSInvalidArgumentException", "addSource: empty handler");
    auto s = std::make_unique<SourceImpl>(mImpl, std::move(handler), modeNames(modes), polling, Clock::now());
    SourceImpl* raw = s.get();
    mImpl->allSources.push_back(std::move(s));
    mImpl->sources.push_back(raw);
    return raw;
}

void NSRunLoop::removeSource(Source* source) {
    mImpl->checkThread("removeSource");
    auto* s = static_cast<SourceImpl*>(source);
    auto it = std::find(mImpl->sources.begin(), mImpl->sources.end(), s);
    if (it == mImpl->sources.end()) return;
    mImpl->sources.erase(it);
    // The object stays until the loop ends, so that a signal racing with the
    // removal touches live memory; only its handler goes now.
    s->removed = true;
    s->handler.reset();
}

NSRunLoop::TimerId NSRunLoop::addTimer(double fireDate, double interval, std::function<void()> fn,
                                       std::vector<RunLoopMode> modes) {
    mImpl->checkThread("addTimer");
    if (!fn) throw NSException("NSInvalidArgumentException", "addTimer: empty callback");
    const TimerId id = mImpl->nextTimerId++;
    auto t = std::make_shared<Timer>(Timer{id, fireDate, std::isfinite(interval) ? interval : 0.0, std::move(fn),
                                           modeNames(modes)});
    mImpl->timers.emplace(id, std::move(t));
    return id;
}

void NSRunLoop::removeTimer(TimerId id) {
    mImpl->checkThread("removeTimer");
    auto it = mImpl->timers.find(id);
    if (it == mImpl->timers.end()) return;
    it->second->dead = true;
    mImpl->timers.erase(it);
}

void NSRunLoop::addFileDescriptor(int fd, std::function<void()> onReadable, std::vector<RunLoopMode> modes) {
    mImpl->checkThread("addFileDescriptor");
    if (!onReadable) throw NSException("NSInvalidArgumentException", "addFileDescriptor: empty handler");
    removeFileDescriptor(fd);
    mImpl->fds.push_back(std::make_shared<FdWatch>(FdWatch{fd, std::move(onReadable), modeNames(modes)}));
}

void NSRunLoop::removeFileDescriptor(int fd) {
    mImpl->checkThread("removeFileDescriptor");
    auto& fds = mImpl->fds;
    for (auto it = fds.begin(); it != fds.end();) {
        if ((*it)->fd == fd) {
            (*it)->dead = true;
            it = fds.erase(it);
        } else {
            ++it;
        }
    }
}

NSRunLoop::ObserverId NSRunLoop::addObserver(std::function<void()> afterPass) {
    mImpl->checkThread("addObserver");
    if (!afterPass) throw NSException("NSInvalidArgumentException", "addObserver: empty callback");
    const ObserverId id = mImpl->nextObserverId++;
    mImpl->observers.push_back(std::make_shared<Observer>(Observer{id, std::move(afterPass)}));
    return id;
}

void NSRunLoop::removeObserver(ObserverId id) {
    mImpl->checkThread("removeObserver");
    auto& obs = mImpl->observers;
    for (auto it = obs.begin(); it != obs.end(); ++it)
        if ((*it)->id == id) {
            (*it)->dead = true;
            obs.erase(it);
            return;
        }
}

size_t NSRunLoop::runOnce(RunLoopMode mode) {
    mImpl->checkThread("runOnce");
    const std::string m = modeName(mode);
    AutoreleasePool pool;
    size_t ran = mImpl->runPosted(m);
    ran += mImpl->runSources(m);
    ran += mImpl->runTimers(m);
    ran += mImpl->runDescriptors(m);
    mImpl->runObservers();
    return ran;
}

size_t NSRunLoop::runUntilIdle(RunLoopMode mode) {
    size_t total = 0;
    for (;;) {
        const size_t n = runOnce(mode);
        total += n;
        if (n == 0) return total;
    }
}

void NSRunLoop::runUntilDate(double date, RunLoopMode mode) {
    mImpl->checkThread("runUntilDate");
    const std::string m = modeName(mode);
    for (;;) {
        if (mImpl->stopRequested.exchange(false, std::memory_order_seq_cst)) return;
        const size_t n = runOnce(mode);
        if (mImpl->stopRequested.exchange(false, std::memory_order_seq_cst)) return;
        if (Clock::now() >= date) return;
        if (Clock::isVirtual()) {
            // Time moves only when the host advances it: nothing more is due.
            if (n == 0) return;
            continue;
        }
        if (n == 0) mImpl->waitForWork(m, date);
    }
}

void NSRunLoop::stop() {
    mImpl->stopRequested.store(true, std::memory_order_seq_cst);
    mImpl->wake();
}

double NSRunLoop::nextTimerDate(RunLoopMode mode) const { return mImpl->nextTimerDate(modeName(mode)); }

const char* NSRunLoop::className() const { return "NSRunLoop"; }

MainContext::MainContext() : mImpl(new Impl()) {
    mImpl->loop = new NSRunLoop();
    mImpl->loop->mImpl->context = mImpl;
}

MainContext::~MainContext() {
    // Bound while its loop goes: what the loop's items release may still ask
    // for the main loop or the clock.
    {
        Binding binding(*this);
        delete mImpl->loop;
        mImpl->loop = nullptr;
    }
    delete mImpl;
}

NSRunLoop* MainContext::runLoop() const { return mImpl->loop; }

MainContext::Binding::Binding(MainContext& context)
    : mContext(context), mPrevious(foundation_internal::tBound), mOutermost(true) {
    const pid_t self = currentTid();
    pid_t holder = 0;
    if (!context.mImpl->boundTo.compare_exchange_strong(holder, self, std::memory_order_acq_rel)) {
        if (holder != self)
            throw NSException("NSInternalInconsistencyException", "a main context is bound on another thread");
        mOutermost = false;
    }
    foundation_internal::tBound = context.mImpl;
    mPool.emplace();
}

MainContext::Binding::~Binding() {
    mPool.reset();  // drained while bound: releasing may reach for the main loop
    foundation_internal::tBound = mPrevious;
    if (mOutermost) mContext.mImpl->boundTo.store(0, std::memory_order_release);
}
