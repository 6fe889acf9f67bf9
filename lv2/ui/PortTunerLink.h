#pragma once
// The panel's link inside an LV2 UI: the four parameters are the plug-in's
// control ports (values from port_event, changes out through write_function),
// capture blocks are those the plug-in sends to the UI, and the sample rate is
// the one the host offers. Everything runs on the UI's thread, whose run loop
// the host's idle calls drive.
#include <lv2/ui/ui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "foundation/RunLoop.h"
#include "TunerParameters.h"
#include "link/TunerLink.h"

namespace lumo::lv2 {

class PortTunerLink final : public TunerLink {
public:
    // [main thread] Parameters start at the unit's defaults until the host
    // sends their ports' values. The link lives on the main run loop of the
    // moment, and is destroyed on its thread.
    PortTunerLink(LV2UI_Write_Function write, LV2UI_Controller controller, double sampleRateHz);
    // [main thread] After this the handler never runs again.
    ~PortTunerLink() override;
    PortTunerLink(const PortTunerLink&) = delete;
    PortTunerLink& operator=(const PortTunerLink&) = delete;

    // [main thread] A parameter port's value from the host. A value that
    // differs from the one held reaches the listener on the next pass of the
    // run loop; several changes before it reach it as one, with the latest.
    // A value the host sends back unchanged (the echo of the UI's own
    // write) is no change.
    void portEvent(uint32_t port, float value);
    // [main thread] A complete capture block from the plug-in: read by the
    // client at once while the capture link is installed, dropped otherwise.
    void captureBlockArrived(const float* samples, uint32_t frameCount);
    // [main thread] The plug-in's sample rate as its blocks tell it, which the
    // host may not have offered: the panel reads the next block at it.
    void setSampleRate(double rateHz) { mSampleRateHz = rateHz; }
    // [main thread] What the link holds for a parameter port (0 for another port).
    float portValue(uint32_t port) const;

    void addListeners(TunerLinkClient& client) override;
    void removeListeners() override;
    void synchronizeParameters(void* sender) override;
    bool setParameter(uint32_t parameterId, float value, void* sender) override;
    void installCaptureLink(TunerLinkClient& client) override;
    void clearCaptureLink() override;
    bool sampleRate(double* rateHz) const override;
    void scaleDropped() override {
        if (mOnScaleDropped) mOnScaleDropped();
    }
    // [main thread] What the UI does when the panel drops the scale.
    void onScaleDropped(std::function<void()> action) { mOnScaleDropped = std::move(action); }

private:
    // [main thread], from the run loop
    void deliver();
    void markChanged(uint32_t port);

    LV2UI_Write_Function mWrite;
    LV2UI_Controller mController;
    double mSampleRateHz;
    std::array<float, kTunerParameterCount> mValues{};
    std::array<bool, kTunerParameterCount> mChanged{};
    TunerLinkClient* mListener = nullptr;
    TunerLinkClient* mCapture = nullptr;
    // The loop that was the main one when the link was made (in a plug-in, the
    // instance's own), which delivers the listener's values.
    NSRunLoop* mLoop = nullptr;
    NSRunLoop::Source* mDelivery = nullptr;
    std::function<void()> mOnScaleDropped;
};

}  // namespace lumo::lv2
