#pragma once
// What the tuner unit shows to hosts and to its panel: its identity, its
// parameters and the capture link.
#include "audiounit/AudioUnitProperties.h"

// Called on the render thread, synchronously, once per completed block. The
// samples belong to the unit and are valid only during the call.
typedef void (*CaptureCallback)(void* context, const Float32* samples, UInt32 frameCount);

enum : AudioUnitPropertyID {
    kTunerUnitProperty_CaptureCallback = 64000,  // 8 bytes, global scope, writable
    kTunerUnitProperty_CaptureContext = 64001,   // 8 bytes, global scope, writable
};

enum : AudioUnitParameterID {
    kTunerParam_ReferencePitch = 0,  // Hz, 349 ... 499.9, default 440
    kTunerParam_Tuning = 1,          // 0 = equal temperament, t = temperament t
    kTunerParam_Tonic = 2,           // 0 = C ... 11 = B
    kTunerParam_Transpose = 3,       // -11 ... 11 semitones
};

// The capture block length: the sample rate times the double nearest 4/55
// (0x3FB29E4129E4129E), one double product, truncated. 3207 at 44100 Hz. A rate
// that is not a number or not positive gives 0; one past the 32-bit range, the most.
constexpr double kCaptureBlockFactor = 0.07272727272727272;
constexpr UInt32 TunerCaptureBlockLength(double sampleRateHz) {
    const double frames = sampleRateHz * kCaptureBlockFactor;
    if (!(frames >= 1.0)) return 0;
    if (frames >= 4294967295.0) return 4294967295u;
    return static_cast<UInt32>(frames);
}

constexpr UInt32 kTunerUnitVersion = 0x00020200;
constexpr OSType kTunerUnitType = kAudioUnitType_Effect;
constexpr OSType kTunerUnitSubType = FourCC("Strb");
constexpr OSType kTunerUnitManufacturer = FourCC("Lumo");
constexpr const char* kTunerUnitBundleIdentifier = "org.lumo.LumoStrobeTunerAU";
constexpr const char* kTunerUnitPanelResource = "LumoStrobeTunerCocoaUI";  // type "bundle"
constexpr const char* kTunerUnitPanelFactoryClass = "LumoStrobeTunerCocoaUI";
constexpr const char* kTunerUnitIconResource = "LumoStrobeTunerAU";  // type "icns"
