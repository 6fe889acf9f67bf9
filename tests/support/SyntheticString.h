// A struck stiff string of known f0 and B: partials n f0 sqrt(1 + B n^2) up
// to 0.45 of the rate, amplitude 1/n, each decaying faster the higher it is,
// a hammer's noise burst at the onset and a steady noise floor.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace lumo::testing {

struct SyntheticString {
    double fundamentalHz = 110.0;
    double inharmonicity = 4e-4;
    double decaySeconds = 3.0;   // the fundamental's time constant; 0 for none
    double hammerDb = -20.0;     // the burst's peak against the string's, for 15 ms
    double noiseDb = -70.0;      // steady noise against the string's peak
    double leadSeconds = 0.05;   // silence before the onset
    double fundamentalGain = 1.0;  // multiplies partial 1's amplitude
    double peak = 0.5;
    uint32_t seed = 1;
};

inline double syntheticPartialHz(const SyntheticString& s, int n) {
    return n * s.fundamentalHz * std::sqrt(1.0 + s.inharmonicity * n * n);
}

inline std::vector<float> renderString(const SyntheticString& s, double rate, double seconds) {
    const std::size_t count = static_cast<std::size_t>(rate * seconds);
    const std::size_t lead = static_cast<std::size_t>(rate * s.leadSeconds);
    std::vector<double> x(count, 0.0);
    std::mt19937 random(s.seed);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
    for (int n = 1; n <= 60; ++n) {
        const double f = syntheticPartialHz(s, n);
        if (f >= 0.45 * rate) break;
        const double w = 2.0 * std::numbers::pi * f / rate, p = phase(random);
        const double rateOfDecay = s.decaySeconds > 0 ? (1.0 + 0.3 * (n - 1)) / (s.decaySeconds * rate) : 0.0;
        // A decaying rotation, renewed every 4096 samples against rounding.
        const std::complex<double> step = std::exp(std::complex<double>(-rateOfDecay, w));
        std::complex<double> z;
        for (std::size_t i = lead; i < count; ++i) {
            const double t = static_cast<double>(i - lead);
            if (((i - lead) & 4095) == 0) z = std::exp(std::complex<double>(-rateOfDecay * t, w * t + p)) * (n == 1 ? s.fundamentalGain : 1.0 / n);
            x[i] += z.imag();
            z *= step;
        }
    }
    double top = 0.0;
    for (double v : x) top = std::max(top, std::abs(v));
    const double scale = top > 0 ? s.peak / top : 0.0;
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double hammer = s.peak * std::pow(10.0, s.hammerDb / 20.0) / 3.0;
    const double floor = s.peak * std::pow(10.0, s.noiseDb / 20.0) / 3.0;
    const std::size_t burst = static_cast<std::size_t>(0.015 * rate);
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        double v = x[i] * scale + floor * gauss(random);
        if (i >= lead && i < lead + burst) v += hammer * gauss(random) * (1.0 - double(i - lead) / double(burst));
        out[i] = static_cast<float>(v);
    }
    return out;
}

// A string struck on a piano key: its note (A4 = 57), B, and how far its f0
// lies from the note's equal-tempered pitch at A4 = 440 Hz.
struct StruckNote {
    int32_t note;
    double inharmonicity, centsOff;
};

inline double struckNoteHz(const StruckNote& n) {
    return 440.0 * std::exp2((n.note - 57) / 12.0 + n.centsOff / 1200.0);
}

// The notes one after another, each held `heldSeconds` with `gapSeconds` of silence after.
inline std::vector<float> renderStruckNotes(const std::vector<StruckNote>& notes, double rate,
                                            double heldSeconds = 2.0, double gapSeconds = 0.5) {
    std::vector<float> all;
    for (const StruckNote& n : notes) {
        SyntheticString s;
        s.fundamentalHz = struckNoteHz(n);
        s.inharmonicity = n.inharmonicity;
        s.seed = static_cast<uint32_t>(n.note);
        const std::vector<float> a = renderString(s, rate, heldSeconds);
        all.insert(all.end(), a.begin(), a.end());
        all.insert(all.end(), static_cast<std::size_t>(rate * gapSeconds), 0.0f);
    }
    return all;
}

}  // namespace lumo::testing
