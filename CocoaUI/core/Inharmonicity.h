// A stiff string's partials, f_n = n f0 sqrt(1 + B n^2), and the fit of f0
// and B to measured ones.
#pragma once

// [pure] Every function here.

#include <span>

namespace lumo::core {

// Frequency of partial n of a string with fundamental f0 and inharmonicity B.
double stiffPartialHz(double fundamentalHz, double inharmonicity, int partial);

struct MeasuredPartial {
    int number = 0;          // 1 = the fundamental
    double hz = 0.0;
    double amplitude = 0.0;  // linear, relative; the fit's weight grows with it
};

struct StringFit {
    bool valid = false;         // false: no partial, or no usable one
    double fundamentalHz = 0.0;
    double inharmonicity = 0.0; // 0 with a single partial: B is then not measured
    bool inharmonicityMeasured = false;  // from two or more partial numbers
    double rmsCents = 0.0;      // residual of the partials used
};

// Least squares of (f_n / n)^2 = f0^2 + f0^2 B n^2, weighted for a frequency
// error that is the same in Hz for each partial and falls with its amplitude.
// Partials with amplitude <= 0 or a frequency <= 0 are left out.
StringFit fitStiffString(std::span<const MeasuredPartial> partials);

}  // namespace lumo::core
