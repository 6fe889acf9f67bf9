/*
 * Derives a complete stream description from a rate, a channel count and a layout. The typed
 * helpers choose width and sample flags, and MakeLinearPCMFormat works out the byte counts, so
 * flags and sizes agree. Arguments are taken as given; the width must be a multiple of 8.
 */
#pragma once
// Building the linear PCM formats the kit renders: 32-bit float, 16-bit
// signed integer and 8.24 fixed point, interleaved or not.
// [pure]
#include "audiounit/CoreAudioTypes.h"

inline AudioStreamBasicDescription MakeLinearPCMFormat(Float64 sampleRate, UInt32 channels, UInt32 bitsPerChannel,
                                                       AudioFormatFlags sampleFlags, bool interleaved) {
    AudioStreamBasicDescription f{};
    f.mSampleRate = sampleRate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = sampleFlags | kAudioFormatFlagIsPacked | (interleaved ? 0u : kAudioFormatFlagIsNonInterleaved);
    UInt32 bytes = bitsPerChannel / 8;
    // Stereo 16-bit gives 4 bytes interleaved but 2 otherwise, since each channel then has its own
    // buffer.
    f.mBytesPerFrame = interleaved ? bytes * channels : bytes;
    f.mBytesPerPacket = f.mBytesPerFrame;
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = bitsPerChannel;
    return f;
}

inline AudioStreamBasicDescription MakeFloat32Format(Float64 sampleRate, UInt32 channels, bool interleaved = false) {
    return MakeLinearPCMFormat(sampleRate, channels, 32, kAudioFormatFlagIsFloat, interleaved);
}
inline AudioStreamBasicDescription MakeInt16Format(Float64 sampleRate, UInt32 channels, bool interleaved = false) {
    return MakeLinearPCMFormat(sampleRate, channels, 16, kAudioFormatFlagIsSignedInteger, interleaved);
}
inline AudioStreamBasicDescription MakeFixed824Format(Float64 sampleRate, UInt32 channels, bool interleaved = false) {
    return MakeLinearPCMFormat(sampleRate, channels, 32,
                               kAudioFormatFlagIsSignedInteger |
                                   (kAudioUnitSampleFractionBits << kLinearPCMFormatFlagsSampleFractionShift),
                               interleaved);
}
