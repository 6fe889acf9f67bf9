#pragma once
// Where live audio comes from: an audio server or a sound card, behind one
// small interface. A backend opens its stream in its constructor (throwing
// HostError with one line when it cannot), calls the processor from its own
// audio thread once started, and reports what happened to the stream through
// flags the main thread looks at.
#include <cstdint>
#include <string>

namespace lumo::live {

// Live input is mono or stereo, from 1 to kMostLiveChannels channels.
inline constexpr uint32_t kMostLiveChannels = 2;
inline bool liveChannelsAccepted(uint32_t channels) { return channels >= 1 && channels <= kMostLiveChannels; }
// "1 or 2", for the messages that refuse another count.
inline std::string liveChannelsText() { return "1 or " + std::to_string(kMostLiveChannels); }

struct StreamShape {
    double sampleRate = 0;
    uint32_t channels = 0;
    uint32_t frames = 0;  // the largest period a process call brings
    bool operator==(const StreamShape&) const = default;
};

class AudioProcessor {
public:
    // [render thread] One period: `input` holds shape.channels planes of
    // `frames` floats. `output` holds as many planes, each either a buffer of
    // `frames` floats the backend plays (monitoring) or nullptr (not played).
    // No lock, no allocation, no system call, no exception.
    virtual void process(const float* const* input, float* const* output, uint32_t frames) noexcept = 0;

protected:
    ~AudioProcessor() = default;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;  // [main thread] stops first

    virtual const char* name() const = 0;  // "jack", "alsa"
    // [main thread] The stream as it is now (after a shape change: the new one).
    virtual StreamShape shape() const = 0;
    // [main thread] Starts calling the processor. Throws HostError.
    virtual void start(AudioProcessor& processor) = 0;
    // [main thread] When it returns, no process call runs or will run.
    virtual void stop() noexcept = 0;

    // [any thread] Periods lost to overruns (or the server's xruns) so far.
    virtual uint64_t xruns() const noexcept = 0;
    // [main thread] The stream is gone for good (device unplugged, server
    // stopped): true, and `why` gets one line for people.
    virtual bool lost(std::string* why) const = 0;
    // [main thread] The rate or the period size changed since the last call.
    virtual bool takeShapeChange() noexcept = 0;
};

}  // namespace lumo::live
