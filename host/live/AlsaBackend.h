#pragma once
// ALSA capture (libasound) from a named device ("default" goes through
// PulseAudio or PipeWire on a desktop) at the device's own rate, mono or
// stereo. A thread of ours reads the periods and hands them to the processor.
#include "AudioBackend.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

typedef struct _snd_pcm snd_pcm_t;

namespace lumo::live {

struct AlsaOptions {
    std::string device = "default";
    uint32_t channels = 1;  // liveChannelsAccepted; the other count is taken when the device offers only that
};

class AlsaBackend final : public AudioBackend {
public:
    // [main thread] Opens and sets up the device. Throws HostError.
    explicit AlsaBackend(const AlsaOptions& options);
    ~AlsaBackend() override;

    const char* name() const override { return "alsa"; }
    StreamShape shape() const override { return mShape; }
    void start(AudioProcessor& processor) override;
    void stop() noexcept override;
    uint64_t xruns() const noexcept override { return mXruns.load(std::memory_order_relaxed); }
    bool lost(std::string* why) const override;  // [main thread]
    bool takeShapeChange() noexcept override { return false; }  // fixed once set up

private:
    enum class Sample { Float, Int32, Int16 };
    void setUp(const AlsaOptions& options);
    void capture() noexcept;  // the capture thread
    void toPlanes(uint32_t frames) noexcept;

    std::string mDevice;
    snd_pcm_t* mPcm = nullptr;
    StreamShape mShape;
    Sample mSample = Sample::Float;
    std::vector<unsigned char> mInterleaved;  // one period as the device gives it
    std::vector<std::vector<float>> mPlanes;
    std::vector<const float*> mInputs;
    std::vector<float*> mOutputs;  // all nullptr: capture has nothing to play
    AudioProcessor* mProcessor = nullptr;
    std::thread mThread;

    // relaxed: a tally. mRunning: the capture thread polls it (acquire/release
    // for the processor pointer set before start). mLost: release after mLostReason.
    std::atomic<uint64_t> mXruns{0};
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mLost{false};
    char mLostReason[256] = {};
};

}  // namespace lumo::live
