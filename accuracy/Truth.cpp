/*
 * Measures a note's pitch from its spectrum at freely chosen frequencies, not tied to the bins of
 * an FFT. measuredPitch windows the segment and has peakIn search around each multiple of the
 * nominal pitch, which in turn calls magnitudeAt for each frequency it tries. The peaks found are
 * divided by their partial numbers and averaged.
 */
#include "Truth.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace lumo::accuracy {
namespace {

// |DTFT| of the windowed segment at one frequency.
double magnitudeAt(const std::vector<double>& x, double rate, double hz) {
    // Turns a unit phasor by a fixed step per sample, which saves a cos and sin call each time.
    // The sum is not divided by the length, so heights compare only within one segment.
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const std::complex<double> step(std::cos(w), -std::sin(w));
    std::complex<double> rot(1.0, 0.0), sum(0.0, 0.0);
    for (size_t i = 0; i < x.size(); ++i) {
        sum += x[i] * rot;
        rot *= step;
        if ((i & 1023) == 1023) rot /= std::abs(rot);  // keep the rotation on the unit circle
    }
    return std::abs(sum);
}

// Golden-section search for the spectral peak in [lo, hi] after a coarse scan.
double peakIn(const std::vector<double>& x, double rate, double lo, double hi, double& height) {
    const int steps = 48;
    double best = lo, bestMag = -1;
    for (int i = 0; i <= steps; ++i) {
        const double f = lo + (hi - lo) * i / steps;
        const double m = magnitudeAt(x, rate, f);
        if (m > bestMag) bestMag = m, best = f;
    }
    // Golden-section search expects a single peak in its range, so the scan first narrows it to
    // one step either side of the best point. Around 440 Hz, 80 cents each way is 420.1 to 460.8
    // Hz, in steps of 0.85 Hz.
    double a = std::max(lo, best - (hi - lo) / steps), b = std::min(hi, best + (hi - lo) / steps);
    const double g = (std::sqrt(5.0) - 1) / 2;
    double c = b - g * (b - a), d = a + g * (b - a);
    double mc = magnitudeAt(x, rate, c), md = magnitudeAt(x, rate, d);
    for (int i = 0; i < 40; ++i) {
        // Keeps the side with the higher point and reuses one of the two magnitudes, so each round
        // costs one new evaluation and shrinks the range to 0.618 of its width.
        if (mc > md) {
            b = d, d = c, md = mc;
            c = b - g * (b - a);
            mc = magnitudeAt(x, rate, c);
        } else {
            a = c, c = d, mc = md;
            d = a + g * (b - a);
            md = magnitudeAt(x, rate, d);
        }
    }
    height = std::max(mc, md);
    // A peak on the edge of the search is no partial.
    const double f = (a + b) / 2;
    if (f - lo < 1e-3 * (hi - lo) || hi - f < 1e-3 * (hi - lo)) height = 0;
    return f;
}

}  // namespace

double measuredPitch(const std::vector<float>& audio, double rate, double start, double end, double nominal) {
    const size_t first = size_t(start * rate), last = std::min(audio.size(), size_t(end * rate));
    // Also catches an end at or before the start, and audio shorter than the start.
    if (last <= first + 64) return 0;
    std::vector<double> x(last - first);
    for (size_t i = 0; i < x.size(); ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / x.size());
        x[i] = hann * audio[first + i];
    }
    struct Partial {
        double hz, height;
        int k;
    };
    std::vector<Partial> partials;
    double strongest = 0;
    for (int k = 1; k <= 8 && k * nominal < 0.45 * rate; ++k) {
        const double lo = k * nominal * std::pow(2.0, -80.0 / 1200), hi = k * nominal * std::pow(2.0, 80.0 / 1200);
        double h = 0;
        const double f = peakIn(x, rate, lo, hi, h);
        partials.push_back({f, h, k});
        strongest = std::max(strongest, h);
    }
    // Partials within 30 dB of the strongest, weighted by their power.
    double sum = 0, weight = 0;
    for (const Partial& p : partials) {
        // 0.0316 is -30 dB in amplitude. If all heights are 0, nothing is skipped here but the
        // weights sum to 0, and the result is 0. Partials at 220.0 Hz (height 1) and 440.4 Hz
        // (height 0.5) give (220.0 + 0.25 * 220.2) / 1.25 = 220.04 Hz.
        if (p.height < strongest * 0.0316) continue;
        const double w = p.height * p.height;
        sum += w * p.hz / p.k;
        weight += w;
    }
    return weight > 0 ? sum / weight : 0;
}

}  // namespace lumo::accuracy
