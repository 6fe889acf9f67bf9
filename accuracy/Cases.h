// The notes the harness scores: instrument notes rendered with fluidsynth from
// a General MIDI sound font, and synthetic sounds of known pitch.
#pragma once
#include <string>
#include <vector>

namespace lumo::accuracy {

struct Note {
    std::string family;      // "guitar", "piano", ... "synthetic"
    std::string label;       // e.g. "piano A0", "vibrato 220 Hz"
    std::vector<float> audio;
    double rate = 44100;
    double soundStart = 0, soundEnd = 0;  // seconds: where the note is held
    double truthHz = 0;      // measured (instruments) or known (synthetic)
};

// Renders every instrument note into `folder` (one fluidsynth run per family)
// and reads them back. Throws std::runtime_error naming what failed.
std::vector<Note> instrumentNotes(const std::string& folder, const std::string& soundFont, double rate);
std::vector<Note> syntheticNotes(double rate);

}  // namespace lumo::accuracy
