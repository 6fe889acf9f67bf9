#pragma once
// The range each output port declares: one definition for the description and
// for the plug-in, which keeps what it shows inside it. The cents' bound is the
// largest deviation a shipped tuning can read, found when the description is
// generated (shippedCentsBound).
#include "TunerPorts.h"
#include "core/DetectionWindow.h"
#include "core/LevelMeter.h"
#include "core/NoteCalculator.h"
#include "core/PrecisePitch.h"
#include "core/ScalaScale.h"

namespace lumo::lv2 {

struct PortRange {
    float minimum = 0.0f, maximum = 0.0f;
};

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
        default: return {};
    }
}

}  // namespace lumo::lv2
