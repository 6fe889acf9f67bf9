#pragma once
// A host for the panel, as a real one does it: the tuner component registered
// from the build folder, one unit rendering a generated signal, and the host
// library's PanelHost (property 31, the bundle, the factory by name, the view
// in an offscreen window), with the main run loop driven on a virtual clock
// advanced with audio time. The panel is read only through the inspection
// interface. [main thread] throughout.
#include <functional>
#include <memory>
#include <string>

#include "HostedUnit.h"
#include "PanelHost.h"
#include "TunerUnitProperties.h"
#include "appkit/AppKit.h"
#include "audiounit/AUCocoaUIView.h"
#include "audiounit/AUListener.h"

namespace lumo::test {

class PanelSession {
public:
    struct Options {
        double sampleRate = 44100.0;
        UInt32 channels = 1;
        bool openPanel = true;
    };
    PanelSession() : PanelSession(Options{}) {}
    explicit PanelSession(const Options& options);
    ~PanelSession();
    PanelSession(const PanelSession&) = delete;
    PanelSession& operator=(const PanelSession&) = delete;

    AudioUnit unit() const { return mHosted->unit(); }
    HostedUnit& hosted() { return *mHosted; }
    double sampleRate() const { return mSampleRate; }

    // What the input plays from the next rendered frame on: f(frame), the
    // frame counted from the first render.
    void play(std::function<Float32(UInt64 frame)> signal) { mSignal = std::move(signal); }
    // The same from the start of the unit's next capture block, so that no
    // block mixes the two signals.
    void playFromNextBlock(std::function<Float32(UInt64 frame)> signal);

    // Renders `frames` in slices, advancing the clock by each slice's audio
    // time and running one pass of the main run loop after each slice (as a
    // host analysing a file does). With runLoop false the main thread is
    // "busy": the clock moves on, the run loop does not run.
    void render(UInt64 frames, UInt32 slice = 512, bool runLoop = true);
    void renderSeconds(double seconds, UInt32 slice = 512, bool runLoop = true);
    // Renders until `blocks` more blocks have been processed by the panel.
    void renderBlocks(uint64_t blocks, UInt32 slice = 512);
    // One pass of the main run loop in the default mode, then drawing.
    void runLoopOnce();
    void advanceClock(double seconds);
    // A pass, the listener's coalescing interval, another pass: a
    // parameter change has then reached the panel through its listener.
    void settle();

    // The panel and its factory; nullptr before openPanel / after closePanel.
    NSView* panel() const { return mPanelHost ? mPanelHost->panelView() : nullptr; }
    NSObject* factory() const { return mPanelHost ? mPanelHost->factory() : nullptr; }
    AUCocoaUIBase* viewFactory() const;
    // Loads the bundle that property 31 names and answers the factory class
    // name it gives ("" on failure).
    std::string loadPanelBundle();
    // Opens the panel through property 31 and the factory; false on failure.
    bool openPanel();
    // The host lets go of the panel (it is freed unless someone keeps it).
    void closePanel();

    // Inspection.
    Ref<NSDictionary> state(std::string_view identifier) const;
    Ref<NSDictionary> panelState() const;
    std::string text(std::string_view identifier) const;
    std::string image(std::string_view identifier) const;
    double number(std::string_view key) const;  // of the panel's own state
    template <class T>
    T* control(std::string_view identifier) const {
        return mPanelHost ? as<T>(mPanelHost->viewNamed(identifier)) : nullptr;
    }

    // The unit's parameter value, read the way a host does.
    Float32 parameter(AudioUnitParameterID id) const;
    // Host automation: set through the listener API with no sending listener.
    void automate(AudioUnitParameterID id, Float32 value);

private:
    double mSampleRate;
    std::unique_ptr<HostedUnit> mHosted;
    std::function<Float32(UInt64)> mSignal;
    std::unique_ptr<host::PanelHost> mPanelHost;
};

}  // namespace lumo::test
