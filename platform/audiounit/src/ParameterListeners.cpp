// The process-wide parameter-listener registry and its coalesced delivery.
#include "Records.h"
#include "audiounit/AUListener.h"
#include "audiounit/AudioUnit.h"
#include "foundation/Clock.h"
#include <atomic>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

// One listener's interest in one parameter. It is shared with the closures queued on the run loop,
// so it outlives its removal from the list.
struct Registration {
    void* object = nullptr;
    AudioUnitParameter parameter{};
    // Tells a closure already queued that its registration has left the list; the closure then
    // returns without calling the proc.
    bool removed = false;
    // Guarded by gMutex.
    bool pending = false;
    // True from the moment a closure is queued until deliver runs or the work is dropped,
    // including any wait on a timer. This keeps at most one closure or timer outstanding for each
    // registration.
    bool scheduled = false;
    AudioUnitParameterValue value = 0;
    // Minus infinity plus any finite interval is still in the past, so the first change is never
    // held back.
    double lastDeliveryTime = -std::numeric_limits<double>::infinity();
};

struct ListenerState {
    AUParameterListenerProc proc = nullptr;
    void* userData = nullptr;
    NSRunLoop* runLoop = nullptr;
    Ref<NSString> mode;
    double interval = 0;
    // Written under gMutex and read again under deliveryMutex: acquire/release
    // through those mutexes is what orders it; relaxed is enough.
    std::atomic<bool> alive{true};
    // Held while the proc runs, so that dispose can wait for a delivery in flight.
    std::recursive_mutex deliveryMutex;
    std::vector<std::shared_ptr<Registration>> registrations;  // guarded by gMutex
};

}  // namespace

// The public handle is only a thin shell. Dispose deletes it at once, while queued closures keep
// the state behind it alive.
struct OpaqueAUListener {
    std::shared_ptr<ListenerState> state;
};

namespace {

std::mutex gMutex;
// Allocated once and never freed, so the list stays usable while other static objects are being
// destroyed. Callers hold gMutex.
std::vector<OpaqueAUListener*>& listeners() {
    static auto* list = new std::vector<OpaqueAUListener*>();
    return *list;
}

// Compares addresses without following the pointer, so a handle that has been disposed of can be
// tested. gMutex must be held for the answer to stay true.
bool isLive(AUParameterListenerRef l) {
    for (auto* x : listeners())
        if (x == l) return true;
    return false;
}

bool sameParameter(const AudioUnitParameter& a, const AudioUnitParameter& b) {
    return a.mAudioUnit == b.mAudioUnit && a.mParameterID == b.mParameterID && a.mScope == b.mScope &&
           a.mElement == b.mElement;
}

void schedule(const std::shared_ptr<ListenerState>& l, const std::shared_ptr<Registration>& r);

// [main thread] (the listener's loop)
void deliver(const std::shared_ptr<ListenerState>& l, const std::shared_ptr<Registration>& r) {
    AudioUnitParameter parameter;
    AudioUnitParameterValue value;
    void* object;
    {
        std::lock_guard lock(gMutex);
        // Cleared before the early return and before the proc runs, so a change arriving from here
        // on can queue a new delivery.
        r->scheduled = false;
        if (!l->alive.load(std::memory_order_relaxed) || r->removed || !r->pending) return;
        r->pending = false;
        r->lastDeliveryTime = Clock::now();
        // Copied out so that the proc runs without gMutex; it may then set parameters or add and
        // remove registrations without deadlocking.
        parameter = r->parameter;
        value = r->value;
        object = r->object;
    }
    std::lock_guard delivering(l->deliveryMutex);
    // Checked again because dispose may have run after gMutex was released. Once dispose has
    // passed through deliveryMutex, this test keeps the proc from being called.
    if (l->alive.load(std::memory_order_relaxed)) l->proc(l->userData, object, &parameter, value);
}

// [main thread] (the listener's loop): deliver now, or once the interval since the last delivery has run out
void deliverWhenDue(const std::shared_ptr<ListenerState>& l, const std::shared_ptr<Registration>& r) {
    double due;
    {
        std::lock_guard lock(gMutex);
        if (!l->alive.load(std::memory_order_relaxed) || r->removed) {
            r->scheduled = false;
            return;
        }
        // With an interval of 0.1 and a last delivery at 5.00, a change at 5.03 is due at 5.10.
        // Another at 5.06 only replaces the stored value, so the proc runs once, with the newer
        // value.
        due = r->lastDeliveryTime + l->interval;
    }
    if (Clock::now() >= due) {
        deliver(l, r);
        return;
    }
    // scheduled stays true while the timer waits, which is what makes later changes merge into
    // this delivery.
    l->runLoop->addTimer(due, 0, [l, r] { deliver(l, r); }, {l->mode.get()});
}

// [any thread] but the render thread; gMutex held
void schedule(const std::shared_ptr<ListenerState>& l, const std::shared_ptr<Registration>& r) {
    // The queued delivery reads the value when it runs, so a newer one needs no second closure.
    if (r->scheduled) return;
    r->scheduled = true;
    l->runLoop->performInModes([l, r] { deliverWhenDue(l, r); }, {l->mode.get()});
}

struct Match {
    std::shared_ptr<ListenerState> listener;
    std::shared_ptr<Registration> registration;
};

// The registrations a change reaches: all of the parameter (or, for the
// wildcard, all of the unit) but the sender's own listener-and-object pair.
std::vector<Match> matchesFor(AUParameterListenerRef sender, void* senderObject, const AudioUnitParameter& p) {
    std::vector<Match> out;
    bool any = p.mParameterID == kAUParameterListener_AnyParameter;
    for (auto* l : listeners())
        for (auto& r : l->state->registrations) {
            bool hit = any ? r->parameter.mAudioUnit == p.mAudioUnit : sameParameter(r->parameter, p);
            // The sender is skipped only when both listener and object match. Its registrations
            // under other objects still hear the change, and a null sender excludes nobody.
            if (hit && !(l == sender && r->object == senderObject)) out.push_back({l->state, r});
        }
    return out;
}

OSStatus notifyAll(AUParameterListenerRef sender, void* senderObject, const AudioUnitParameter& p,
                   const AudioUnitParameterValue* knownValue) {
    std::vector<Match> targets;
    {
        std::lock_guard lock(gMutex);
        targets = matchesFor(sender, senderObject, p);
    }
    // Values are read outside the registry lock: the unit's call may take its own.
    std::vector<AudioUnitParameterValue> values(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        if (knownValue) { values[i] = *knownValue; continue; }
        const AudioUnitParameter& q = targets[i].registration->parameter;
        // One failed read ends the whole notification before any registration is marked pending,
        // so no listener hears part of it.
        if (OSStatus err = AudioUnitGetParameter(q.mAudioUnit, q.mParameterID, q.mScope, q.mElement, &values[i]))
            return err;
    }
    std::lock_guard lock(gMutex);
    for (size_t i = 0; i < targets.size(); ++i) {
        auto& [l, r] = targets[i];
        // The lock was released while the values were read, so a target may have been removed or
        // its listener disposed of meanwhile.
        if (!l->alive.load(std::memory_order_relaxed) || r->removed) continue;
        r->value = values[i];
        r->pending = true;
        schedule(l, r);
    }
    return noErr;
}

}  // namespace

namespace lumo::au {
void forgetUnitInListeners(AudioUnit unit) {
    std::lock_guard lock(gMutex);
    for (auto* l : listeners()) {
        auto& regs = l->state->registrations;
        // Marks first and erases afterwards: erasing alone would not stop closures that already
        // share the registration.
        for (auto& r : regs)
            if (r->parameter.mAudioUnit == unit) r->removed = true;
        std::erase_if(regs, [](auto& r) { return r->removed; });
    }
}
}  // namespace lumo::au

extern "C" {

OSStatus AUListenerCreate(AUParameterListenerProc proc, void* userData, CFRunLoopRef runLoop, CFStringRef mode,
                          Float32 interval, AUParameterListenerRef* outListener) {
    if (!outListener) return kAudio_ParamError;
    *outListener = nullptr;
    // Written as a negated comparison so that NaN is refused along with negative intervals. Zero
    // is allowed and means no delay between deliveries.
    if (!proc || !runLoop || !mode || !(interval >= 0)) return kAudio_ParamError;
    auto* l = new (std::nothrow) OpaqueAUListener;
    if (!l) return kAudio_MemFullError;
    l->state = std::make_shared<ListenerState>();
    l->state->proc = proc;
    l->state->userData = userData;
    l->state->runLoop = runLoop;
    l->state->mode = Ref<NSString>::adopt(new NSString(mode->UTF8String()));
    l->state->interval = interval;
    std::lock_guard lock(gMutex);
    listeners().push_back(l);
    *outListener = l;
    return noErr;
}

OSStatus AUListenerDispose(AUParameterListenerRef listener) {
    std::shared_ptr<ListenerState> state;
    {
        std::lock_guard lock(gMutex);
        if (!isLive(listener)) return kAudio_ParamError;
        // Off the list first, so no new notification can find this listener. gMutex is then
        // released before waiting, because a running proc may need it to finish.
        std::erase(listeners(), listener);
        state = listener->state;
        state->alive.store(false, std::memory_order_relaxed);
    }
    // Waits for a delivery in flight on another thread; a proc disposing its own
    // listener holds this recursive mutex already and goes straight through.
    { std::lock_guard waitForDelivery(state->deliveryMutex); }
    delete listener;
    return noErr;
}

OSStatus AUListenerAddParameter(AUParameterListenerRef listener, void* object, const AudioUnitParameter* parameter) {
    if (!parameter || !parameter->mAudioUnit) return kAudio_ParamError;
    std::lock_guard lock(gMutex);
    if (!isLive(listener)) return kAudio_ParamError;
    auto r = std::make_shared<Registration>();
    r->object = object;
    r->parameter = *parameter;
    // Duplicates are not merged: adding the same object and parameter twice gives two
    // registrations, and a change is delivered for each.
    listener->state->registrations.push_back(std::move(r));
    return noErr;
}

OSStatus AUListenerRemoveParameter(AUParameterListenerRef listener, void* object,
                                   const AudioUnitParameter* parameter) {
    if (!parameter) return kAudio_ParamError;
    std::lock_guard lock(gMutex);
    if (!isLive(listener)) return kAudio_ParamError;
    auto& regs = listener->state->registrations;
    // Removes the first match only, so a pair added twice needs two removals. Finding no match is
    // an error.
    for (auto it = regs.begin(); it != regs.end(); ++it)
        if ((*it)->object == object && sameParameter((*it)->parameter, *parameter)) {
            (*it)->removed = true;
            regs.erase(it);
            return noErr;
        }
    return kAudio_ParamError;
}

OSStatus AUParameterSet(AUParameterListenerRef sendingListener, void* sendingObject,
                        const AudioUnitParameter* parameter, AudioUnitParameterValue value,
                        UInt32 bufferOffsetFrames) {
    // The wildcard names no single parameter, so there is nothing to set.
    if (!parameter || parameter->mParameterID == kAUParameterListener_AnyParameter) return kAudio_ParamError;
    if (OSStatus err = AudioUnitSetParameter(parameter->mAudioUnit, parameter->mParameterID, parameter->mScope,
                                             parameter->mElement, value, bufferOffsetFrames))
        return err;
    // Listeners receive the value as it was passed in; the unit is not read back.
    return notifyAll(sendingListener, sendingObject, *parameter, &value);
}

OSStatus AUParameterListenerNotify(AUParameterListenerRef sendingListener, void* sendingObject,
                                   const AudioUnitParameter* parameter) {
    if (!parameter || !parameter->mAudioUnit) return kAudio_ParamError;
    if (parameter->mParameterID != kAUParameterListener_AnyParameter) {
        AudioUnitParameterValue value;
        // Read once here, so that every matching registration is given the same value.
        if (OSStatus err = AudioUnitGetParameter(parameter->mAudioUnit, parameter->mParameterID, parameter->mScope,
                                                 parameter->mElement, &value))
            return err;
        return notifyAll(sendingListener, sendingObject, *parameter, &value);
    }
    // With no single value to hand out, notifyAll reads the parameter of each matching
    // registration for itself.
    return notifyAll(sendingListener, sendingObject, *parameter, nullptr);
}

}  // extern "C"
