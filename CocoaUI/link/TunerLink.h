#pragma once
// The panel's way into the unit it shows: the four parameters and their
// listener, the capture link that hands it capture blocks, and the sample
// rate. The Audio Unit's implementation is AudioUnitTunerLink; the LV2 UI's is
// PortTunerLink (lv2/ui), over ports, atoms and write_function. Parameters are
// named by the unit's ids (kTunerParam_*). [main thread] unless a method says
// otherwise.
#include <cstdint>

// The calls into the unit a link makes on its client's behalf, for reports.
enum class TunerLinkCall {
    ListenerCreate,
    ListenerAddParameter,
    ListenerDispose,
    ParameterGet,
    ParameterSet,
    ParameterNotify,
};

// The link's side of the panel.
class TunerLinkClient {
public:
    // [main thread], from the main run loop in the default mode: a value the
    // listener delivers, for the client's own changes too.
    virtual void parameterChanged(uint32_t parameterId, float value) = 0;
    // [render thread]; no locks, no allocation, never waits: one complete
    // capture block, valid for the call only, read later on the main thread.
    virtual void captureBlockArrived(const float* samples, uint32_t frameCount) noexcept = 0;
    // [main thread] One complete capture block from a link that receives its
    // blocks on the main thread (the LV2 UI's): read before the call returns,
    // after any the render thread left waiting.
    virtual void captureBlockOnMainThread(const float* samples, uint32_t frameCount) = 0;
    // [main thread] A call into the unit failed; the client reports it and may
    // raise, which the link lets through (the remaining calls are not made).
    virtual void linkCallFailed(TunerLinkCall call) = 0;

protected:
    ~TunerLinkClient() = default;
};

class TunerLink {
public:
    virtual ~TunerLink() = default;

    // Listening to the four parameters. The client hears each change, coalesced
    // as the listener's interval says, on the main run loop. A removal that
    // fails leaves the listener in place, unreported; the link keeps any
    // listener it still holds from calling the client once the link is gone.
    virtual void addListeners(TunerLinkClient& client) = 0;
    virtual void removeListeners() = 0;

    // Reads each parameter and sends it out again as `sender`'s change, so
    // that it comes back to every listener on the run loop, not now.
    virtual void synchronizeParameters(void* sender) = 0;
    // The client's change of one parameter, sent as `sender`'s; false when the
    // unit refused it.
    virtual bool setParameter(uint32_t parameterId, float value, void* sender) = 0;

    // The capture link. Installed only while not installed; the client's
    // captureBlockArrived (or captureBlockOnMainThread) may run from then
    // until clearCaptureLink returns, which waits for a delivery in flight.
    virtual void installCaptureLink(TunerLinkClient& client) = 0;
    virtual void clearCaptureLink() = 0;

    // The unit's sample rate into `rateHz`; false when the unit does not
    // answer (`rateHz` then holds what the unit left there).
    virtual bool sampleRate(double* rateHz) const = 0;

    // The user chose a temperament in the tuning menu while a scale the host
    // gave (setScale:) was in use: a host that chose the scale takes it back.
    virtual void scaleDropped() {}
};
