// The unit's render path as a host drives it (AudioUnitRender on the built
// bundle, input pulled through the render callback, processed in place in the
// unit's buffers, capture link installed), against the copy-and-sum floor over
// the same buffers in the same run.
#include "CopyAndSumBench.h"
#include "TunerComponentLookup.h"
#include "TunerUnitProperties.h"
#include "audiounit/AudioComponent.h"
#include "audiounit/AudioUnit.h"
#include "audiounit/StreamFormats.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Both sides of the comparison take this rate: it goes into the unit's stream format and sets the
// capture block length of the floor.
constexpr double kSampleRate = 44100.0;
// Must not be below the largest frames value in sliceArguments, because a unit refuses to render a
// slice longer than its maximum.
constexpr UInt32 kMaxFrames = 4096;

// The function-local static registers and looks up the component on the first call only. Later
// benchmark runs reuse the result, even when it is null.
AudioComponent tunerComponent() {
    static AudioComponent component = registerAndFindTuner(LUMO_COMPONENT_DIR);
    return component;
}

// Borrows the planes, so they must outlive the last render that pulls from them.
struct Source {
    const std::vector<std::vector<float>>* planes;
    // [render thread]: copies the prepared input into the unit's buffers
    static OSStatus supply(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                           AudioBufferList* io) {
        const auto& planes = *static_cast<Source*>(refCon)->planes;
        for (UInt32 c = 0; c < io->mNumberBuffers; ++c) {
            // A buffer that comes with memory is filled by copying. A null one is pointed at the
            // prepared plane instead, with no copy.
            if (io->mBuffers[c].mData) std::memcpy(io->mBuffers[c].mData, planes[c].data(), frames * sizeof(float));
            else io->mBuffers[c].mData = const_cast<float*>(planes[c].data());
        }
        return noErr;
    }
};

// Returns true only on noErr, so calls can be chained with && and the first failure ends the chain
// with its step named in the report.
bool check(benchmark::State& state, OSStatus status, const char* what) {
    if (status == noErr) return true;
    char text[96];
    std::snprintf(text, sizeof text, "%s: status %d", what, static_cast<int>(status));
    state.SkipWithError(text);
    return false;
}

void BM_Render(benchmark::State& state) {
    const auto channels = static_cast<UInt32>(state.range(0));
    const auto frames = static_cast<UInt32>(state.range(1));
    AudioComponent component = tunerComponent();
    AudioUnit unit = nullptr;
    // A null component short-circuits before any instance is created. A failed creation has
    // already been reported by check, so only the missing component still needs its message.
    if (!component || !check(state, AudioComponentInstanceNew(component, &unit), "creating the unit")) {
        if (!component) state.SkipWithError("no tuner component in the bundle");
        return;
    }
    const auto planes = lumo::bench::noisePlanes(channels, frames);
    Source source{&planes};
    const AudioStreamBasicDescription format = MakeFloat32Format(kSampleRate, channels);
    const AURenderCallbackStruct input{&Source::supply, &source};
    UInt32 maxFrames = kMaxFrames;
    float delivered = 0;
    CaptureCallback callback = &lumo::bench::sinkBlock;
    void* context = &delivered;
    // The order matters: formats, slice limit and input callback are set before
    // AudioUnitInitialize, since an initialized unit refuses a format or slice limit change. The
    // capture link uses the floor's own sinkBlock, so both sides do the same work per delivered
    // block.
    bool ok = check(state, AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                                                &format, sizeof format), "input format") &&
              check(state, AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                                &format, sizeof format), "output format") &&
              check(state, AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice,
                                                kAudioUnitScope_Global, 0, &maxFrames, sizeof maxFrames),
                    "maximum frames") &&
              check(state, AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input,
                                                0, &input, sizeof input), "input callback") &&
              check(state, AudioUnitInitialize(unit), "initialize") &&
              check(state, AudioUnitReset(unit, kAudioUnitScope_Global, 0), "reset") &&
              check(state, AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Global, 0,
                                                &callback, 8), "capture callback") &&
              check(state, AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, 0,
                                                &context, 8), "capture context");

    // AudioBufferList declares one buffer but is variable in length, so the storage is sized in
    // bytes for the channel count.
    std::vector<std::byte> listBytes(AudioBufferListSize(channels));
    auto* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
    AudioTimeStamp time{};
    time.mFlags = kAudioTimeStampSampleTimeValid;
    if (ok) {
        for (auto _ : state) {
            // Null buffers: the unit renders into its own, in place.
            list->mNumberBuffers = channels;
            // Set again on each pass because a render fills in the null pointers. Buffers are one
            // channel each: 64 frames give 256 bytes.
            for (UInt32 c = 0; c < channels; ++c) list->mBuffers[c] = {1, frames * UInt32(sizeof(float)), nullptr};
            AudioUnitRenderActionFlags flags = 0;
            const OSStatus status = AudioUnitRender(unit, &flags, &time, 0, frames, list);
            if (status != noErr) {
                check(state, status, "render");
                break;
            }
            benchmark::DoNotOptimize(list->mBuffers[0].mData);
            // Moves the timestamp on by one slice, so 64-frame renders start at 0, 64, 128 and the
            // unit sees a continuous stream.
            time.mSampleTime += frames;
        }
        // Items are frames, not samples: 1000 iterations of 512 count 512000 for mono and stereo
        // alike. The table inverts this rate into ns per frame.
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
    }
    benchmark::DoNotOptimize(delivered);
    // Reached after a failed setup too. The callback is cleared before its context, so sinkBlock
    // is never left installed with a null context to write through.
    void* none = nullptr;
    AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Global, 0, &none, 8);
    AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, 0, &none, 8);
    AudioUnitUninitialize(unit);
    AudioComponentInstanceDispose(unit);
}

void BM_CopyAndSum(benchmark::State& state) {
    lumo::bench::measureCopyAndSum(state, static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)),
                                   kSampleRate);
}

// The argument names become part of the run names, as in BM_Render/channels:2/frames:512. The
// table looks these up as exact strings, so a changed name, order or size leaves its row without
// figures.
void sliceArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"channels", "frames"});
    for (int channels : {1, 2})
        for (int frames : {64, 512, 4096}) b->Args({channels, frames});
}

// Both benchmarks take the same arguments, which gives each render run a floor run to be divided
// by.
BENCHMARK(BM_Render)->Apply(sliceArguments);
BENCHMARK(BM_CopyAndSum)->Apply(sliceArguments);

}  // namespace

BENCHMARK_MAIN();
