#include "core/PrecisePitch.h"
#include "core/TwoLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lumo::core {

namespace {

// The decimated stream's rate, about: high enough for C8 + 50 cents, low
// enough that the coarse search costs little at any input rate.
constexpr double kCoarseRateHz = 11025.0;
// Plain NSDF maxima below this share of the best one are not candidates
// (McLeod and Wyvill's k).
constexpr double kKeyMaximumShare = 0.9;
// A multiple or submultiple of the candidate period wins when its NSDF is
// within this of the candidate's (submultiple) or above it by more (multiple).
constexpr double kPeriodTolerance = 0.02;
// Below this NSDF at the chosen period the block holds no clear pitch.
constexpr double kMinimumClarity = 0.5;
// Sampled key maxima above this share of the best sampled one, and all of
// few-samples periods, are settled between the samples, the shortest first, at
// most so many.
constexpr double kSampledShare = 0.8;
constexpr uint32_t kSettledCandidates = 4;
// Coarse periods shorter than this, in decimated samples, are too coarsely
// sampled to be judged there: they are chosen again on the full-rate stream.
constexpr double kCoarseResolvedLag = 16.0;
// The newer of the two parts the NSDF compares, and the newer half of its
// window, may hold this much more energy than the older (more is an onset or a
// re-plucked string), or this much less (less is a note cut off; a decay with a
// time constant above about 35 ms stays inside).
constexpr double kOnsetGrowth = 2.5;
constexpr double kCutOffFall = 8.0;
// Samples beyond this (24 dB over full scale) are no audio; clipped, a wild
// one (a file header read as samples) leaves the filters within a block or two.
constexpr double kLargestSample = 16.0;
// RMS below this (-120 dBFS) is silence; quiet notes above it are still notes.
constexpr double kSilenceRms = 1e-6;

// Kaiser-windowed sinc: pass to 0.4 of the decimated rate, stop from 0.6 of
// it (what folds back there lands above 0.4), about 50 dB down.
std::vector<double> decimationTaps(uint32_t decimation) {
    if (decimation <= 1) return {1.0};
    const double transition = 2.0 * std::numbers::pi * 0.2 / decimation;  // radians per sample
    const double attenuationDb = 50.0, beta = 0.1102 * (attenuationDb - 8.7);
    uint32_t length = uint32_t(std::ceil((attenuationDb - 8.0) / (2.285 * transition))) + 1;
    length |= 1;  // odd: the centre tap sits on the decimated sample
    auto besselI0 = [](double x) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 50; ++k) {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    std::vector<double> taps(length);
    const double half = (length - 1) / 2.0, cutoff = 0.5 / decimation;  // cycles per sample
    double sum = 0.0;
    for (uint32_t i = 0; i < length; ++i) {
        const double t = double(i) - half;
        const double sinc = t == 0.0 ? 2.0 * cutoff : std::sin(2.0 * std::numbers::pi * cutoff * t) / (std::numbers::pi * t);
        const double r = t / half;
        taps[i] = sinc * besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(beta);
        sum += taps[i];
    }
    for (double& t : taps) t /= sum;
    return taps;
}

// The filter's taps are symmetric (odd count): each multiplies two samples.
// Four partial sums, s0 s1 in one pair of lanes and s2 s3 in the other.
double symmetricDot(const double* taps, const double* x, uint32_t n) {
    const uint32_t half = n / 2;
    V2 s01 = {taps[half] * x[half], 0.0}, s23 = {0.0, 0.0};
    uint32_t i = 0;
    for (; i + 3 < half; i += 4) {
        s01 += load2(taps + i) * (load2(x + i) + swapped(load2(x + n - 2 - i)));
        s23 += load2(taps + i + 2) * (load2(x + i + 2) + swapped(load2(x + n - 4 - i)));
    }
    double s0 = s01[0];
    for (; i < half; ++i) s0 += taps[i] * (x[i] + x[n - 1 - i]);
    return (s0 + s01[1]) + (s23[0] + s23[1]);
}

void highPass(double rate, double cutoffHz, double q, auto& f) {
    const double w = 2.0 * std::numbers::pi * cutoffHz / rate;
    const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
    const double a0 = 1.0 + alpha;
    f.b0 = (1.0 + c) / 2.0 / a0;
    f.b1 = -(1.0 + c) / a0;
    f.b2 = f.b0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
}

void makeBuffer(auto& b, uint32_t length) {
    // Room for three histories more: the oldest are dropped by a move once
    // every few blocks.
    b.store.assign(4 * size_t(length), 0.0);
    b.length = length;
    b.start = 0;
    b.window = length / 2;
    b.maxLag = length - b.window;
    b.taper.resize(b.window);
    b.weighted.assign(b.window, 0.0);
    for (uint32_t j = 0; j < b.window; ++j)
        b.taper[j] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (double(j) + 0.5) / double(b.window));
}

uint32_t decimatedLengthFor(double rate, uint32_t decimation, double history) {
    return std::max<uint32_t>(64, uint32_t(rate * history / decimation));
}

uint32_t coarseLagsFor(double rate, uint32_t decimation) { return uint32_t(rate / decimation / kPreciseLowestHz) + 2; }

// The coarse window: the latest half of the decimated history, shortened by
// up to 15 % where that keeps its transform at half the size (48 kHz).
uint32_t coarseLengthFor(double rate, uint32_t decimation, double history) {
    const uint32_t half = decimatedLengthFor(rate, decimation, history) / 2, lags = coarseLagsFor(rate, decimation);
    uint32_t size = 4;
    while (size * 2 <= half + lags + 1) size *= 2;
    if (size < half + lags + 1 && size > lags + 1 && double(size - lags - 1) >= 0.85 * half) return size - lags - 1;
    return half;
}

}  // namespace

PrecisePitchDetector::PrecisePitchDetector(double sampleRateHz, double historySeconds)
    : mRate(sampleRateHz > 0 && std::isfinite(sampleRateHz) ? sampleRateHz : 44100.0),
      mHistory(historySeconds > 0 && std::isfinite(historySeconds) ? historySeconds : kPreciseHistorySeconds),
      mDecimation(std::max<uint32_t>(1, uint32_t(std::lround(mRate / kCoarseRateHz)))),
      mDecimatedRate(mRate / mDecimation),
      mCoarse(coarseLengthFor(mRate, mDecimation, mHistory), coarseLagsFor(mRate, mDecimation)) {
    highPass(mRate, 15.0, std::numbers::sqrt2 / 2.0, mHighPass);
    mDecimationTaps = decimationTaps(mDecimation);
    const uint32_t decimatedLength = decimatedLengthFor(mRate, mDecimation, mHistory);
    makeBuffer(mDecimated, decimatedLength);
    // The full-rate history also holds the decimation filter's window.
    makeBuffer(mFull, std::max<uint32_t>(uint32_t(mDecimationTaps.size()) + 1024,
                                         uint32_t(mRate * mHistory / 4.0)));

    // A chunk fits the full-rate room, and its decimated samples the decimated room.
    mChunk = std::min<uint32_t>(3 * mFull.length, (3 * mDecimated.length - 1) * mDecimation);
    mCoarseLength = coarseLengthFor(mRate, mDecimation, mHistory);
    mCoarseMinLag = std::max<uint32_t>(
        2, uint32_t(mDecimatedRate / std::min(kPreciseHighestHz, 0.45 * mDecimatedRate)));
    mCoarseMaxLag = std::min<uint32_t>(coarseLagsFor(mRate, mDecimation), mCoarseLength / 2);
    mCoarseR.assign(mCoarseMaxLag + 2, 0.0);
    mCoarseM.assign(mCoarseMaxLag + 2, 0.0);
    mCoarseN.assign(mCoarseMaxLag + 2, 0.0);
    mKeyMaxima.resize(mCoarseMaxLag / 2 + 2);
    mFullZeros = mFull.length;
    mDecimatedZeros = mDecimated.length;
}

void PrecisePitchDetector::reset() {
    mHighPass.z1 = mHighPass.z2 = 0;
    mTotal = 0;
    mNextDecimated = 0;
    for (Buffer* b : {&mFull, &mDecimated}) {
        std::fill(b->store.begin(), b->store.end(), 0.0);
        b->start = 0;
    }
    mFullZeros = mFull.length;
    mDecimatedZeros = mDecimated.length;
}

namespace {

// Non-finite samples as silence, the rest limited to +-kLargestSample; two at a
// time, without branches. True when all are zero.
bool clean(const float* in, double* out, uint32_t n) {
    using Mask = long long __attribute__((vector_size(16)));
    const V2 lo = {-kLargestSample, -kLargestSample}, hi = {kLargestSample, kLargestSample}, zero = {0.0, 0.0};
    auto pick = [](Mask m, V2 a, V2 b) { return (V2)(((Mask)a & m) | ((Mask)b & ~m)); };
    Mask nonzero = {0, 0};
    uint32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        V2 v = {double(in[i]), double(in[i + 1])};
        const Mask finite = (v - v) == zero;
        v = pick(v < lo, lo, v);
        v = pick(hi < v, hi, v);
        v = (V2)((Mask)v & finite);
        nonzero |= v != zero;
        store2(out + i, v);
    }
    bool silent = nonzero[0] == 0 && nonzero[1] == 0;
    for (; i < n; ++i) {
        const float s = in[i];
        out[i] = std::isfinite(s) ? std::clamp(double(s), -kLargestSample, kLargestSample) : 0.0;
        silent = silent && out[i] == 0.0;
    }
    return silent;
}

}  // namespace

double* PrecisePitchDetector::Buffer::room(uint32_t count) {
    if (size_t(start) + length + count > store.size()) {
        std::memmove(store.data(), store.data() + start, length * sizeof(double));
        start = 0;
    }
    return store.data() + start + length;
}

void PrecisePitchDetector::append(const float* samples, uint32_t count) {
    const uint32_t taps = uint32_t(mDecimationTaps.size()), half = taps / 2;
    const double* tapData = mDecimationTaps.data();
    uint32_t done = 0;
    while (done < count) {
        const uint32_t n = std::min(mChunk, count - done);
        double* full = mFull.room(n);
        double* decimated = mDecimated.room(n / mDecimation + 1);
        const bool zerosIn = clean(samples + done, full, n);
        const int64_t chunkStart = int64_t(mTotal);
        // From a zero state, zeros in give zeros out (a zero's sign never
        // changes a later figure): the filter need not run.
        const bool silent = zerosIn && mHighPass.z1 == 0.0 && mHighPass.z2 == 0.0;
        mFullZeros = silent ? mFullZeros + n : 0;
        // Windows from here on hold only zeros (before the stream, the
        // history's zeros).
        const int64_t zerosFrom = chunkStart + n - int64_t(std::min<uint64_t>(mFullZeros, uint64_t(INT64_MAX / 2)));
        // The filter in locals: stored through the object, its state would be
        // reloaded for every sample.
        Biquad highPass = mHighPass;
        uint32_t i = 0, d = 0;
        // The high-pass is one long chain of dependent steps; the decimation
        // filter's products run alongside it, each a few samples after its
        // window is in, so that it reads samples already stored.
        constexpr int64_t kBehind = 8;
        for (;;) {
            // Index in the chunk of the newest sample the next window holds.
            const int64_t newest = int64_t(mNextDecimated) + half - chunkStart;
            if (newest + kBehind < int64_t(i) || (i == n && newest < int64_t(i))) {
                const int64_t oldest = newest - 2 * int64_t(half);
                const double v = silent && chunkStart + oldest >= zerosFrom ? 0.0 : symmetricDot(tapData, full + oldest, taps);
                decimated[d++] = v;
                mDecimatedZeros = v == 0.0 ? mDecimatedZeros + 1 : 0;
                mNextDecimated += mDecimation;
                continue;
            }
            if (i == n) break;
            const uint32_t stop = uint32_t(std::min<int64_t>(n, newest + kBehind + 1));
            if (silent) i = stop;
            for (; i < stop; ++i) full[i] = highPass.run(full[i]);
        }
        mHighPass = highPass;
        mFull.advance(n);
        mDecimated.advance(d);
        mTotal += n;
        done += n;
    }
}

double PrecisePitchDetector::Buffer::prepare() {
    const double* a = end() - window;
    uint32_t j = 0;
    for (; j + 2 <= window; j += 2) store2(weighted.data() + j, load2(taper.data() + j) * load2(a + j));
    for (; j < window; ++j) weighted[j] = taper[j] * a[j];
    // Running sums side by side, each one chain of additions: the weighted
    // energy; the energy of the first half (the samples j with 2 j < window),
    // which the plain energy continues; the energy of the second half.
    const uint32_t middle = (window + 1) / 2;
    double weightedSum = 0.0, first = 0.0, second = 0.0;
    for (j = 0; j < middle; ++j) {
        weightedSum += weighted[j] * a[j];
        first += a[j] * a[j];
    }
    double energy = first;
    for (; j < window; ++j) {
        weightedSum += weighted[j] * a[j];
        energy += a[j] * a[j];
        second += a[j] * a[j];
    }
    weightedEnergy = weightedSum;
    halvesRatio = first > 0.0 ? second / first : (second > 0.0 ? 1e300 : 1.0);
    return energy;
}

double PrecisePitchDetector::Buffer::nsdf(uint32_t lag) const {
    const double* b = end() - window - lag;
    const double* w = weighted.data();
    const double* t = taper.data();
    // Four partial sums, so that the loop need not wait on one accumulator:
    // r0 r1 and e0 e1 in one pair of lanes, r2 r3 and e2 e3 in the other.
    V2 r01 = {0, 0}, r23 = r01, e01 = r01, e23 = r01;
    uint32_t j = 0;
    for (; j + 4 <= window; j += 4) {
        const V2 b01 = load2(b + j), b23 = load2(b + j + 2);
        r01 += load2(w + j) * b01;
        r23 += load2(w + j + 2) * b23;
        e01 += load2(t + j) * b01 * b01;
        e23 += load2(t + j + 2) * b23 * b23;
    }
    double r0 = r01[0], e0 = e01[0];
    for (; j < window; ++j) {
        r0 += w[j] * b[j];
        e0 += t[j] * b[j] * b[j];
    }
    const double m = weightedEnergy + ((e0 + e01[1]) + (e23[0] + e23[1]));
    return m > 0.0 ? 2.0 * ((r0 + r01[1]) + (r23[0] + r23[1])) / m : 0.0;
}

double PrecisePitchDetector::Buffer::energyRatio(uint32_t lag) const {
    const double* b = end() - window - lag;
    double e = 0.0;
    for (uint32_t j = 0; j < window; ++j) e += taper[j] * b[j] * b[j];
    return weightedEnergy > 0.0 ? e / weightedEnergy : 0.0;
}

PrecisePitchDetector::Peak PrecisePitchDetector::Buffer::peakNear(double lag, uint32_t reach) const {
    const long lo = 1, hi = long(maxLag) - 1;
    if (!(lag >= double(lo) && lag <= double(hi))) return {};
    const long start = std::clamp(std::lround(lag), lo + 1, hi - 1);
    const long left = std::max(lo + 1, start - long(reach)), right = std::min(hi - 1, start + long(reach));
    long l = start;
    double a = nsdf(uint32_t(l - 1)), b = nsdf(uint32_t(l)), c = nsdf(uint32_t(l + 1));
    while (c > b && l < right) {
        ++l;
        a = b;
        b = c;
        c = nsdf(uint32_t(l + 1));
    }
    while (a > b && l > left) {
        --l;
        c = b;
        b = a;
        a = nsdf(uint32_t(l - 1));
    }
    if (a > b || c > b) return {double(l), b};  // no maximum within reach
    // Near a peak the NSDF of a periodic sound is a sum of cosines; fitting one
    // cosine through the three values is exact for a sine and much closer than
    // a parabola for the few-samples periods of high notes.
    // The height, only compared, comes from the parabola, which never
    // overshoots the way a steep cosine fit can.
    const double den = a - 2.0 * b + c;
    double d = den < 0.0 ? 0.5 * (a - c) / den : 0.0;
    const double value = b - 0.25 * (a - c) * d;
    const double cw = (a + c) / (2.0 * b);
    if (b > 0.0 && cw > -1.0 && cw < 1.0) {
        const double w = std::acos(cw);
        d = std::atan((c - a) / (2.0 * b * std::sin(w))) / w;
    }
    d = std::clamp(d, -1.0, 1.0);
    return {double(l) + d, value};
}

bool PrecisePitchDetector::coarseCandidates() {
    const double* y = mDecimated.end() - mCoarseLength;
    const uint32_t lags = mCoarseMaxLag + 2;
    mKeyMaximaCount = 0;
    mDecimatedPrepared = false;
    // All zeros: no energy.
    if (mDecimatedZeros >= mCoarseLength) return false;
    double energy = 0.0;
    if (mCoarseLength == mDecimated.window) {
        // The same samples: its sums in one pass with the energy.
        energy = mDecimated.prepare();
        mDecimatedPrepared = true;
    } else {
        for (uint32_t j = 0; j < mCoarseLength; ++j) energy += y[j] * y[j];
    }
    if (!(energy > kSilenceRms * kSilenceRms * mCoarseLength)) return false;
    mCoarse.compute(y, mCoarseLength, mCoarseR.data(), lags);
    // m(t) = sum of squares of both overlapping parts, updated from m(t - 1).
    double m = 2.0 * energy;
    mCoarseM[0] = m;
    mCoarseN[0] = 1.0;
    for (uint32_t t = 1; t < lags; ++t) {
        m -= y[t - 1] * y[t - 1] + y[mCoarseLength - t] * y[mCoarseLength - t];
        mCoarseM[t] = m;
        mCoarseN[t] = m > 0.0 ? 2.0 * mCoarseR[t] / m : 0.0;
    }
    // Key maxima: the highest point of each positive lobe after the first
    // negative one.
    uint32_t t = 1;
    while (t < lags && mCoarseN[t] > 0.0) ++t;
    while (t + 1 < lags) {
        while (t + 1 < lags && mCoarseN[t] <= 0.0) ++t;
        uint32_t top = t;
        while (t + 1 < lags && mCoarseN[t] > 0.0) {
            if (mCoarseN[t] > mCoarseN[top]) top = t;
            ++t;
        }
        // A lobe cut off by the end of the range counts once it has turned down.
        if (top < mCoarseMinLag || top + 1 >= lags || mCoarseN[top] <= 0.0 || mCoarseN[top + 1] >= mCoarseN[top])
            continue;
        if (mKeyMaximaCount < mKeyMaxima.size()) mKeyMaxima[mKeyMaximaCount++] = {double(top), mCoarseN[top], false};
    }
    return mKeyMaximaCount > 0;
}

// The coarse NSDF's maximum near a key maximum, between the samples: the
// sampled heights of a few-samples period fall well below the true peak, and
// comparing them would prefer whichever multiple happens to land on a sample.
void PrecisePitchDetector::settle(Candidate& c) const {
    if (c.settled) return;
    c.settled = true;
    // Newton steps; the height after a small last step from its Taylor
    // expansion, after a large one read anew.
    double lag = c.lag, r = 0.0, step = 0.0;
    for (int i = 0; i < 2; ++i) {
        const Autocorrelation::Value v = mCoarse.at(lag);
        r = v.r;
        step = 0.0;
        if (!(v.curvature < 0.0)) break;
        const double target = std::clamp(lag - v.slope / v.curvature, c.lag - 1.0, c.lag + 1.0);
        step = std::clamp(target - lag, -0.75, 0.75);
        r = v.r + v.slope * step + 0.5 * v.curvature * step * step;
        lag += step;
    }
    if (std::abs(step) > 0.05) r = mCoarse.at(lag).r;
    const uint32_t i = uint32_t(lag);
    const double f = lag - double(i);
    const double m = mCoarseM[i] * (1.0 - f) + mCoarseM[i + 1] * f;
    if (m > 0.0) {
        c.lag = lag;
        c.value = 2.0 * r / m;
    }
}

double PrecisePitchDetector::coarsePeriod() {
    double sampledBest = 0.0;
    for (uint32_t i = 0; i < mKeyMaximaCount; ++i) sampledBest = std::max(sampledBest, mKeyMaxima[i].value);
    // Settle the shortest candidates that could be the best one once settled.
    double best = 0.0;
    uint32_t settled = 0;
    for (uint32_t i = 0; i < mKeyMaximaCount; ++i) {
        Candidate& c = mKeyMaxima[i];
        const bool coarselySampled = c.lag < kCoarseResolvedLag;
        if (settled < kSettledCandidates && (coarselySampled || c.value >= kSampledShare * sampledBest)) {
            settle(c);
            ++settled;
        }
        best = std::max(best, c.value);
    }
    if (best < kMinimumClarity) return 0.0;
    uint32_t chosen = 0;
    while (chosen < mKeyMaximaCount && !(mKeyMaxima[chosen].settled && mKeyMaxima[chosen].value >= kKeyMaximumShare * best))
        ++chosen;
    if (chosen == mKeyMaximaCount) return 0.0;
    // Multiples: an octave (2) or an octave and a fifth (3) too high.
    for (uint32_t m : {2u, 3u}) {
        const double want = mKeyMaxima[chosen].lag * m;
        for (uint32_t i = chosen + 1; i < mKeyMaximaCount; ++i) {
            if (std::abs(mKeyMaxima[i].lag - want) > 0.03 * want + 1.0) continue;
            settle(mKeyMaxima[i]);
            if (mKeyMaxima[i].value > mKeyMaxima[chosen].value + kPeriodTolerance) chosen = i;
            break;
        }
    }
    return mKeyMaxima[chosen].value >= kMinimumClarity ? mKeyMaxima[chosen].lag : 0.0;
}

double PrecisePitchDetector::refine(const Buffer& b, double lag) const {
    // The sampling error of one peak does not grow with the lag, so the period
    // read k periods away is k times finer, as long as the peak there is the
    // same one and still clear.
    const Peak first = b.peakNear(lag, 2);
    if (first.value < kMinimumClarity) return 0.0;
    // A note that starts (or stops) inside the span compared gives a peak
    // that belongs to neither part: no reading until the span holds one sound.
    // Both ratios read newer energy over older.
    const double older = b.energyRatio(uint32_t(std::lround(first.lag)));
    for (double growth : {older > 0.0 ? 1.0 / older : 1e300, b.halvesRatio})
        if (!(growth <= kOnsetGrowth && growth >= 1.0 / kCutOffFall)) return 0.0;
    double period = first.lag;
    for (uint32_t k = 8; period * k <= double(b.maxLag) - 2.0; k *= 8) {
        const Peak p = b.peakNear(period * k, 1);
        if (p.value < 0.5 * first.value || std::abs(p.lag - period * k) > 0.25 * period) break;
        period = p.lag / k;
    }
    // The longest usable multiple, whatever its factor.
    const uint32_t k = uint32_t((double(b.maxLag) - 2.0) / period);
    if (k > 1) {
        const Peak p = b.peakNear(period * k, 1);
        if (p.value >= 0.5 * first.value && std::abs(p.lag - period * k) <= 0.25 * period) period = p.lag / k;
    }
    return period;
}

float PrecisePitchDetector::process(const float* samples, uint32_t count) {
    if (samples && count > 0) append(samples, count);
    double hz = 0.0;
    const double coarse = coarseCandidates() ? coarsePeriod() : 0.0;
    const double highest = std::min(kPreciseHighestHz, 0.45 * mRate);
    // Undecimated, the longer history serves every period.
    if (coarse >= kCoarseResolvedLag || (coarse > 0.0 && mDecimation == 1)) {
        if (!mDecimatedPrepared) mDecimated.prepare();
        const double period = refine(mDecimated, coarse);
        if (period > 0.0) hz = mDecimatedRate / period;
    } else if (coarse > 0.0) {
        // A sound whose partials lie above the decimated stream's band shows
        // there only its lowest partial: its period is then a multiple.
        mFull.prepare();
        for (uint32_t m = 1; m <= 3 && hz == 0.0; ++m) {
            const double period = refine(mFull, coarse * mDecimation * m);
            if (period > 0.0) hz = mRate / period;
        }
    }
    if (!(hz >= kPreciseLowestHz && hz <= highest)) hz = 0.0;
    return float(hz);
}

}  // namespace lumo::core
