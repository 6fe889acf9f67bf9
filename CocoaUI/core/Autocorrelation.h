// Linear autocorrelation of a real sequence through a real FFT of twice its
// length, for the precise detector's coarse search.
#pragma once

// [any thread] Each instance is used by one thread at a time.

#include <cstdint>
#include <vector>

namespace lumo::core {

class Autocorrelation {
public:
    // Sequences up to `maximumLength` samples, lags up to `maximumLag`. Allocates.
    Autocorrelation(uint32_t maximumLength, uint32_t maximumLag);

    // r[t] = sum over j of x[j] x[j + t], for t = 0 .. lagCount - 1 (lagCount
    // <= maximumLag + 1). No allocation; O(n log n).
    void compute(const double* x, uint32_t length, double* r, uint32_t lagCount);

    // The autocorrelation of the last computed sequence at a fractional lag,
    // band-limited (from its spectrum), with its first and second derivative.
    // No allocation; O(transform size).
    struct Value {
        double r = 0, slope = 0, curvature = 0;
    };
    Value at(double lag) const;

private:
    uint32_t mSize = 0;  // real transform size, a power of two
    uint32_t mHalf = 0;  // complex transform size
    std::vector<double> mRe, mIm;          // forward transform
    std::vector<double> mBackRe, mBackIm;  // inverse transform
    std::vector<double> mPower;  // |X[k]|^2, k = 0 .. mHalf
    // mPower[k] k and mPower[k] k k, the weights of the derivatives.
    std::vector<double> mPowerK, mPowerKK;
    std::vector<double> mCos, mSin;  // e^(-2 pi i k / mSize), k < mSize / 2
    // Twiddles of the half-size transform, stage after stage; the sines
    // negated for the inverse.
    std::vector<double> mStageCos, mStageSin, mStageSinInverse;
    std::vector<uint32_t> mBitReverse;
};

}  // namespace lumo::core
