/*
 * Synthesizes a mono recording of plucked strings, each surrounded by silence. stringStartTimes
 * sets the schedule, and synthesizeStrings uses it to size the buffer and to place each pluck,
 * whose pitch comes from a function of time. A string is either plucked twice at two fixed pitches
 * or plucked once and bent from one pitch to the other.
 */
#include "GuitarDemo.h"

#include <cmath>

namespace lumo::host {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPartials = 6;
constexpr double kAttackSeconds = 0.004;
constexpr double kFundamentalDecaySeconds = 2.2;
constexpr double kPeak = 0.5;

// Partial k (1-based): 0.6^(k-1)/k keeps one positive stretch per period, so
// a peak-picking detector sees the fundamental; higher partials die sooner.
double partialAmplitude(int k) { return std::pow(0.6, k - 1) / k; }
// The fundamental falls to 1/e in 2.2 s, the sixth partial in 2.2 / 4 = 0.55 s.
double partialDecay(int k) { return kFundamentalDecaySeconds / (1.0 + 0.6 * (k - 1)); }

// The slope is zero at both ends, so a bend starts and stops gently; 0.25 gives about 0.156.
double smoothstep(double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    return x * x * (3 - 2 * x);
}

// One pluck from `from` to `to` seconds of the string's own time, with the
// pitch given by centsAt(t) and phases carried in `phase`.
template <class CentsAt>
void pluck(std::vector<float>& out, size_t first, size_t frames, double rate, double hz, CentsAt centsAt) {
    double phase[kPartials] = {};
    double norm = 0;
    // Dividing by the sum of the amplitudes keeps the output within kPeak even if all partials
    // peak together.
    for (int k = 1; k <= kPartials; ++k) norm += partialAmplitude(k);
    for (size_t i = 0; i < frames && first + i < out.size(); ++i) {
        double t = double(i) / rate;
        // 1200 cents make an octave: 110 Hz at -16 cents is about 108.99 Hz.
        double f = hz * std::pow(2.0, centsAt(t) / 1200.0);
        double attack = std::min(1.0, t / kAttackSeconds);
        double v = 0;
        for (int k = 1; k <= kPartials; ++k) {
            // The phase is accumulated because the frequency may change from sample to sample;
            // computing it from t directly would make it jump during a bend.
            phase[k - 1] += 2 * kPi * f * k / rate;
            // One subtraction is enough as long as the partial's frequency stays below the sample
            // rate.
            if (phase[k - 1] > 2 * kPi) phase[k - 1] -= 2 * kPi;
            v += partialAmplitude(k) * std::exp(-t / partialDecay(k)) * std::sin(phase[k - 1]);
        }
        // A short fade at the end avoids a click where the next silence starts.
        double remaining = double(frames - i) / rate;
        double release = std::min(1.0, remaining / 0.02);
        out[first + i] += float(kPeak * attack * release * v / norm);
    }
}

double stringSeconds(const PluckedString& s) { return s.holdSeconds + s.retuneSeconds + s.ringSeconds; }

}  // namespace

std::vector<PluckedString> guitarTuningSequence() {
    return {
        {"E2", 82.406889, 0, 0, 2.4, 0, false, 0},
        {"A2", 110.0, -16, 0, 1.3, 0.5, false, 1.2},
        {"D3", 146.832384, 0, 0, 2.4, 0, false, 0},
        {"G3", 195.997718, 12, 0, 1.4, 0, true, 1.8},
        {"B3", 246.941651, -8, 0, 1.3, 0.4, false, 1.2},
        {"E4", 329.627557, 0, 0, 2.4, 0, false, 0},
    };
}

std::vector<double> stringStartTimes(const std::vector<PluckedString>& strings, double gapSeconds) {
    std::vector<double> starts;
    double t = gapSeconds;
    for (const PluckedString& s : strings) {
        // With a gap of 0.5 s and strings of 2.4 s and 3 s, the starts are 0.5 and 3.4, and a
        // third string would start at 6.9.
        starts.push_back(t);
        t += stringSeconds(s) + gapSeconds;
    }
    return starts;
}

std::vector<float> synthesizeStrings(const std::vector<PluckedString>& strings, double rate, double gapSeconds) {
    std::vector<double> starts = stringStartTimes(strings, gapSeconds);
    // The last string is followed by a gap as well; an empty list gives one gap of silence.
    double total = starts.empty() ? gapSeconds : starts.back() + stringSeconds(strings.back()) + gapSeconds;
    std::vector<float> out(size_t(total * rate), 0.0f);
    for (size_t n = 0; n < strings.size(); ++n) {
        const PluckedString& s = strings[n];
        size_t first = size_t(starts[n] * rate);
        if (s.repluck) {
            size_t held = size_t(s.holdSeconds * rate);
            pluck(out, first, held, rate, s.hz, [&](double) { return s.startCents; });
            // The second pluck begins with a new attack and fresh phases, right where the first
            // has faded out.
            pluck(out, first + held, size_t(s.ringSeconds * rate), rate, s.hz, [&](double) { return s.endCents; });
        } else {
            pluck(out, first, size_t(stringSeconds(s) * rate), rate, s.hz, [&](double t) {
                // Negative during the hold and above 1 after the bend; smoothstep clamps both, so
                // the pitch rests at startCents and then at endCents. With no retune time it stays
                // at startCents throughout.
                double x = s.retuneSeconds > 0 ? (t - s.holdSeconds) / s.retuneSeconds : 0;
                return s.startCents + (s.endCents - s.startCents) * smoothstep(x);
            });
        }
    }
    return out;
}

}  // namespace lumo::host
