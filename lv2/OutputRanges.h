#pragma once
// The range each output port declares: one definition for the description and
// for the plug-in, which keeps what it shows inside it. The cents' bound is the
// largest deviation a shipped tuning can read, found when the description is
// generated (shippedCentsBound).
#include "TunerPorts.h"
#include "core/DetectionWindow.h"
#include "core/LevelMeter.h"
#include "core/NoteCalculator.h"
#include "core/NoteLock.h"
#include "core/PianoReadout.h"
#include "core/PrecisePitch.h"
#include "core/ScalaScale.h"

namespace lumo::lv2 {

struct PortRange {
    float minimum = 0.0f, maximum = 0.0f;
};

// The lock's inputs: the note (MIDI) with 0 for none, and the partial, with
// both unlocked and no partial as their defaults.
inline constexpr float kUnlocked = 0.0f;
inline constexpr int32_t kLowestLockedMidiNote = core::kLowestNoteNumber + kMidiNoteOffset;
// [any thread]
constexpr PortRange pianoInputRange(Port port) {
    if (port == kPortLock) return {kUnlocked, float(core::kHighestNoteNumber + kMidiNoteOffset)};
    if (port == kPortPartial) return {0.0f, float(core::kHighestLockedPartial)};
    return {};
}

// The piano outputs' frequencies: an octave above the detection window holds
// C8's target at the highest reference pitch, 600 cents sharp. The partials
// are read up to 0.45 of the highest rate the string is measured at.
inline constexpr double kPianoHighestHz = 2.0 * core::kDetectionWindowHighHz;
inline constexpr double kPianoMeasuredRateHz = 192000.0;
inline constexpr double kHighestPartialHz = 0.45 * kPianoMeasuredRateHz;
// Beyond the stiffest string a fit could still report.
inline constexpr double kHighestInharmonicity = 0.1;

// [any thread]
constexpr PortRange outputRange(Port port, float centsBound) {
    switch (port) {
        case kPortFrequency: return {0.0f, float(core::kDetectionWindowHighHz)};
        case kPortNote: return {0.0f, float(core::kHighestNoteNumber + kMidiNoteOffset)};
        case kPortCents:
        case kPortPreciseCents: return {-centsBound, centsBound};
        case kPortInTune: return {0.0f, 1.0f};
        case kPortLevel: return {0.0f, float(core::kLevelNumberHighest)};
        case kPortPreciseFrequency: return {0.0f, float(core::kPreciseHighestHz)};
        case kPortDegree: return {0.0f, float(core::kMostScalePitches - 1)};
        case kPortLockedCents: return {-float(core::kLockReachCents), float(core::kLockReachCents)};
        case kPortFundamental:
        case kPortLockTarget: return {0.0f, float(kPianoHighestHz)};
        case kPortInharmonicity: return {0.0f, float(kHighestInharmonicity)};
        case kPortPartialFrequency: return {0.0f, float(kHighestPartialHz)};
        default: return {};
    }
}

}  // namespace lumo::lv2
