#include "core/Autocorrelation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace lumo::core {

Autocorrelation::Autocorrelation(uint32_t maximumLength, uint32_t maximumLag) {
    // Zero padding past length + lag keeps the circular products of the wanted
    // lags free of wrapped terms.
    mSize = 4;
    while (mSize < maximumLength + maximumLag + 1) mSize *= 2;
    mHalf = mSize / 2;
    mRe.assign(mHalf, 0.0);
    mIm.assign(mHalf, 0.0);
    mPower.assign(mHalf + 1, 0.0);
    mCos.resize(mHalf);
    mSin.resize(mHalf);
    for (uint32_t k = 0; k < mHalf; ++k) {
        const double a = -2.0 * std::numbers::pi * double(k) / double(mSize);
        mCos[k] = std::cos(a);
        mSin[k] = std::sin(a);
    }
    // Twiddles of the half-size transform, stage after stage, in the order the
    // butterflies use them: e^(-2 pi i k / (2 span)), k < span.
    mStageCos.clear();
    mStageSin.clear();
    for (uint32_t span = 1; span < mHalf; span *= 2)
        for (uint32_t k = 0; k < span; ++k) {
            mStageCos.push_back(mCos[k * (mHalf / span)]);
            mStageSin.push_back(mSin[k * (mHalf / span)]);
        }
    mBitReverse.resize(mHalf);
    uint32_t bits = 0;
    while ((1u << bits) < mHalf) ++bits;
    for (uint32_t i = 0; i < mHalf; ++i) {
        uint32_t r = 0;
        for (uint32_t b = 0; b < bits; ++b)
            if (i & (1u << b)) r |= 1u << (bits - 1 - b);
        mBitReverse[i] = r;
    }
}

void Autocorrelation::fft(bool inverse) {
    for (uint32_t i = 0; i < mHalf; ++i) {
        const uint32_t r = mBitReverse[i];
        if (r > i) {
            std::swap(mRe[i], mRe[r]);
            std::swap(mIm[i], mIm[r]);
        }
    }
    // Twiddles of the half-size transform are every other one of the table.
    const double sign = inverse ? -1.0 : 1.0;
    double* re = mRe.data();
    double* im = mIm.data();
    const double* stageCos = mStageCos.data();
    const double* stageSin = mStageSin.data();
    for (uint32_t span = 1; span < mHalf; span *= 2) {
        for (uint32_t start = 0; start < mHalf; start += 2 * span) {
            double* ar = re + start;
            double* ai = im + start;
            double* br = ar + span;
            double* bi = ai + span;
            for (uint32_t k = 0; k < span; ++k) {
                const double wr = stageCos[k], wi = sign * stageSin[k];
                const double tr = br[k] * wr - bi[k] * wi;
                const double ti = br[k] * wi + bi[k] * wr;
                br[k] = ar[k] - tr;
                bi[k] = ai[k] - ti;
                ar[k] += tr;
                ai[k] += ti;
            }
        }
        stageCos += span;
        stageSin += span;
    }
}

void Autocorrelation::compute(const double* x, uint32_t length, double* r, uint32_t lagCount) {
    length = std::min(length, mSize);
    // Even samples in the real part, odd ones in the imaginary part.
    for (uint32_t n = 0; n < mHalf; ++n) {
        const uint32_t e = 2 * n, o = 2 * n + 1;
        mRe[n] = e < length ? x[e] : 0.0;
        mIm[n] = o < length ? x[o] : 0.0;
    }
    fft(false);
    // Split into the spectrum X[k] of the real sequence, take |X[k]|^2 (real and
    // even), and pack it back for a half-size inverse transform.
    std::vector<double>& re = mRe;
    std::vector<double>& im = mIm;
    const double z0r = re[0], z0i = im[0];
    // k = 0 and k = mHalf: X[0] = Zr + Zi, X[M] = Zr - Zi.
    const double p0 = (z0r + z0i) * (z0r + z0i);
    const double pM = (z0r - z0i) * (z0r - z0i);
    mPower[0] = p0;
    mPower[mHalf] = pM;
    for (uint32_t k = 1; k <= mHalf / 2; ++k) {
        const uint32_t j = mHalf - k;
        const double ar = re[k], ai = im[k], br = re[j], bi = im[j];
        // E = (Z[k] + conj Z[j]) / 2, O = (Z[k] - conj Z[j]) / 2i.
        auto power = [&](double zkr, double zki, double zjr, double zji, uint32_t kk) {
            const double er = 0.5 * (zkr + zjr), ei = 0.5 * (zki - zji);
            const double orr = 0.5 * (zki + zji), oi = -0.5 * (zkr - zjr);
            const double wr = mCos[kk], wi = mSin[kk];
            const double xr = er + (orr * wr - oi * wi);
            const double xi = ei + (orr * wi + oi * wr);
            return xr * xr + xi * xi;
        };
        const double pk = power(ar, ai, br, bi, k);
        const double pj = power(br, bi, ar, ai, j);
        mPower[k] = pk;
        mPower[j] = pj;
        // Back: E' = (P[k] + P[M-k]) / 2, O' = (P[k] - P[M-k]) e^(2 pi i k / N) / 2,
        // Z' = E' + i O'.
        auto pack = [&](double pa, double pb, uint32_t kk, double& outR, double& outI) {
            const double e = 0.5 * (pa + pb);
            const double d = 0.5 * (pa - pb);
            const double orr = d * mCos[kk], oi = -d * mSin[kk];  // d * conj(w)
            outR = e - oi;
            outI = orr;
        };
        pack(pk, pj, k, re[k], im[k]);
        if (j != k) pack(pj, pk, j, re[j], im[j]);
    }
    {
        // k = 0: E' = (P0 + PM) / 2, O' = (P0 - PM) / 2.
        re[0] = 0.5 * (p0 + pM);
        im[0] = 0.5 * (p0 - pM);
    }
    fft(true);
    const double scale = 1.0 / double(mHalf);
    for (uint32_t t = 0; t < lagCount; ++t) {
        const uint32_t n = t / 2;
        r[t] = (t & 1 ? mIm[n] : mRe[n]) * scale;
    }
}

Autocorrelation::Value Autocorrelation::at(double lag) const {
    // r(t) = (P0 + 2 sum P[k] cos(2 pi k t / N) + P[M] cos(pi t)) / N, the
    // cosines by rotation.
    // Four rotations a quarter apart, so that no sum waits on the one before.
    const double step = 2.0 * std::numbers::pi * lag / double(mSize);
    const double c4 = std::cos(4.0 * step), s4 = std::sin(4.0 * step);
    double c[4], s[4], r4[4] = {0, 0, 0, 0}, d14[4] = {0, 0, 0, 0}, d24[4] = {0, 0, 0, 0};
    for (int q = 0; q < 4; ++q) {
        c[q] = std::cos((q + 1) * step);
        s[q] = std::sin((q + 1) * step);
    }
    const uint32_t last = mHalf - 1;
    uint32_t k = 1;
    for (; k + 3 <= last; k += 4) {
        for (int q = 0; q < 4; ++q) {
            const double pk = mPower[k + q], kk = double(k + q);
            r4[q] += pk * c[q];
            d14[q] += pk * kk * s[q];
            d24[q] += pk * kk * kk * c[q];
            const double cn = c[q] * c4 - s[q] * s4;
            s[q] = s[q] * c4 + c[q] * s4;
            c[q] = cn;
        }
    }
    double r = (r4[0] + r4[1]) + (r4[2] + r4[3]);
    double d1 = (d14[0] + d14[1]) + (d14[2] + d14[3]);
    double d2 = (d24[0] + d24[1]) + (d24[2] + d24[3]);
    for (; k <= last; ++k) {
        const double a = step * double(k), pk = mPower[k], kk = double(k);
        r += pk * std::cos(a);
        d1 += pk * kk * std::sin(a);
        d2 += pk * kk * kk * std::cos(a);
    }
    const double w = 2.0 * std::numbers::pi / double(mSize), n = double(mSize), m = double(mHalf);
    const double cm = std::cos(std::numbers::pi * lag), sm = std::sin(std::numbers::pi * lag);
    Value v;
    v.r = (mPower[0] + 2.0 * r + mPower[mHalf] * cm) / n;
    v.slope = -w * (2.0 * d1 + mPower[mHalf] * m * sm) / n;
    v.curvature = -w * w * (2.0 * d2 + mPower[mHalf] * m * m * cm) / n;
    return v;
}

}  // namespace lumo::core
