#pragma once
// What the tuner unit shows to hosts and to its panel: its identity, its
// parameters and the capture link.
#include "audiounit/AudioUnitProperties.h"
#include "core/CaptureBlockLength.h"

// [render thread] Called synchronously, once per completed block. The samples
// belong to the unit and are valid only during the call.
typedef void (*CaptureCallback)(void* context, const Float32* samples, UInt32 frameCount);

enum : AudioUnitPropertyID {
    kTunerUnitProperty_CaptureCallback = 64000,  // 8 bytes, global scope, writable
    kTunerUnitProperty_CaptureContext = 64001,   // 8 bytes, global scope, writable
    // UInt32, global scope, read-only: the frames of every block the unit
    // hands on now; it changes only when the unit is initialized or reset.
    // Hosts that count or time blocks read it rather than work it out.
    kTunerUnitProperty_CaptureBlockLength = 64002,
};

enum : AudioUnitParameterID {
    kTunerParam_ReferencePitch = 0,  // Hz, kTunerReferencePitchLowestHz ... HighestHz
    kTunerParam_Tuning = 1,          // 0 = equal temperament, t = temperament t
    kTunerParam_Tonic = 2,           // 0 = C ... 11 = B
    kTunerParam_Transpose = 3,       // semitones, kTunerTransposeLowest ... Highest
};

// The ranges the unit publishes and the panel and hosts hold entries to. The
// unit stores any value; the highest pitch is a double so that a double entry
// of "499.9" is inside, and it becomes 499.9f as a float.
constexpr double kTunerReferencePitchLowestHz = 349.0;
constexpr double kTunerReferencePitchHighestHz = 499.9;
constexpr double kTunerReferencePitchDefaultHz = 440.0;
// Tuning t selects temperament t; no more temperaments than this are offered.
constexpr int kTunerTuningHighest = 31;
// Tonic 0 is C, kTunerTonicHighest is B.
constexpr int kTunerTonicHighest = 11;
constexpr int kTunerTransposeLowest = -11;
constexpr int kTunerTransposeHighest = 11;

// The panel's tuning menu: item 0 equal temperament, item 1 a divider, item
// t + 1 temperament t. Choosing the divider selects equal temperament, but the
// divider names no tuning: hosts that list or match titles skip it.
constexpr SInt32 kTuningMenuDividerItem = 1;
constexpr SInt32 kTuningMenuFixedItems = 2;
// [pure]
constexpr SInt32 TunerTuningOfMenuItem(SInt32 item) { return item > 0 ? item - 1 : 0; }
// [pure] Equal temperament and negative tunings show item 0; the largest
// tuning stays itself rather than overflow.
constexpr SInt32 TunerMenuItemOfTuning(SInt32 tuning) {
    if (tuning <= 0) return 0;
    return tuning == 0x7FFFFFFF ? tuning : tuning + 1;
}
// [pure] The temperaments behind the fixed items of a menu of `itemCount` items.
constexpr SInt32 TunerTemperamentCountOfMenu(SInt32 itemCount) {
    return itemCount >= kTuningMenuFixedItems ? itemCount - kTuningMenuFixedItems : 0;
}

// The panel's parameter listener coalesces changes over this interval; a host
// that waits for them to arrive advances its clock at least this far.
constexpr Float32 kTunerPanelListenerIntervalSeconds = 0.033f;

// [pure] The capture block length (3207 frames at 44100 Hz). Everything that
// sizes or counts blocks reads it from here or from the core's definition.
constexpr UInt32 TunerCaptureBlockLength(double sampleRateHz) { return lumo::core::captureBlockLength(sampleRateHz); }

// [pure] The rates the unit runs at: a block needs at least one frame (13.75 Hz
// and up), and at most 10 MHz.
constexpr double kTunerLargestSampleRate = 1.0e7;
constexpr bool TunerAcceptsSampleRate(double sampleRateHz) {
    return sampleRateHz > 0 && sampleRateHz <= kTunerLargestSampleRate && TunerCaptureBlockLength(sampleRateHz) >= 1;
}

constexpr UInt32 kTunerUnitVersion = 0x00020200;
constexpr OSType kTunerUnitType = kAudioUnitType_Effect;
constexpr OSType kTunerUnitSubType = FourCC("Strb");
constexpr OSType kTunerUnitManufacturer = FourCC("Lumo");
constexpr const char* kTunerUnitBundleIdentifier = "org.lumo.LumoStrobeTunerAU";
constexpr const char* kTunerUnitPanelResource = "LumoStrobeTunerCocoaUI";  // type "bundle"
constexpr const char* kTunerUnitPanelFactoryClass = "LumoStrobeTunerCocoaUI";
constexpr const char* kTunerUnitIconResource = "LumoStrobeTunerAU";  // type "icns"
