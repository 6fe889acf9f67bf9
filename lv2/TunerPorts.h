#pragma once
// The bundle's identity and port layout, read by the plug-in, the description
// generator, the tests and the benchmark. Control ports come first, then the
// two atom ports, so that both plug-ins number them alike; the audio ports
// follow, input and output per channel.
#include <cstdint>

namespace lumo::lv2 {

inline constexpr const char* kBundleName = "LumoStrobeTuner.lv2";
inline constexpr const char* kBinaryName = "LumoStrobeTuner.so";
inline constexpr const char* kMonoUri = "urn:lumo:strobe-tuner#mono";
inline constexpr const char* kStereoUri = "urn:lumo:strobe-tuner#stereo";
inline constexpr const char* kUiUri = "urn:lumo:strobe-tuner#ui";
inline constexpr const char* kUiBinaryName = "LumoStrobeTunerUI.so";
inline constexpr const char* kMonoName = "Lumo Strobe Tuner";
inline constexpr const char* kStereoName = "Lumo Strobe Tuner (stereo)";

enum Port : uint32_t {
    kPortReference = 0,  // Hz
    kPortTuning = 1,     // 0 equal temperament, t temperament t
    kPortTonic = 2,      // pitch class
    kPortTranspose = 3,  // semitones
    kPortFrequency = 4,  // out: Hz of the last block, 0 when it had none
    kPortNote = 5,       // out: MIDI note number of the shown note (A4 = 69)
    kPortCents = 6,      // out: deviation of the shown note
    kPortInTune = 7,     // out: the in-tune light
    kPortLevel = 8,      // out: the level number of the last block
    kPortPreciseFrequency = 9,  // out: the precise detector's Hz for the last block, 0 when none
    kPortPreciseCents = 10,     // out: its deviation from the nearest note, 0 when none
    kPortSensitivity = 11,      // in: dBFS of peak, the quietest block the panel reads
    kPortDegree = 12,           // out: the shown note's degree in its scale (see README)
    // The piano technician's lock: the note read whatever the nearest one is,
    // and the string's partials measured over the last second.
    kPortLock = 13,              // in: the locked note, MIDI; below A0 (0) unlocked
    kPortPartial = 14,           // in: the partial read, 1 to 16; 0 the fundamental the partials fit
    kPortLockedCents = 15,       // out: the reading's deviation from (partial x) the lock's target, 0 when none
    kPortFundamental = 16,       // out: Hz of the string's fundamental from the fit, 0 when not measured
    kPortInharmonicity = 17,     // out: the string's B, 0 when not measured
    kPortPartialFrequency = 18,  // out: Hz of the chosen partial, 0 when not found
    kPortLockTarget = 19,        // out: Hz, the locked note's target, 0 unlocked
    kControlPortCount = 20,
    kPortControl = 20,  // atom in: a UI's requests for the capture blocks; the host's patch messages
    kPortNotify = 21,   // atom out: the capture blocks, in chunks, while a UI asks for them; the scale chosen
    kPortFirstAudio = 22,
};

// The control ports the host writes: the unit's parameters, the sensitivity and the lock.
constexpr bool isControlInput(uint32_t port) {
    return port <= kPortTranspose || port == kPortSensitivity || port == kPortLock || port == kPortPartial;
}

// Audio ports of channel c: input, then output.
constexpr uint32_t audioInputPort(uint32_t channel) { return kPortFirstAudio + 2 * channel; }
constexpr uint32_t audioOutputPort(uint32_t channel) { return kPortFirstAudio + 2 * channel + 1; }

// The panel numbers A4 as 57; MIDI as 69.
inline constexpr int32_t kMidiNoteOffset = 12;

}  // namespace lumo::lv2

namespace lumo::lv2 {

// State keys: the temperament's title (atom:String) and the Tuning port's
// number it was saved with (atom:Int).
inline constexpr const char* kTemperamentStateKey = "urn:lumo:strobe-tuner#temperament";
inline constexpr const char* kTuningStateKey = "urn:lumo:strobe-tuner#tuning";
// A Scala scale in place of the temperament, by content: the .scl text and the
// .kbm text (atom:String each; the map only with a scale).
inline constexpr const char* kScaleStateKey = "urn:lumo:strobe-tuner#scale";
inline constexpr const char* kScaleMapStateKey = "urn:lumo:strobe-tuner#scaleMap";
// The file parameters a host chooses them by (ScaleParameters.h), and their labels.
inline constexpr const char* kScaleFileUri = "urn:lumo:strobe-tuner#scaleFile";
inline constexpr const char* kScaleMapFileUri = "urn:lumo:strobe-tuner#scaleMapFile";
inline constexpr const char* kScaleFileLabel = "Scala scale (.scl)";
inline constexpr const char* kScaleMapFileLabel = "Scala keyboard map (.kbm)";
// A temperament of the user's (a 12-degree .scl of their folder) in effect:
// its text beside its title, so that another machine tunes the same.
inline constexpr const char* kTemperamentScaleStateKey = "urn:lumo:strobe-tuner#temperamentScale";

}  // namespace lumo::lv2
