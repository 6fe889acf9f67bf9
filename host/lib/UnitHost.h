#pragma once
// The tuner unit as a host holds it: found in its component bundle, created
// and configured through the Audio Unit calls, fed from planar float buffers.
// Nothing here knows the unit's code; every step goes through the host calls.
#include "audiounit/AudioUnit.h"
#include "audiounit/AUListener.h"
#include "foundation/Foundation.h"

#include <string>
#include <vector>

namespace lumo::host {

// Registers the bundle (once per process and path) and answers its first
// component. Throws HostError (exit 1) when the bundle is missing or offers none.
AudioComponent findTunerComponent(const std::string& bundlePath);

class UnitHost {
public:
    // Creates an instance of the component. Throws HostError on failure, with
    // what the loader said when the code of `bundlePath` cannot be loaded.
    UnitHost(AudioComponent component, const std::string& bundlePath);
    ~UnitHost();  // uninitializes and disposes of the instance
    UnitHost(const UnitHost&) = delete;
    UnitHost& operator=(const UnitHost&) = delete;

    AudioUnit unit() const { return mUnit; }

    // Before initialize(): 32-bit float, non-interleaved, on input and output,
    // and the largest slice that render() will be asked for.
    void configure(double sampleRate, uint32_t channels, uint32_t maximumFrames);
    // ClassInfo state; restoring may be done before or after initialize().
    // `file` names where the state came from, for the message of a refusal.
    void restoreState(NSDictionary* state, const std::string& file);
    Ref<NSDictionary> saveState() const;
    // Initializes and resets the unit, and learns the length of its blocks.
    void initialize();
    // So that configure() may change the stream; initialize() again after it.
    void uninitialize();
    // Global reset: the capture block is measured anew at the current rate.
    void reset();

    // [render thread] Renders `frames` frames (at most the configured maximum)
    // of input planes into output planes (each `channels` planes of at least
    // `frames` floats; they may be the same; a null output plane: the unit
    // renders in its own buffers and nothing is copied out). Answers the unit's
    // status; no lock, no allocation, no exception.
    OSStatus renderSlice(const float* const* input, float* const* output, uint32_t frames) noexcept;
    // As renderSlice, for a host thread that takes a failure as HostError.
    void render(const float* const* input, float* const* output, uint32_t frames);

    // As a host's automation would: written through AUParameterSet so every
    // listener (the panel's) hears of it.
    void setParameter(AudioUnitParameterID id, float value);
    float parameter(AudioUnitParameterID id) const;

    // The component's icon file (property 39), "" when it names none.
    std::string iconPath() const;

    double sampleRate() const { return mSampleRate; }
    uint32_t channels() const { return mChannels; }
    uint32_t maximumFrames() const { return mMaximumFrames; }
    uint64_t framesRendered() const { return mFramesRendered; }
    // After initialize(): the frames of every capture block, as the unit says.
    uint32_t captureBlockFrames() const { return mCaptureBlockFrames; }

private:
    // [render thread] (here the host's): copies only, no allocation
    static OSStatus provideInput(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* time,
                                 UInt32 bus, UInt32 frames, AudioBufferList* data);

    AudioUnit mUnit = nullptr;
    bool mInitialized = false;
    double mSampleRate = 0;
    uint32_t mChannels = 0;
    uint32_t mMaximumFrames = 0;
    uint64_t mFramesRendered = 0;
    uint32_t mCaptureBlockFrames = 0;
    const float* const* mCurrentInput = nullptr;  // valid during render() only
    // The unit renders out of place, so it only reads its input: the input
    // callback hands it the caller's planes instead of copying them in.
    bool mLendsInput = false;
    std::vector<uint8_t> mBufferListStorage;
};

std::string statusText(OSStatus status);  // "status -10868 (format not supported)"

}  // namespace lumo::host
