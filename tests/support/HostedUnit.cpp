/*
 * Plays the host's side of an Audio Unit. configure sets formats and callback and initializes the
 * unit; each render then builds a buffer list and asks for one slice, during which the unit pulls
 * its input through supply. The two share mFormat, mMode, mHostMemory and mFrame, so configure
 * must succeed before the first render. Input and output are both copied out, which lets a test
 * compare them after the unit's buffers have been reused.
 */
#include "HostedUnit.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace lumo::test {

const char* entryName(Entry e) { return e == Entry::Factory ? "Factory" : "Legacy"; }

AudioComponent findComponent(const std::string& bundlePath, const AudioComponentDescription& description) {
    static std::mutex m;
    static std::map<std::string, bool> registered;
    {
        std::lock_guard lock(m);
        // operator[] inserts false for a path not seen before, so each path is registered once in
        // the process; the lock covers both the test and the mark.
        if (!registered[bundlePath]) {
            AudioComponentRegisterBundles(bundlePath.c_str(), nullptr);
            registered[bundlePath] = true;
        }
    }
    return AudioComponentFindNext(nullptr, &description);
}

HostedUnit::HostedUnit(AudioComponent component, Entry entry) : mEntry(entry) {
    mOpenStatus = entry == Entry::Factory ? AudioComponentInstanceNew(component, &mUnit)
                                          : OpenAComponent(component, &mUnit);
}

HostedUnit::~HostedUnit() {
    // Without an instance there is nothing to close. Otherwise the closing call must match the
    // call that opened it.
    if (!mUnit) return;
    if (mEntry == Entry::Factory) AudioComponentInstanceDispose(mUnit);
    else CloseComponent(mUnit);
}

OSStatus HostedUnit::setFormat(AudioUnitScope scope, const AudioStreamBasicDescription& format) {
    OSStatus err = AudioUnitSetProperty(mUnit, kAudioUnitProperty_StreamFormat, scope, 0, &format, sizeof format);
    // The input format alone decides how buffers are laid out and written here, so a refused
    // format or an output-scope change leaves mFormat as it was.
    if (err == noErr && scope == kAudioUnitScope_Input) mFormat = format;
    return err;
}

OSStatus HostedUnit::configure(const AudioStreamBasicDescription& format, Signal signal, AfterInitialize after) {
    mSignal = std::move(signal);
    if (OSStatus err = setFormat(kAudioUnitScope_Input, format)) return err;
    if (OSStatus err = setFormat(kAudioUnitScope_Output, format)) return err;
    AURenderCallbackStruct callback{&HostedUnit::supply, this};
    if (OSStatus err = AudioUnitSetProperty(mUnit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                            &callback, sizeof callback))
        return err;
    if (OSStatus err = AudioUnitInitialize(mUnit)) return err;
    return after == AfterInitialize::Reset ? reset() : noErr;
}

OSStatus HostedUnit::setMaxFrames(UInt32 frames) {
    return AudioUnitSetProperty(mUnit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                                sizeof frames);
}

OSStatus HostedUnit::setSampleRate(Float64 rate) {
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
        if (OSStatus err = AudioUnitSetProperty(mUnit, kAudioUnitProperty_SampleRate, scope, 0, &rate, sizeof rate))
            return err;
    mFormat.mSampleRate = rate;
    return noErr;
}

OSStatus HostedUnit::setBypass(bool on) {
    UInt32 v = on ? 1 : 0;
    return AudioUnitSetProperty(mUnit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &v, sizeof v);
}

UInt32 HostedUnit::bufferCount() const {
    return (mFormat.mFormatFlags & kAudioFormatFlagIsNonInterleaved) ? mFormat.mChannelsPerFrame : 1;
}

// mBytesPerFrame covers one buffer: 512 Float32 frames take 2048 bytes per planar channel, but
// 4096 in a single interleaved stereo buffer.
size_t HostedUnit::bufferBytes(UInt32 frames) const { return size_t(frames) * mFormat.mBytesPerFrame; }

void HostedUnit::writeSignal(std::byte* memory, UInt32 buffer, UInt32 frames) const {
    bool interleaved = !(mFormat.mFormatFlags & kAudioFormatFlagIsNonInterleaved);
    UInt32 channels = interleaved ? mFormat.mChannelsPerFrame : 1;
    UInt32 bytes = mFormat.mBitsPerChannel / 8;
    for (UInt32 i = 0; i < frames; ++i)
        for (UInt32 c = 0; c < channels; ++c) {
            // A planar buffer holds one channel, so its index is the channel number and c stays 0.
            UInt32 channel = interleaved ? c : buffer;
            Float32 v = mSignal ? mSignal(channel, mFrame + i) : 0.0f;
            std::byte* at = memory + (size_t(i) * channels + c) * bytes;
            // Full scale 1.0 becomes 32767 in two-byte samples and 16777216 in four-byte ones. The
            // upper clamp 2147483520 is the largest Float32 below 2^31, so the conversion to
            // SInt32 stays in range.
            if (mFormat.mFormatFlags & kAudioFormatFlagIsFloat) std::memcpy(at, &v, 4);
            // Integer samples saturate: converting a float out of range is undefined.
            else if (bytes == 2) { SInt16 s = SInt16(std::clamp(v * 32767.0f, -32768.0f, 32767.0f)); std::memcpy(at, &s, 2); }
            else { SInt32 s = SInt32(std::clamp(v * 16777216.0f, -2147483648.0f, 2147483520.0f)); std::memcpy(at, &s, 4); }
        }
}

OSStatus HostedUnit::supply(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                            AudioBufferList* io) {
    auto* self = static_cast<HostedUnit*>(refCon);
    size_t bytes = self->bufferBytes(frames);
    self->mLastInput.resize(bytes * io->mNumberBuffers);
    self->mInputPointers.clear();
    // Record the unit's own pointers first, because the in-place case below overwrites mData.
    for (UInt32 b = 0; b < io->mNumberBuffers; ++b) self->mInputPointers.push_back(io->mBuffers[b].mData);
    for (UInt32 b = 0; b < io->mNumberBuffers; ++b) {
        if (self->mMode == Output::InputInPlace)
            io->mBuffers[b].mData = self->mHostMemory.data() + bytes * b;
        auto* memory = static_cast<std::byte*>(io->mBuffers[b].mData);
        self->writeSignal(memory, b, frames);
        // The copy is taken now because the unit may process in place and overwrite its input
        // before render returns.
        std::memcpy(self->mLastInput.data() + bytes * b, memory, bytes);
    }
    return noErr;
}

OSStatus HostedUnit::render(UInt32 frames, Output mode) {
    mMode = mode;
    UInt32 buffers = bufferCount();
    size_t bytes = bufferBytes(frames);
    // Refilled for every slice with a non-zero pattern, so memory the unit leaves unwritten looks
    // neither like silence nor like the previous output.
    mHostMemory.assign(bytes * buffers + 16, std::byte{0x5A});
    std::vector<std::byte> listBytes(AudioBufferListSize(buffers));
    auto* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
    list->mNumberBuffers = buffers;
    for (UInt32 b = 0; b < buffers; ++b) {
        void* data = mode == Output::UnitBuffers ? nullptr : mHostMemory.data() + bytes * b;
        // A lone buffer carries all the channels, whether mono or interleaved; planar buffers
        // carry one each.
        list->mBuffers[b] = {buffers == 1 ? mFormat.mChannelsPerFrame : 1, UInt32(bytes), data};
    }
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp time{};
    time.mSampleTime = double(mFrame);
    time.mFlags = kAudioTimeStampSampleTimeValid;
    OSStatus err = AudioUnitRender(mUnit, &flags, &time, 0, frames, list);
    mOutputPointers.clear();
    mLastOutput.assign(bytes * buffers, std::byte{0});
    // The pointers are read back from the list because the unit may have replaced them. After a
    // failure the output stays zeroed and no pointers are kept.
    if (err == noErr)
        for (UInt32 b = 0; b < buffers; ++b) {
            mOutputPointers.push_back(list->mBuffers[b].mData);
            std::memcpy(mLastOutput.data() + bytes * b, list->mBuffers[b].mData, bytes);
        }
    // Advances on failure too: if 513 frames are refused at frame 512, the next slice starts at
    // signal frame 1025.
    mFrame += frames;
    return err;
}

OSStatus HostedUnit::renderFrames(UInt64 frames, UInt32 slice) {
    while (frames > 0) {
        // The last slice takes the remainder: 1000 frames at 512 give 512 and 488. slice must be
        // at least 1, or frames would never shrink.
        UInt32 n = UInt32(frames < slice ? frames : slice);
        if (OSStatus err = render(n)) return err;
        frames -= n;
    }
    return noErr;
}

}  // namespace lumo::test
