// The piano section of `make accuracy`: the locked-string readings on
// synthetic struck strings of known f0 and B, and on the sound font's piano.
#pragma once
#include "Cases.h"

#include <vector>

namespace lumo::accuracy {

// Prints its tables; answers whether its goal is met.
bool printPianoSection(const std::vector<Note>& instrumentNotes, double rate);

}  // namespace lumo::accuracy
