#include "core/Autocorrelation.h"
#include "core/TwoLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace lumo::core {

namespace {

template <class T>
inline void butterfly(T& ar, T& ai, T& br, T& bi, T wr, T wi) {
    const T tr = br * wr - bi * wi;
    const T ti = br * wi + bi * wr;
    br = ar - tr;
    bi = ai - ti;
    ar = ar + tr;
    ai = ai + ti;
}

}  // namespace

Autocorrelation::Autocorrelation(uint32_t maximumLength, uint32_t maximumLag) {
    // Zero padding past length + lag keeps the circular products of the wanted
    // lags free of wrapped terms.
    mSize = 4;
    while (mSize < maximumLength + maximumLag + 1) mSize *= 2;
    mHalf = mSize / 2;
    mRe.assign(mHalf, 0.0);
    mIm.assign(mHalf, 0.0);
    mBackRe.assign(mHalf, 0.0);
    mBackIm.assign(mHalf, 0.0);
    mPower.assign(mHalf + 1, 0.0);
    mPowerK.assign(mHalf + 1, 0.0);
    mPowerKK.assign(mHalf + 1, 0.0);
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
    mStageSinInverse.resize(mStageSin.size());
    for (size_t k = 0; k < mStageSin.size(); ++k) mStageSinInverse[k] = -1.0 * mStageSin[k];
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

namespace {

// The half-size transform of the values `load(p, re, im)` gives for each
// bit-reversed position p, into re and im; only the first `needed` outputs are
// complete.
template <class Load>
void transform(uint32_t half, const double* stageCos, const double* stageSin, double* re, double* im, uint32_t needed,
               Load load) {
    const uint32_t mHalf = half;
    uint32_t span = 1;
    if (mHalf < 4) {
        for (uint32_t p = 0; p < mHalf; ++p) load(p, re[p], im[p]);
    } else {
        // The first two stages together, four values at a time in registers,
        // as they are loaded.
        const double w0r = stageCos[0], w0i = stageSin[0];
        const double w1r = stageCos[1], w1i = stageSin[1], w2r = stageCos[2], w2i = stageSin[2];
        for (uint32_t p = 0; p < mHalf; p += 4) {
            double r0, r1, r2, r3, i0, i1, i2, i3;
            load(p, r0, i0);
            load(p + 1, r1, i1);
            load(p + 2, r2, i2);
            load(p + 3, r3, i3);
            butterfly(r0, i0, r1, i1, w0r, w0i);
            butterfly(r2, i2, r3, i3, w0r, w0i);
            butterfly(r0, i0, r2, i2, w1r, w1i);
            butterfly(r1, i1, r3, i3, w2r, w2i);
            re[p] = r0, re[p + 1] = r1, re[p + 2] = r2, re[p + 3] = r3;
            im[p] = i0, im[p + 1] = i1, im[p + 2] = i2, im[p + 3] = i3;
        }
        stageCos += 3;
        stageSin += 3;
        span = 4;
    }
    // Then two stages at a time, each value loaded and stored once for both:
    // the butterflies (k, k + span) and (k + 2 span, k + 3 span) of the first,
    // (k, k + 2 span) and (k + span, k + 3 span) of the second.
    // Of the last stages only the butterflies that lead to a wanted output.
    for (; 2 * span < mHalf; span *= 4) {
        const double* cos2 = stageCos + span;
        const double* sin2 = stageSin + span;
        const uint32_t reach = std::min(span, needed);
        for (uint32_t start = 0; start < mHalf; start += 4 * span) {
            double* r0 = re + start;
            double* i0 = im + start;
            double *r1 = r0 + span, *i1 = i0 + span, *r2 = r1 + span, *i2 = i1 + span, *r3 = r2 + span, *i3 = i2 + span;
            uint32_t k = 0;
            for (; k + 2 <= reach; k += 2) {
                V2 ar = load2(r0 + k), ai = load2(i0 + k), br = load2(r1 + k), bi = load2(i1 + k);
                V2 cr = load2(r2 + k), ci = load2(i2 + k), dr = load2(r3 + k), di = load2(i3 + k);
                const V2 wr = load2(stageCos + k), wi = load2(stageSin + k);
                butterfly(ar, ai, br, bi, wr, wi);
                butterfly(cr, ci, dr, di, wr, wi);
                butterfly(ar, ai, cr, ci, load2(cos2 + k), load2(sin2 + k));
                butterfly(br, bi, dr, di, load2(cos2 + span + k), load2(sin2 + span + k));
                store2(r0 + k, ar), store2(i0 + k, ai), store2(r1 + k, br), store2(i1 + k, bi);
                store2(r2 + k, cr), store2(i2 + k, ci), store2(r3 + k, dr), store2(i3 + k, di);
            }
            for (; k < reach; ++k) {
                butterfly(r0[k], i0[k], r1[k], i1[k], stageCos[k], stageSin[k]);
                butterfly(r2[k], i2[k], r3[k], i3[k], stageCos[k], stageSin[k]);
                butterfly(r0[k], i0[k], r2[k], i2[k], cos2[k], sin2[k]);
                butterfly(r1[k], i1[k], r3[k], i3[k], cos2[span + k], sin2[span + k]);
            }
        }
        stageCos += 3 * span;
        stageSin += 3 * span;
    }
    // A last single stage when their count is odd.
    for (; span < mHalf; span *= 2) {
        const uint32_t reach = std::min(span, needed);
        for (uint32_t start = 0; start < mHalf; start += 2 * span) {
            double* ar = re + start;
            double* ai = im + start;
            double* br = ar + span;
            double* bi = ai + span;
            uint32_t k = 0;
            for (; k + 2 <= reach; k += 2) {
                V2 xr = load2(ar + k), xi = load2(ai + k), yr = load2(br + k), yi = load2(bi + k);
                butterfly(xr, xi, yr, yi, load2(stageCos + k), load2(stageSin + k));
                store2(ar + k, xr);
                store2(ai + k, xi);
                store2(br + k, yr);
                store2(bi + k, yi);
            }
            for (; k < reach; ++k) butterfly(ar[k], ai[k], br[k], bi[k], stageCos[k], stageSin[k]);
        }
        stageCos += span;
        stageSin += span;
    }
}

}  // namespace

void Autocorrelation::compute(const double* x, uint32_t length, double* r, uint32_t lagCount) {
    length = std::min(length, mSize);
    // Even samples in the real part, odd ones in the imaginary part, read in
    // bit-reversed order.
    double* re = mRe.data();
    double* im = mIm.data();
    const uint32_t* reverse = mBitReverse.data();
    transform(mHalf, mStageCos.data(), mStageSin.data(), re, im, mHalf, [&](uint32_t p, double& outR, double& outI) {
        const uint32_t e = 2 * reverse[p];
        outR = e < length ? x[e] : 0.0;
        outI = e + 1 < length ? x[e + 1] : 0.0;
    });
    // Split into the spectrum X[k] of the real sequence and take |X[k]|^2 (real
    // and even).
    double* power = mPower.data();
    const double z0r = re[0], z0i = im[0];
    // k = 0 and k = mHalf: X[0] = Zr + Zi, X[M] = Zr - Zi.
    const double p0 = (z0r + z0i) * (z0r + z0i);
    const double pM = (z0r - z0i) * (z0r - z0i);
    power[0] = p0;
    power[mHalf] = pM;
    // E = (Z[k] + conj Z[j]) / 2, O = (Z[k] - conj Z[j]) / 2i, j = mHalf - k;
    // for a pair of k and for the pair of their j.
    auto split = [](auto zkr, auto zki, auto zjr, auto zji, auto wr, auto wi) {
        const auto er = 0.5 * (zkr + zjr), ei = 0.5 * (zki - zji);
        const auto orr = 0.5 * (zki + zji), oi = -0.5 * (zkr - zjr);
        const auto xr = er + (orr * wr - oi * wi);
        const auto xi = ei + (orr * wi + oi * wr);
        return xr * xr + xi * xi;
    };
    uint32_t k = 1;
    for (; k + 1 < mHalf / 2; k += 2) {
        const uint32_t j = mHalf - k - 1;  // the lower of the pair's j
        const V2 ar = load2(re + k), ai = load2(im + k), br = swapped(load2(re + j)), bi = swapped(load2(im + j));
        store2(power + k, split(ar, ai, br, bi, load2(mCos.data() + k), load2(mSin.data() + k)));
        store2(power + j, swapped(split(br, bi, ar, ai, swapped(load2(mCos.data() + j)), swapped(load2(mSin.data() + j)))));
    }
    for (; k <= mHalf / 2; ++k) {
        const uint32_t j = mHalf - k;
        power[k] = split(re[k], im[k], re[j], im[j], mCos[k], mSin[k]);
        power[j] = split(re[j], im[j], re[k], im[k], mCos[j], mSin[j]);
    }
    // Back, packed for the half-size inverse transform: E' = (P[k] + P[M-k]) / 2,
    // O' = (P[k] - P[M-k]) e^(2 pi i k / N) / 2, Z' = E' + i O'; at k = 0
    // E' = (P0 + PM) / 2, O' = (P0 - PM) / 2.
    double* backRe = mBackRe.data();
    double* backIm = mBackIm.data();
    transform(mHalf, mStageCos.data(), mStageSinInverse.data(), backRe, backIm, std::min(mHalf, (lagCount + 1) / 2),
              [&](uint32_t p, double& outR, double& outI) {
                  const uint32_t kk = reverse[p];
                  if (kk == 0) {
                      outR = 0.5 * (p0 + pM);
                      outI = 0.5 * (p0 - pM);
                      return;
                  }
                  const double pa = power[kk], pb = power[mHalf - kk];
                  const double e = 0.5 * (pa + pb);
                  const double d = 0.5 * (pa - pb);
                  const double orr = d * mCos[kk], oi = -d * mSin[kk];  // d * conj(w)
                  outR = e - oi;
                  outI = orr;
              });
    const double scale = 1.0 / double(mHalf);
    for (uint32_t t = 0; t < lagCount; ++t) {
        const uint32_t h = t / 2;
        r[t] = (t & 1 ? backIm[h] : backRe[h]) * scale;
    }
    for (uint32_t k = 1; k < mHalf; ++k) {
        mPowerK[k] = mPower[k] * double(k);
        mPowerKK[k] = mPowerK[k] * double(k);
    }
}

Autocorrelation::Value Autocorrelation::at(double lag) const {
    // r(t) = (P0 + 2 sum P[k] cos(2 pi k t / N) + P[M] cos(pi t)) / N, the
    // cosines by rotation.
    // Four rotations a quarter apart, so that no sum waits on the one before.
    const double step = 2.0 * std::numbers::pi * lag / double(mSize);
    const double c4 = std::cos(4.0 * step), s4 = std::sin(4.0 * step);
    double c[4], s[4];
    for (int q = 0; q < 4; ++q) {
        c[q] = std::cos((q + 1) * step);
        s[q] = std::sin((q + 1) * step);
    }
    const double* power = mPower.data();
    const double* powerK = mPowerK.data();
    const double* powerKK = mPowerKK.data();
    // Lanes 0 and 1 in one pair, 2 and 3 in the other.
    V2 cA = {c[0], c[1]}, cB = {c[2], c[3]}, sA = {s[0], s[1]}, sB = {s[2], s[3]};
    const V2 c4v = {c4, c4}, s4v = {s4, s4};
    V2 rA = {0, 0}, rB = rA, d1A = rA, d1B = rA, d2A = rA, d2B = rA;
    const uint32_t last = mHalf - 1;
    uint32_t k = 1;
    for (; k + 3 <= last; k += 4) {
        const V2 pA = load2(power + k), pB = load2(power + k + 2);
        rA += pA * cA;
        rB += pB * cB;
        d1A += load2(powerK + k) * sA;
        d1B += load2(powerK + k + 2) * sB;
        d2A += load2(powerKK + k) * cA;
        d2B += load2(powerKK + k + 2) * cB;
        const V2 cnA = cA * c4v - sA * s4v, cnB = cB * c4v - sB * s4v;
        sA = sA * c4v + cA * s4v;
        sB = sB * c4v + cB * s4v;
        cA = cnA;
        cB = cnB;
    }
    double r = (rA[0] + rA[1]) + (rB[0] + rB[1]);
    double d1 = (d1A[0] + d1A[1]) + (d1B[0] + d1B[1]);
    double d2 = (d2A[0] + d2A[1]) + (d2B[0] + d2B[1]);
    for (; k <= last; ++k) {
        const double a = step * double(k);
        r += power[k] * std::cos(a);
        d1 += powerK[k] * std::sin(a);
        d2 += powerKK[k] * std::cos(a);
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
