#pragma once
// A test host: finds a component in a built bundle, opens one instance through
// the factory or the legacy entry, feeds it from a generated signal and renders
// it in slices, as a host does, through the host calls only.
// [main thread]: the test's thread renders too, so it is also the render thread.
#include "audiounit/AudioUnit.h"
#include "audiounit/Components.h"
#include "audiounit/StreamFormats.h"
#include "NamedCase.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace lumo::test {

enum class Entry { Factory, Legacy };
const char* entryName(Entry e);
inline void PrintTo(Entry e, std::ostream* os) { *os << entryName(e); }

// Registers the bundle (once per path) and finds the first matching component.
AudioComponent findComponent(const std::string& bundlePath, const AudioComponentDescription& description);

// Sample f(channel, frame) of the input; frame counts from the first render.
using Signal = std::function<Float32(UInt32 channel, UInt64 frame)>;

class HostedUnit {
public:
    HostedUnit(AudioComponent component, Entry entry);
    ~HostedUnit();
    HostedUnit(const HostedUnit&) = delete;
    HostedUnit& operator=(const HostedUnit&) = delete;

    AudioUnit unit() const { return mUnit; }
    OSStatus openStatus() const { return mOpenStatus; }

    // Input and output format, then the input callback, then initialize and
    // (as hosts do before rendering, unless told otherwise) reset.
    enum class AfterInitialize { Reset, Nothing };
    OSStatus configure(const AudioStreamBasicDescription& format, Signal signal,
                       AfterInitialize after = AfterInitialize::Reset);
    OSStatus setFormat(AudioUnitScope scope, const AudioStreamBasicDescription& format);
    OSStatus setMaxFrames(UInt32 frames);
    OSStatus setSampleRate(Float64 rate);  // both scopes, as a host switching rates does
    OSStatus setBypass(bool on);
    OSStatus reset() { return AudioUnitReset(mUnit, kAudioUnitScope_Global, 0); }

    enum class Output {
        HostBuffers,    // the host passes its own output memory
        UnitBuffers,    // the host passes null data: the unit provides (in place when it can)
        InputInPlace,   // the input callback hands out the host's output memory itself
    };
    // Renders one slice. The output lands in output(); input() holds what the
    // callback supplied for the same frames.
    OSStatus render(UInt32 frames, Output mode = Output::HostBuffers);
    // Renders `frames` in slices of at most `slice`.
    OSStatus renderFrames(UInt64 frames, UInt32 slice);

    const std::vector<std::byte>& input() const { return mLastInput; }
    const std::vector<std::byte>& output() const { return mLastOutput; }
    // The pointers the unit left in the host's buffer list after the last render.
    const std::vector<const void*>& outputPointers() const { return mOutputPointers; }
    // The buffers the unit asked its input callback to fill in the last render.
    const std::vector<const void*>& inputPointers() const { return mInputPointers; }
    UInt64 framesRendered() const { return mFrame; }
    // Bytes of one frame of one buffer, and the number of buffers.
    size_t bufferBytes(UInt32 frames) const;
    UInt32 bufferCount() const;

private:
    static OSStatus supply(void* self, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                           AudioBufferList* io);
    void writeSignal(std::byte* memory, UInt32 buffer, UInt32 frames) const;

    AudioUnit mUnit = nullptr;
    Entry mEntry;
    OSStatus mOpenStatus = noErr;
    AudioStreamBasicDescription mFormat{};
    Signal mSignal;
    UInt64 mFrame = 0;
    Output mMode = Output::HostBuffers;
    std::vector<std::byte> mLastInput;
    std::vector<std::byte> mLastOutput;
    std::vector<std::byte> mHostMemory;
    std::vector<const void*> mOutputPointers;
    std::vector<const void*> mInputPointers;
};

// One way a host lays out and hands over its buffers, as a row of a test table.
struct BufferLayout : NamedCase {
    UInt32 channels;
    bool interleaved;
    HostedUnit::Output output;
};

}  // namespace lumo::test
