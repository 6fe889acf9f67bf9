#pragma once
// A small LV2 host on lilv, for the tests and the benchmark: loads one plug-in
// by URI, gives it a URID map and the block-length options, connects every
// port (controls to values it holds, audio to buffers the caller may replace,
// atom ports to empty sequences) and runs it.
// [main thread] for everything but run(), which is the render side.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumo::lv2 {

class LilvRunner {
public:
    // `bundleDir` (absolute) loads that bundle only; empty loads LV2_PATH.
    // Throws std::runtime_error when the plug-in cannot be found or instantiated.
    LilvRunner(const std::string& pluginUri, double sampleRateHz, uint32_t maxFrames,
               const std::string& bundleDir = "");
    ~LilvRunner();
    LilvRunner(const LilvRunner&) = delete;
    LilvRunner& operator=(const LilvRunner&) = delete;

    // The index of the port with this symbol; throws when there is none.
    uint32_t port(const std::string& symbol) const;
    std::vector<uint32_t> audioInputs() const;
    std::vector<uint32_t> audioOutputs() const;

    float& control(uint32_t port);
    float& control(const std::string& symbol) { return control(port(symbol)); }
    // The buffer an audio port is connected to (maxFrames floats unless replaced).
    float* audio(uint32_t port);
    // Connects an audio port to the caller's buffer (in-place runs).
    void connectAudio(uint32_t port, float* data);

    void activate();
    void deactivate();
    void run(uint32_t frames);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace lumo::lv2
