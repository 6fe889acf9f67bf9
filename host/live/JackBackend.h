#pragma once
// JACK (jackd, or PipeWire's JACK): a client named "lumo-tuner" with input
// ports in_1 (in_2 for two channels) and, when monitoring, output ports out_1
// (out_2) that carry what the unit passes through.
#include "AudioBackend.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <jack/types.h>

namespace lumo::live {

struct JackOptions {
    uint32_t channels = 1;             // liveChannelsAccepted
    bool monitor = false;              // out_1 / out_2
    std::vector<std::string> connect;  // ports to connect to in_1, in_2, ... in turn
    std::vector<std::string> connectOut;  // ports out_1, out_2, ... connect to in turn (with monitor)
};

class JackBackend final : public AudioBackend {
public:
    // [main thread] Opens the client (never starts a server). Throws HostError.
    explicit JackBackend(const JackOptions& options);
    ~JackBackend() override;

    // [any thread] Whether a JACK server answers (opens and closes a client).
    static bool serverRunning();

    const char* name() const override { return "jack"; }
    StreamShape shape() const override;
    void start(AudioProcessor& processor) override;
    void stop() noexcept override;
    uint64_t xruns() const noexcept override { return mXruns.load(std::memory_order_relaxed); }
    bool lost(std::string* why) const override;
    bool takeShapeChange() noexcept override { return mShapeChanged.exchange(false, std::memory_order_acq_rel); }

private:
    void registerPorts();
    // [render thread] JACK's process thread: port buffers, then the processor.
    static int onProcess(jack_nframes_t frames, void* self) noexcept;
    static int onBufferSize(jack_nframes_t frames, void* self) noexcept;
    static int onSampleRate(jack_nframes_t rate, void* self) noexcept;
    static int onXrun(void* self) noexcept;
    static void onShutdown(jack_status_t code, const char* reason, void* self) noexcept;

    JackOptions mOptions;
    jack_client_t* mClient = nullptr;
    std::vector<jack_port_t*> mInputs, mOutputs;
    // Made at open for the most ports there are; filled in each period.
    std::unique_ptr<const float*[]> mInputPlanes;
    std::unique_ptr<float*[]> mOutputPlanes;
    // The process callback runs on JACK's thread even when the server is gone
    // and deactivation cannot reach it: stop() clears the processor and then
    // waits for a callback that took it before (seq_cst, both sides: either
    // the callback sees nullptr or stop() sees it busy).
    std::atomic<AudioProcessor*> mProcessor{nullptr};
    std::atomic<bool> mInProcess{false};
    bool mActive = false;

    // relaxed: tallies and values read on their own; the flags below order them.
    std::atomic<uint64_t> mXruns{0};
    std::atomic<uint32_t> mFrames{0};
    std::atomic<uint32_t> mRate{0};
    // release by JACK's threads after the value, acquire by the main thread.
    std::atomic<bool> mShapeChanged{false};
    std::atomic<bool> mLost{false};
    char mLostReason[256] = {};  // written once, before mLost
};

}  // namespace lumo::live
