#pragma once
// The demo's example, made in code: the six open strings of a guitar plucked
// one after another, some a few cents off and then brought in tune.
// [pure].
#include <string>
#include <vector>

namespace lumo::host {

struct PluckedString {
    std::string name;      // "A2"
    double hz = 0;         // in tune, A4 = 440 Hz
    double startCents = 0; // where the pluck starts
    double endCents = 0;   // where it ends up
    double holdSeconds = 0;    // before retuning
    double retuneSeconds = 0;  // glide length; 0 with `repluck` means a new pluck in tune
    bool repluck = false;
    double ringSeconds = 0;    // after retuning
};

// E2 A2 D3 G3 B3 E4, with A2 and B3 gliding in from flat and G3 plucked sharp
// and then plucked again in tune.
std::vector<PluckedString> guitarTuningSequence();

// A plucked-string tone: harmonic partials whose amplitudes fall with their
// number and decay faster the higher they are, with a short attack. Mono.
std::vector<float> synthesizeStrings(const std::vector<PluckedString>& strings, double sampleRate,
                                     double gapSeconds = 0.3);

// Seconds each string starts at in what synthesizeStrings makes.
std::vector<double> stringStartTimes(const std::vector<PluckedString>& strings, double gapSeconds = 0.3);

}  // namespace lumo::host
