/*
 * Runs a tuner unit and its panel on one thread against a virtual clock. Each rendered slice moves
 * the clock on by its audio time and then, unless the caller asks otherwise, gives the run loop
 * one pass and draws the panel. The constructor takes over the main thread and clock before it
 * creates the unit, and the panel comes last. Queries read inspected state and return fixed
 * fallback values when a view or key is absent.
 */
#include "PanelSession.h"

#include "HostError.h"
#include "TunerComponent.h"
#include "TunerUnitProperties.h"
#include "VirtualMainThread.h"
#include <stdexcept>

namespace lumo::test {

PanelSession::PanelSession(const Options& options) : mSampleRate(options.sampleRate) {
    becomeMainThreadOnVirtualClock(1000.0);
    AudioComponent component = tunerComponent();
    if (component == nullptr) throw std::runtime_error("the tuner component is not in the build folder");
    mHosted = std::make_unique<HostedUnit>(component, Entry::Factory);
    if (mHosted->openStatus() != noErr) throw std::runtime_error("the tuner unit does not open");
    // Silence until play is called; calling an empty std::function would throw.
    mSignal = [](UInt64) { return 0.0f; };
    // The unit's signal looks up mSignal on every sample, so play can swap it without configuring
    // again. The channel is ignored: all channels carry the same samples.
    const OSStatus configured = mHosted->configure(MakeFloat32Format(options.sampleRate, options.channels),
                                                   [this](UInt32, UInt64 frame) { return mSignal(frame); });
    if (configured != noErr) throw std::runtime_error("the tuner unit refuses the format");
    if (options.openPanel && !openPanel()) throw std::runtime_error("the panel does not open");
}

PanelSession::~PanelSession() {
    // The panel works on the unit, so it goes first; the pool is drained last to release what both
    // left autoreleased.
    closePanel();
    mHosted.reset();
    AutoreleasePool::drainCurrent();
}

std::string PanelSession::loadPanelBundle() {
    try {
        return host::loadPanelBundle(unit()).factoryClass;
    } catch (const host::HostError&) {
        return "";
    }
}

bool PanelSession::openPanel() {
    try {
        // The new host is built before the old one is replaced, so if construction throws,
        // mPanelHost keeps what it held.
        mPanelHost = std::make_unique<host::PanelHost>(unit());
    } catch (const host::HostError&) {
        return false;
    }
    return true;
}

void PanelSession::closePanel() { mPanelHost.reset(); }

AUCocoaUIBase* PanelSession::viewFactory() const { return dynamic_cast<AUCocoaUIBase*>(factory()); }

void PanelSession::playFromNextBlock(std::function<Float32(UInt64)> signal) {
    // Blocks are counted from the first render after the unit's reset.
    const UInt64 length = TunerCaptureBlockLength(mSampleRate);
    // Rounds up to a multiple of length: with a length of 1000, 2500 rendered frames give 3000,
    // and exactly 3000 stay 3000.
    const UInt64 boundary = (mHosted->framesRendered() + length - 1) / length * length;
    mSignal = [before = std::move(mSignal), after = std::move(signal), boundary](UInt64 frame) {
        return frame < boundary ? before(frame) : after(frame);
    };
}

void PanelSession::runLoopOnce() {
    NSRunLoop::mainRunLoop()->runOnce(NSDefaultRunLoopMode);
    if (mPanelHost) mPanelHost->window()->displayIfNeeded();
}

void PanelSession::advanceClock(double seconds) { Clock::advance(seconds); }

void PanelSession::settle() {
    runLoopOnce();
    advanceClock(kTunerPanelListenerIntervalSeconds);
    runLoopOnce();
}

void PanelSession::render(UInt64 frames, UInt32 slice, bool runLoop) {
    while (frames > 0) {
        const UInt32 n = static_cast<UInt32>(frames < slice ? frames : slice);
        if (mHosted->render(n) != noErr) throw std::runtime_error("render failed");
        // The clock moves before the run loop runs, so timers that fall due within this slice fire
        // in its own pass. 512 frames at 44100 Hz are about 11.6 ms.
        advanceClock(static_cast<double>(n) / mSampleRate);
        if (runLoop) runLoopOnce();
        frames -= n;
    }
}

void PanelSession::renderSeconds(double seconds, UInt32 slice, bool runLoop) {
    // A fraction of a frame is dropped: 0.5 s at 11025 Hz renders 5512 frames.
    render(static_cast<UInt64>(seconds * mSampleRate), slice, runLoop);
}

void PanelSession::renderBlocks(uint64_t blocks, UInt32 slice) {
    // The target counts from what the panel has already processed, and the loop rereads that count
    // after every single slice.
    const double target = number("blocks") + static_cast<double>(blocks);
    // Bounded: a panel that never processes a block fails the test, not the run.
    for (int i = 0; i < 100000 && number("blocks") < target; ++i) render(slice, slice);
}

Ref<NSDictionary> PanelSession::state(std::string_view identifier) const {
    NSView* view = mPanelHost ? mPanelHost->viewNamed(identifier) : nullptr;
    return view ? inspectView(view) : NSDictionary::dictionary();
}

Ref<NSDictionary> PanelSession::panelState() const {
    return mPanelHost ? inspectView(mPanelHost->panelView()) : NSDictionary::dictionary();
}

std::string PanelSession::text(std::string_view identifier) const {
    // The dictionary is held in a local because s is a plain pointer to a string inside it.
    const Ref<NSDictionary> viewState = state(identifier);
    const NSString* s = stringForKey(viewState.get(), "text");
    return s ? s->UTF8String() : "<none>";
}

std::string PanelSession::image(std::string_view identifier) const {
    const Ref<NSDictionary> viewState = state(identifier);
    const NSString* s = stringForKey(viewState.get(), "image");
    return s ? s->UTF8String() : "<none>";
}

double PanelSession::number(std::string_view key) const {
    const Ref<NSDictionary> own = panelState();
    const NSNumber* n = numberForKey(own.get(), key);
    // Far below any real reading, so a missing key cannot pass for a value.
    return n ? n->doubleValue() : -1.0e300;
}

Float32 PanelSession::parameter(AudioUnitParameterID id) const {
    Float32 value = -12345.0f;
    AudioUnitGetParameter(unit(), id, kAudioUnitScope_Global, 0, &value);
    return value;
}

void PanelSession::automate(AudioUnitParameterID id, Float32 value) {
    // With no sender named, no listener is skipped, so the panel's own listener is notified too.
    const AudioUnitParameter record{unit(), id, kAudioUnitScope_Global, 0};
    AUParameterSet(nullptr, nullptr, &record, value, 0);
}

}  // namespace lumo::test
