// The precise detector: the pitch of the capture stream to a tenth of a cent,
// beside the panel's peak-scan detector. A tapered normalised square
// difference function (NSDF) over the last capture blocks, searched coarsely on
// a decimated copy, checked against octave and fifth errors, and refined on a
// multiple of the period. Method and sources: docs/precise-pitch.md.
#pragma once

// [any thread] One instance per stream, used by one thread at a time; the
// panel's runs on its main thread.

#include "core/Autocorrelation.h"

#include <cstdint>
#include <vector>

namespace lumo::core {

// The frequencies searched: a little beyond A0 - 50 cents and C8 + 50 cents,
// so that the ends of the shown range are measured, not clipped.
inline constexpr double kPreciseLowestHz = 26.0;
inline constexpr double kPreciseHighestHz = 4400.0;

// How much of the stream one estimate looks at, in seconds.
inline constexpr double kPreciseHistorySeconds = 16.0 / 55.0;

class PrecisePitchDetector {
public:
    // [any thread] Allocates everything it will use. Rates from 8 kHz to 192 kHz (others work
    // with a coarser search). A shorter history reads a new note sooner, less
    // finely, and reaches down to fewer notes (lowestHz).
    explicit PrecisePitchDetector(double sampleRateHz, double historySeconds = kPreciseHistorySeconds);

    // [any thread] Forgets the history. No allocation.
    void reset();

    // [any thread] Appends a block of the stream and returns the pitch of its latest part in
    // Hz, or 0.0 when there is none. Non-finite samples are taken as silence,
    // samples beyond +-16 as +-16.
    // No allocation, no system call; work bounded by the history length plus
    // the block length.
    float process(const float* samples, uint32_t count);
    // [any thread] Appends a block without estimating: the history stays
    // whole for a later process(). No allocation.
    void listen(const float* samples, uint32_t count) {
        if (samples && count > 0) append(samples, count);
    }

    // [any thread] [pure]
    double sampleRate() const { return mRate; }
    double historySeconds() const { return mHistory; }
    // The lowest pitch whose period the search reaches.
    double lowestHz() const { return mDecimatedRate / double(mCoarseMaxLag); }

private:
    struct Peak {
        double lag = 0.0;    // in samples of the buffer searched
        double value = -1.0; // NSDF at the peak, -1 when none
    };
    // One tapered NSDF over the latest `window` samples of a history buffer.
    struct Buffer {
        // The history, oldest first, at store[start .. start + length), with
        // room behind it: appending moves nothing until the room runs out.
        std::vector<double> store;
        uint32_t length = 0, start = 0;
        std::vector<double> taper; // Hann weights over the window
        std::vector<double> weighted;  // taper * latest window, per estimate
        uint32_t window = 0;
        uint32_t maxLag = 0;
        double weightedEnergy = 0.0;   // sum taper * x^2 over the latest window
        double halvesRatio = 1.0;      // energy of the window's newer half over its older one
        // One past the newest sample.
        const double* end() const { return store.data() + start + length; }
        // Where the next `count` samples go (count <= store.size() - length);
        // advance(count) then drops as many of the oldest.
        double* room(uint32_t count);
        void advance(uint32_t count) { start += count; }
        // Returns the plain energy (sum x^2, oldest first) of the window.
        double prepare();
        double nsdf(uint32_t lag) const;
        // Taper-weighted energy of the part `lag` samples back, over the window's.
        double energyRatio(uint32_t lag) const;
        Peak peakNear(double lag, uint32_t reach) const;
    };

    struct Candidate {
        double lag = 0.0, value = 0.0;
        bool settled = false;  // lag and value read between the samples
    };

    void append(const float* samples, uint32_t count);
    bool coarseCandidates();
    void settle(Candidate& c) const;
    double coarsePeriod();
    double refine(const Buffer& b, double lag) const;

    double mRate;
    double mHistory;
    uint32_t mDecimation;      // full-rate samples per decimated sample
    double mDecimatedRate;

    // Input high-pass (DC and rumble), a biquad.
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
        double run(double x) {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    Biquad mHighPass;
    // Decimation low-pass: a linear-phase FIR, evaluated only where a
    // decimated sample is taken, on the full-rate history.
    std::vector<double> mDecimationTaps;
    uint32_t mChunk = 0;  // input samples appended at a time
    uint64_t mTotal = 0;          // full-rate samples appended since reset
    uint64_t mNextDecimated = 0;  // full-rate position of the next decimated sample
    // How many of the newest samples of each stream are known to be zero:
    // digital silence costs no filtering and no search.
    uint64_t mFullZeros = 0, mDecimatedZeros = 0;

    Buffer mFull;       // high-passed stream
    Buffer mDecimated;  // high-passed, low-passed, decimated stream

    // Coarse search: plain NSDF of the decimated stream's latest part.
    Autocorrelation mCoarse;
    uint32_t mCoarseLength = 0;
    uint32_t mCoarseMinLag = 0, mCoarseMaxLag = 0;
    std::vector<double> mCoarseR, mCoarseM, mCoarseN;
    std::vector<Candidate> mKeyMaxima;
    uint32_t mKeyMaximaCount = 0;
    bool mDecimatedPrepared = false;  // by the coarse search, whose window it is

};

}  // namespace lumo::core
