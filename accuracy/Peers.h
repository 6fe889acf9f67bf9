// Every detector scored, run the same way on a note: one estimate (Hz, 0 for
// none) per capture block of the note, taken at the block's end.
#pragma once
#include "Cases.h"

#include <string>
#include <vector>

namespace lumo::accuracy {

struct Detector {
    std::string name;
    // Throws std::runtime_error when the detector cannot run at all.
    std::vector<double> (*estimates)(const Note& note, uint32_t blockFrames, const std::string& folder);
};

const std::vector<Detector>& detectors();

}  // namespace lumo::accuracy
