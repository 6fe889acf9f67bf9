// The partials of one sounding string, measured from the spectrum of a stretch
// of audio: each partial's frequency is the maximum of the windowed signal's
// continuous spectrum near where the string's partial is expected, and f0 and
// B come from a fit to them (core/Inharmonicity.h).
#pragma once

// [any thread] One instance per stream, used by one thread at a time.

#include "core/Inharmonicity.h"

#include <complex>
#include <cstddef>
#include <vector>

namespace lumo::core {

inline constexpr int kHighestMeasuredPartial = 16;

struct StringSearch {
    double expectedHz = 440.0;       // where the fundamental is looked for
    double searchCents = 600.0;      // how far from it (at most 600)
    int highestPartial = kHighestMeasuredPartial;  // measured up to, and below 0.45 of the rate
    double inharmonicityGuess = 0.0; // where the first higher partials are looked for
};

struct StringMeasurement {
    bool found = false;                     // at least one partial
    StringFit fit;
    std::vector<MeasuredPartial> partials;  // those the fit used, by number
    // Partial n as measured, or null when it was not found.
    const MeasuredPartial* partial(int number) const;
};

class StringAnalyzer {
public:
    explicit StringAnalyzer(double sampleRateHz);

    // Room for stretches of up to `count` samples (allocates): measuring
    // them then allocates nothing, into a measurement with room for
    // kHighestMeasuredPartial partials.
    void reserve(std::size_t count);

    // The string in `samples` (a single note; its onset, decay and a hammer's
    // noise may be in it). Allocates only when `count` grows past what was
    // reserved or measured before.
    StringMeasurement measure(const float* samples, std::size_t count, const StringSearch& search);
    void measure(const float* samples, std::size_t count, const StringSearch& search, StringMeasurement& into);

    double sampleRate() const { return mRate; }

private:
    void prepare(const float* samples, std::size_t count);
    double binHz() const { return mRate / static_cast<double>(mSize); }
    // The windowed stretch's continuous spectrum at any frequency: its power,
    // and the power's first and second derivative in radians per sample.
    struct Spectrum {
        double power = 0.0, slope = 0.0, curvature = 0.0;
    };
    Spectrum spectrumAt(double hz) const;
    double powerAt(double hz) const;
    // The continuous maximum near a bin that is a maximum of the padded transform.
    double refinePeak(std::size_t bin) const;
    // The largest bin in [lo, hi] Hz; 0 when it lies on an end (no peak inside).
    std::size_t peakBin(double loHz, double hiHz) const;
    double noiseFloor(double centreHz, double halfWidthHz) const;
    bool measurePartial(int number, double expectedHz, double reachHz, double spacingHz, MeasuredPartial& out) const;
    double coarseFundamental(const StringSearch& search) const;
    bool lowerStringSounds(double fundamentalHz) const;

    double mRate;
    std::size_t mCount = 0;             // samples of the stretch
    std::size_t mSize = 0;              // padded transform size, a power of two
    std::vector<double> mWindow;        // for the last count
    std::vector<double> mWeighted;      // window * (samples - mean)
    double mWindowSum = 0.0;
    std::vector<std::complex<double>> mSpectrum, mTwiddles;
    std::vector<double> mPower;         // |X|^2, bins 0 .. mSize / 2
    mutable std::vector<double> mScratch;
};

}  // namespace lumo::core
