/*
 * Plays the host for one tuner unit and its panel: opens the unit, feeds it a test signal, loads
 * the bundle the unit names and reads back what the panel shows. Rendering moves a virtual clock
 * by the length of each slice and can then give the run loop a pass, so audio, notifications and
 * display advance in a fixed order on one thread. Panel readings come from fresh inspection
 * snapshots, with marker values where nothing is found. The unit is configured before the panel
 * opens and outlives it.
 */
#include "PanelSession.h"

#include "TunerUnitProperties.h"
#include <stdexcept>

namespace lumo::test {


namespace {

AudioComponent tunerComponent() {
    return findComponent(LUMO_COMPONENT_PATH,
                         AudioComponentDescription{kTunerUnitType, kTunerUnitSubType, kTunerUnitManufacturer, 0, 0});
}

// Once per process: this thread is the main thread and time is virtual.
void setUpProcess() {
    // Runs on the first call only. Later sessions carry on with the same clock, so time does not
    // jump back to 1000 between tests.
    static const bool done = [] {
        NSRunLoop::makeCurrentThreadMain();
        Clock::useVirtual(1000.0);
        return true;
    }();
    (void)done;
}

}  // namespace

// Failures are thrown, so a test never starts on a half-built session. The members built by then
// are still released, but the destructor body does not run.
PanelSession::PanelSession(const Options& options) : mSampleRate(options.sampleRate) {
    setUpProcess();
    AudioComponent component = tunerComponent();
    if (component == nullptr) throw std::runtime_error("the tuner component is not in the build folder");
    mHosted = std::make_unique<HostedUnit>(component, Entry::Factory);
    if (mHosted->openStatus() != noErr) throw std::runtime_error("the tuner unit does not open");
    // Silence until a test plays something; calling an empty function from the render callback
    // would throw.
    mSignal = [](UInt64) { return 0.0f; };
    // Captures this and not the signal, so a signal set later takes effect at the next frame. The
    // session must therefore stay at its address.
    const OSStatus configured = mHosted->configure(MakeFloat32Format(options.sampleRate, options.channels),
                                                   [this](UInt32, UInt64 frame) { return mSignal(frame); });
    if (configured != noErr) throw std::runtime_error("the tuner unit refuses the format");
    if (options.openPanel && !openPanel()) throw std::runtime_error("the panel does not open");
}

// The panel goes first, because its link still clears properties of the unit on the way out.
PanelSession::~PanelSession() {
    closePanel();
    mHosted.reset();
    AutoreleasePool::drainCurrent();
}

// Gives the class name of the view factory, or an empty string if any step fails. Loading the
// bundle is what makes that name known to the class registry.
std::string PanelSession::loadPanelBundle() {
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof info;
    if (AudioUnitGetProperty(unit(), kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size) != noErr)
        return "";
    // Both come as new references, released by the host.
    Ref<NSURL> location = Ref<NSURL>::adopt(const_cast<NSURL*>(info.mCocoaAUViewBundleLocation));
    Ref<NSString> className = Ref<NSString>::adopt(const_cast<NSString*>(info.mCocoaAUViewClass[0]));
    if (!location || !className) return "";
    NSBundle* bundle = NSBundle::bundleWithPath(location->path());
    if (bundle == nullptr || !bundle->load()) return "";
    return className->UTF8String();
}

bool PanelSession::openPanel() {
    const std::string className = loadPanelBundle();
    if (className.empty()) return false;
    mFactory = ClassRegistry::createObject(className);
    AUCocoaUIBase* ui = viewFactory();
    if (ui == nullptr) return false;
    {
        // The view is retained before the pool ends; without that, the end of the pool could
        // destroy it.
        AutoreleasePool pool;
        NSView* view = ui->uiViewForAudioUnit(unit(), NSMakeSize(0, 0));
        if (view == nullptr) return false;
        mPanel = Ref<NSView>::retain(view);
    }
    // No size was asked for, so the window takes the size the panel comes with. If there is no
    // window, the later display calls are skipped.
    mWindow = NSWindow::windowWithContentSize(mPanel->frame().size);
    if (mWindow) {
        mWindow->setContentView(mPanel.get());
        mWindow->display();
    }
    return true;
}

// The window holds the panel as its content view and so goes first. The drain then drops
// autoreleased references, which could otherwise keep the panel alive.
void PanelSession::closePanel() {
    mWindow.reset();
    mPanel.reset();
    mFactory.reset();
    AutoreleasePool::drainCurrent();
}

AUCocoaUIBase* PanelSession::viewFactory() const { return dynamic_cast<AUCocoaUIBase*>(mFactory.get()); }

void PanelSession::playFromNextBlock(std::function<Float32(UInt64)> signal) {
    // Blocks are counted from the first render after the unit's reset.
    const UInt64 length = TunerCaptureBlockLength(mSampleRate);
    // Rounds up to a whole block. With a length of 3207, after 1000 frames the change comes at
    // 3207; after exactly 3207 it comes at once.
    const UInt64 boundary = (mHosted->framesRendered() + length - 1) / length * length;
    // The old signal moves into the new one and plays up to the boundary, so no block mixes the
    // two. Further calls nest in the same way.
    mSignal = [before = std::move(mSignal), after = std::move(signal), boundary](UInt64 frame) {
        return frame < boundary ? before(frame) : after(frame);
    };
}

void PanelSession::runLoopOnce() {
    NSRunLoop::mainRunLoop()->runOnce(NSDefaultRunLoopMode);
    if (mWindow) mWindow->displayIfNeeded();
}

void PanelSession::advanceClock(double seconds) { Clock::advance(seconds); }

// The first pass takes up what is pending, the clock then moves past the listener's interval, and
// the second pass delivers what was held back.
void PanelSession::settle() {
    runLoopOnce();
    advanceClock(kTunerPanelListenerIntervalSeconds);
    runLoopOnce();
}

void PanelSession::render(UInt64 frames, UInt32 slice, bool runLoop) {
    while (frames > 0) {
        // The last slice may be shorter: 1000 frames in slices of 512 give 512 and 488. The slice
        // must not be 0, or the loop would not end.
        const UInt32 n = static_cast<UInt32>(frames < slice ? frames : slice);
        if (mHosted->render(n) != noErr) throw std::runtime_error("render failed");
        // Moved before the run loop pass, so timers see the time at which the slice has been
        // played.
        advanceClock(static_cast<double>(n) / mSampleRate);
        if (runLoop) runLoopOnce();
        frames -= n;
    }
}

void PanelSession::renderSeconds(double seconds, UInt32 slice, bool runLoop) {
    // A part of a frame is cut off.
    render(static_cast<UInt64>(seconds * mSampleRate), slice, runLoop);
}

void PanelSession::renderBlocks(uint64_t blocks, UInt32 slice) {
    // Counts blocks the panel has processed, not frames rendered. Without a panel number() gives
    // -1.0e300, which adding a few blocks does not change, so the loop ends at once.
    const double target = number("blocks") + static_cast<double>(blocks);
    // Bounded: a panel that never processes a block fails the test, not the run.
    for (int i = 0; i < 100000 && number("blocks") < target; ++i) render(slice, slice);
}

// A missing view gives an empty dictionary and not null, so the readers below need no check of
// their own.
Ref<NSDictionary> PanelSession::state(std::string_view identifier) const {
    NSView* view = mPanel ? mPanel->viewWithIdentifier(identifier) : nullptr;
    return view ? inspectView(view) : NSDictionary::dictionary();
}

Ref<NSDictionary> PanelSession::panelState() const {
    return mPanel ? inspectView(mPanel.get()) : NSDictionary::dictionary();
}

std::string PanelSession::text(std::string_view identifier) const {
    const Ref<NSDictionary> viewState = state(identifier);
    const NSString* s = stringForKey(viewState.get(), "text");
    // Keeps a missing view or key apart from a text that is really empty.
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
    return n ? n->doubleValue() : -1.0e300;
}

Float32 PanelSession::parameter(AudioUnitParameterID id) const {
    // Returned unchanged if the read fails.
    Float32 value = -12345.0f;
    AudioUnitGetParameter(unit(), id, kAudioUnitScope_Global, 0, &value);
    return value;
}

// Names no sending listener, so the panel's own listener is notified as well. The panel hears of
// it from the run loop; call settle() before checking.
void PanelSession::automate(AudioUnitParameterID id, Float32 value) {
    const AudioUnitParameter record{unit(), id, kAudioUnitScope_Global, 0};
    AUParameterSet(nullptr, nullptr, &record, value, 0);
}

}  // namespace lumo::test
