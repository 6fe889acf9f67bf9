/*
 * Plays a generated sine through the tuner audio unit and checks that the output equals the input
 * bit for bit. runDemo registers the bundle, finds the unit by its type, subtype and manufacturer,
 * and hands it to renderOne, first in mono and then in stereo. There the unit takes its input from
 * ToneSource::render, which keeps a copy for the comparison, while onCaptureBlock notes what
 * arrives at the capture callback. Formats and the input callback are set before the unit is
 * initialized, the capture properties after its reset.
 */
#include "DemoCommand.h"
#include "TunerUnitProperties.h"
#include "audiounit/AudioUnit.h"
#include "audiounit/StreamFormats.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Also the length of each buffer in ToneSource::last, so the input callback must not be asked for
// more frames than this at once.
constexpr UInt32 kSliceFrames = 512;
constexpr double kToneHz = 440.0;
constexpr double kSeconds = 2.0;

// What the capture callback saw; filled on the render thread without allocating.
struct CaptureLog {
    UInt32 blocks = 0;
    UInt32 length = 0;
    bool sameLength = true;
    Float32 firstSamples[6] = {};
};

void onCaptureBlock(void* context, const Float32* samples, UInt32 frameCount) {
    auto* log = static_cast<CaptureLog*>(context);
    // The first block sets the length that later ones are compared with; a block of fewer than six
    // frames leaves the remaining samples at zero.
    if (log->blocks == 0) {
        log->length = frameCount;
        for (UInt32 i = 0; i < 6 && i < frameCount; ++i) log->firstSamples[i] = samples[i];
    } else if (frameCount != log->length) {
        log->sameLength = false;
    }
    ++log->blocks;
}

// The input: a sine per channel (right channel an octave up), kept for comparison.
struct ToneSource {
    double sampleRate;
    UInt32 channels;
    UInt64 framesDone = 0;
    std::vector<std::vector<Float32>> last;  // per channel, the last slice handed out

    // Static because the unit calls it through a plain function pointer; the instance comes back
    // as refCon.
    static OSStatus render(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                           AudioBufferList* io) {
        auto* self = static_cast<ToneSource*>(refCon);
        for (UInt32 c = 0; c < self->channels; ++c) {
            auto* out = static_cast<Float32*>(io->mBuffers[c].mData);
            for (UInt32 i = 0; i < frames; ++i) {
                // Time runs on from the frames already delivered, so the phase has no jump between
                // slices: at 44100 Hz the second slice starts at 512 / 44100, about 0.0116 s.
                double t = double(self->framesDone + i) / self->sampleRate;
                out[i] = Float32(0.5 * std::sin(2.0 * M_PI * kToneHz * (c + 1) * t));
            }
            std::memcpy(self->last[c].data(), out, frames * sizeof(Float32));
        }
        // Advanced only after the channel loop, so that all channels of a slice share the same
        // times.
        self->framesDone += frames;
        return noErr;
    }
};

// Answers a bool so that calls can be chained with &&, where the first failure skips the rest.
bool check(OSStatus status, const char* what) {
    if (status != noErr) std::fprintf(stderr, "lumo-tuner: %s failed with status %d\n", what, int(status));
    return status == noErr;
}

// Only a failure to create the unit returns early, as there is nothing to dispose of yet. Later
// failures clear ok and still reach the teardown at the end.
bool renderOne(AudioComponent component, UInt32 channels, double sampleRate) {
    AudioUnit unit = nullptr;
    if (!check(AudioComponentInstanceNew(component, &unit), "creating the unit")) return false;
    bool ok = true;
    AudioStreamBasicDescription format = MakeFloat32Format(sampleRate, channels);
    ToneSource source{sampleRate, channels, 0, std::vector<std::vector<Float32>>(channels, std::vector<Float32>(kSliceFrames))};
    AURenderCallbackStruct input{&ToneSource::render, &source};
    CaptureLog log;
    // These properties hold pointers, so the calls below pass the address of a variable that
    // contains one; none serves to clear both.
    CaptureCallback callback = &onCaptureBlock;
    void* context = &log;
    void* none = nullptr;
    ok = ok && check(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format,
                                          sizeof format), "setting the input format");
    ok = ok && check(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format,
                                          sizeof format), "setting the output format");
    ok = ok && check(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &input,
                                          sizeof input), "installing the input callback");
    ok = ok && check(AudioUnitInitialize(unit), "initializing the unit");
    // As hosts do before rendering: the unit takes the block length from its rate here.
    ok = ok && check(AudioUnitReset(unit, kAudioUnitScope_Global, 0), "resetting the unit");
    ok = ok && check(AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Global, 0,
                                          &callback, 8), "installing the capture callback");
    ok = ok && check(AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, 0, &context,
                                          8), "installing the capture context");
    // Rounded down to whole slices: two seconds at 44100 Hz are 88200 frames, which gives 172
    // slices or 88064 frames.
    UInt64 total = UInt64(kSeconds * sampleRate) / kSliceFrames * kSliceFrames;
    bool bitExact = true;
    std::vector<std::vector<Float32>> output(channels, std::vector<Float32>(kSliceFrames));
    // AudioBufferList is declared with room for one buffer, so the stereo list needs storage sized
    // by its channel count.
    std::vector<std::byte> listBytes(AudioBufferListSize(channels));
    auto* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
    AudioTimeStamp time{};
    time.mFlags = kAudioTimeStampSampleTimeValid;
    for (UInt64 done = 0; ok && done < total; done += kSliceFrames) {
        // Filled in again for each slice, because a unit may change the sizes and data pointers of
        // the list it is given.
        list->mNumberBuffers = channels;
        for (UInt32 c = 0; c < channels; ++c)
            list->mBuffers[c] = {1, UInt32(kSliceFrames * sizeof(Float32)), output[c].data()};
        AudioUnitRenderActionFlags flags = 0;
        time.mSampleTime = double(done);
        ok = check(AudioUnitRender(unit, &flags, &time, 0, kSliceFrames, list), "rendering");
        // Must happen before the next render, which overwrites both the output and the slice kept
        // by the source. One mismatch keeps bitExact false for the rest of the run.
        for (UInt32 c = 0; ok && c < channels; ++c)
            bitExact = bitExact && std::memcmp(output[c].data(), source.last[c].data(), kSliceFrames * 4) == 0;
    }
    Float64 unitRate = 0;
    UInt32 size = sizeof unitRate;
    ok = ok && check(AudioUnitGetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &unitRate,
                                          &size), "reading the sample rate");
    if (ok) {
        std::printf("%s at %.0f Hz, %llu frames in slices of %u: output %s input\n", channels == 1 ? "mono" : "stereo",
                    sampleRate, (unsigned long long)total, kSliceFrames,
                    bitExact ? "equals" : "DIFFERS FROM");
        std::printf("  capture: %u blocks of %u frames%s, unit sample rate %.0f Hz\n", log.blocks, log.length,
                    log.sameLength ? "" : " (lengths varied)", unitRate);
        std::printf("  first samples:");
        for (Float32 s : log.firstSamples) std::printf(" %.6f", s);
        std::printf("\n");
    }
    // The log and the tone source live on this stack frame, so the unit must let go of them before
    // the function returns. This runs after a failed step too, and the results are ignored.
    AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Global, 0, &none, 8);
    AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, 0, &none, 8);
    AudioUnitUninitialize(unit);
    AudioComponentInstanceDispose(unit);
    return ok && bitExact;
}

}  // namespace

int runDemo(const std::string& componentPath) {
    UInt32 added = 0;
    // A call that succeeds but adds no component counts as a failure too.
    if (AudioComponentRegisterBundles(componentPath.c_str(), &added) != noErr || added == 0) {
        std::fprintf(stderr, "lumo-tuner: no component found at %s\n", componentPath.c_str());
        return 1;
    }
    // The zero flags and mask leave component flags out of the match.
    AudioComponentDescription want{kTunerUnitType, kTunerUnitSubType, kTunerUnitManufacturer, 0, 0};
    AudioComponent component = AudioComponentFindNext(nullptr, &want);
    if (!component) {
        std::fprintf(stderr, "lumo-tuner: the bundle does not register the tuner unit\n");
        return 1;
    }
    CFStringRef name = nullptr;
    AudioComponentCopyName(component, &name);
    char text[128] = "?";
    if (name) CFStringGetCString(name, text, sizeof text, kCFStringEncodingUTF8);
    CFRelease(name);
    std::printf("%s, a %.0f-second %.0f Hz tone\n", text, kSeconds, kToneHz);
    bool ok = renderOne(component, 1, 44100.0);
    // renderOne stands before ok, so the stereo run takes place even when the mono run failed.
    ok = renderOne(component, 2, 48000.0) && ok;
    return ok ? 0 : 1;
}
