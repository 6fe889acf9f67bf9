#pragma once
// One instance of either plug-in: the unit's capture accumulator over the host's
// audio ports, and the readout of each completed block on the output ports.
#include <array>
#include <cstdint>
#include <span>

#include "CaptureAccumulator.h"
#include "TunerPorts.h"
#include "TunerReadout.h"
#include "core/Temperaments.h"

namespace lumo::lv2 {

class TunerPlugin {
public:
    static constexpr uint32_t kMaxChannels = 2;

    // [main thread] Refuses (nullptr) a rate the unit refuses. `rows` are the
    // bundle's temperaments, which outlive every instance.
    static TunerPlugin* create(double sampleRateHz, uint32_t channels,
                               std::span<const core::TemperamentTable> rows);
    ~TunerPlugin();

    // [any thread] as the host connects ports, also between runs
    void connect(uint32_t port, void* data);
    // [main thread] the capture starts anew
    void activate();
    // [render thread] no locks, no allocation
    void run(uint32_t frames);

private:
    TunerPlugin(double sampleRateHz, uint32_t channels, std::span<const core::TemperamentTable> rows);
    // [render thread] from the accumulator, once per completed block
    static void onBlock(void* context, const float* samples, uint32_t frameCount);
    core::TunerSettings settings() const;

    const double mSampleRateHz;
    const uint32_t mChannels;
    const std::span<const core::TemperamentTable> mRows;
    CaptureAccumulator mCapture;
    TunerReadout mReadout;

    std::array<const float*, kControlPortCount> mControls{};
    std::array<float*, kControlPortCount> mOutputs{};
    std::array<const float*, kMaxChannels> mInputs{};
    std::array<float*, kMaxChannels> mAudioOutputs{};
};

}  // namespace lumo::lv2
