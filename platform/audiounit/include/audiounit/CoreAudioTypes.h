/*
 * Fixes the widths of the scalar types, then builds the status codes, format flags and records
 * from them. A stream description says how samples lie in memory, a buffer list points at the
 * samples, and a time stamp says when they are due. Apart from small constexpr helpers for codes
 * and list sizes there is no behaviour here, so the rules that tie the fields together are for the
 * code that fills them to keep.
 */
#pragma once
// Plain audio types shared by hosts, the kit and units: statuses, stream
// formats, buffer lists and time stamps. Layouts are the platform's.
#include <cstddef>
#include <cstdint>
#include <string_view>

typedef int32_t OSStatus;
typedef int16_t OSErr;
typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;
typedef UInt32 AudioFormatID;
typedef UInt32 AudioFormatFlags;
typedef UInt32 OSType;

// Builds a four-character code the way the platform writes them: 'aufx'. The
// text must have four characters.
constexpr OSType FourCC(std::string_view s) {
    // The first character takes the top byte, so "lpcm" gives 0x6C70636D. Without the step through
    // UInt8, a negative char would sign-extend and overwrite the bytes above it.
    return (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) |
           OSType(UInt8(s[3]));
}
// A four-character literal is a char[5]; the explicit 4 leaves its terminator out.
constexpr OSType FourCC(const char (&s)[5]) { return FourCC(std::string_view(s, 4)); }

enum : OSStatus {
    noErr = 0,
    kAudio_NoError = 0,
    kAudio_UnimplementedError = -4,
    kAudio_FileNotFoundError = -43,
    kAudio_ParamError = -50,
    kAudio_MemFullError = -108,
    kAudio_UnspecifiedError = -1,
};

enum : AudioFormatID { kAudioFormatLinearPCM = FourCC("lpcm") };

enum : AudioFormatFlags {
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsAlignedHigh = 1u << 4,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
    kAudioFormatFlagIsNonMixable = 1u << 6,
    kLinearPCMFormatFlagsSampleFractionShift = 7,
    // Six bits, 7 to 12: masking 24 << 7 = 0xC00 and shifting back by 7 gives 24.
    kLinearPCMFormatFlagsSampleFractionMask = 0x3Fu << 7,
    kAudioFormatFlagsNativeFloatPacked = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked,
    // 8.24 fixed point: signed 32-bit integers with 24 fraction bits.
    kAudioUnitSampleFractionBits = 24,
    kAudioFormatFlagsAudioUnitCanonical824 = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked |
                                             kAudioFormatFlagIsNonInterleaved |
                                             (24u << kLinearPCMFormatFlagsSampleFractionShift),
};

struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    // Counts one channel only when the format is non-interleaved, all channels otherwise.
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40);

struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

// Variable length: mNumberBuffers entries follow in place of the one declared.
struct AudioBufferList {
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];
};
// Allocation size in bytes. With 64-bit pointers the entries start at 8 and take 16 each, so two
// buffers need 40. Zero counts as one, which keeps the result large enough for the declared
// struct.
constexpr size_t AudioBufferListSize(UInt32 buffers) {
    return offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * (buffers ? buffers : 1);
}

struct SMPTETime {
    SInt16 mSubframes;
    SInt16 mSubframeDivisor;
    UInt32 mCounter;
    UInt32 mType;
    UInt32 mFlags;
    SInt16 mHours;
    SInt16 mMinutes;
    SInt16 mSeconds;
    SInt16 mFrames;
};

// Bits of AudioTimeStamp::mFlags: a reader may use a time field only when its bit is set.
enum : UInt32 {
    kAudioTimeStampSampleTimeValid = 1u << 0,
    kAudioTimeStampHostTimeValid = 1u << 1,
    kAudioTimeStampRateScalarValid = 1u << 2,
};

struct AudioTimeStamp {
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    SMPTETime mSMPTETime;
    UInt32 mFlags;
    UInt32 mReserved;
};
