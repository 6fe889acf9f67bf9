#include "core/StringPartials.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumo::core {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// In-place radix-2 transform, e^(-2 pi i k n / size); `twiddles` holds
// e^(-2 pi i k / size) for k < size / 2.
void transform(std::vector<std::complex<double>>& x, const std::vector<std::complex<double>>& twiddles) {
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t stride = n / len;
        for (std::size_t i = 0; i < n; i += len)
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * twiddles[k * stride];
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
    }
}

// Four-term Blackman-Harris: sidelobes 92 dB down, so a loud neighbour
// partial does not pull a quiet one.
double blackmanHarris(std::size_t i, std::size_t count) {
    const double x = kTwoPi * (static_cast<double>(i) + 0.5) / static_cast<double>(count);
    return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
}

double centsFactor(double cents) { return std::exp2(cents / 1200.0); }

}  // namespace

const MeasuredPartial* StringMeasurement::partial(int number) const {
    for (const MeasuredPartial& p : partials)
        if (p.number == number) return &p;
    return nullptr;
}

StringAnalyzer::StringAnalyzer(double sampleRateHz) : mRate(sampleRateHz) {}

void StringAnalyzer::reserve(std::size_t count) {
    std::size_t size = 1;
    while (size < 2 * count) size <<= 1;
    mWindow.reserve(count);
    mWeighted.reserve(count);
    mSpectrum.reserve(size);
    mTwiddles.reserve(size / 2);
    mPower.reserve(size / 2 + 1);
    mScratch.reserve(size / 2 + 1);
}

void StringAnalyzer::prepare(const float* samples, std::size_t count) {
    mCount = count;
    double mean = 0.0;
    for (std::size_t i = 0; i < count; ++i) mean += std::isfinite(samples[i]) ? samples[i] : 0.0f;
    mean /= static_cast<double>(std::max<std::size_t>(count, 1));
    if (mWindow.size() != count) {
        mWindow.resize(count);
        for (std::size_t i = 0; i < count; ++i) mWindow[i] = blackmanHarris(i, count);
    }
    mWeighted.resize(count);
    mWindowSum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = std::isfinite(samples[i]) ? samples[i] : 0.0f;
        mWeighted[i] = mWindow[i] * (v - mean);
        mWindowSum += mWindow[i];
    }
    // Padded to twice the length at least: bins half as far apart as the
    // window's resolution, so every peak shows as a maximum.
    mSize = 1;
    while (mSize < 2 * count) mSize <<= 1;
    if (mTwiddles.size() != mSize / 2) {
        mTwiddles.resize(mSize / 2);
        for (std::size_t k = 0; k < mSize / 2; ++k)
            mTwiddles[k] = std::polar(1.0, -kTwoPi * static_cast<double>(k) / static_cast<double>(mSize));
    }
    mSpectrum.assign(mSize, {0.0, 0.0});
    for (std::size_t i = 0; i < count; ++i) mSpectrum[i] = mWeighted[i];
    transform(mSpectrum, mTwiddles);
    mPower.resize(mSize / 2 + 1);
    for (std::size_t k = 0; k <= mSize / 2; ++k) mPower[k] = std::norm(mSpectrum[k]);
}

StringAnalyzer::Spectrum StringAnalyzer::spectrumAt(double hz) const {
    // X(w) = sum of x[t] e^(-i w t) and its first two derivatives in w; the
    // phase advanced by rotation and renewed now and then so that rounding
    // cannot build up.
    const double w = kTwoPi * hz / mRate;
    const std::complex<double> step = std::polar(1.0, -w);
    std::complex<double> x0 = 0.0, x1 = 0.0, x2 = 0.0, rotor = 1.0;
    const double middle = 0.5 * static_cast<double>(mCount);  // t from the middle: smaller sums
    for (std::size_t i = 0; i < mCount; ++i) {
        if ((i & 1023) == 0) rotor = std::polar(1.0, -w * static_cast<double>(i));
        const std::complex<double> v = mWeighted[i] * rotor;
        const double t = static_cast<double>(i) - middle;
        x0 += v;
        x1 += t * v;
        x2 += t * t * v;
        rotor *= step;
    }
    // d/dw of e^(-i w t) is -i t e^(-i w t); the constant phase of the
    // middle leaves |X| and its derivatives as they are.
    Spectrum s;
    s.power = std::norm(x0);
    const std::complex<double> d1 = std::complex<double>(0.0, -1.0) * x1, d2 = -x2;
    s.slope = 2.0 * std::real(std::conj(x0) * d1);
    s.curvature = 2.0 * (std::norm(d1) + std::real(std::conj(x0) * d2));
    return s;
}

double StringAnalyzer::powerAt(double hz) const { return spectrumAt(hz).power; }

double StringAnalyzer::refinePeak(std::size_t bin) const {
    // A parabola through the log powers of three bins lands within a few
    // hundredths of a bin; Newton steps on the continuous spectrum's power
    // then close in on its maximum.
    const double l0 = std::log(mPower[bin - 1]), l1 = std::log(mPower[bin]), l2 = std::log(mPower[bin + 1]);
    const double bend = l0 - 2.0 * l1 + l2;
    double f = static_cast<double>(bin) * binHz();
    if (bend < 0.0) f += std::clamp(0.5 * (l0 - l2) / bend, -0.5, 0.5) * binHz();
    const double hzPerRadian = mRate / kTwoPi;
    for (int step = 0; step < 3; ++step) {
        const Spectrum s = spectrumAt(f);
        if (!(s.curvature < 0.0)) break;
        const double move = std::clamp(-s.slope / s.curvature * hzPerRadian, -binHz(), binHz());
        f += move;
        if (std::abs(move) < 1e-9 * f) break;
    }
    return f;
}

std::size_t StringAnalyzer::peakBin(double loHz, double hiHz) const {
    const std::size_t top = mPower.size() - 1;
    const std::size_t lo = static_cast<std::size_t>(std::max(1.0, std::ceil(loHz / binHz())));
    const std::size_t hi = std::min(top - 1, static_cast<std::size_t>(std::floor(hiHz / binHz())));
    if (lo + 2 > hi) return 0;
    std::size_t best = lo;
    for (std::size_t k = lo; k <= hi; ++k)
        if (mPower[k] > mPower[best]) best = k;
    // A maximum on an end of the range may be the flank of something outside it.
    if (best == lo || best == hi) return 0;
    return best;
}

double StringAnalyzer::noiseFloor(double centreHz, double halfWidthHz) const {
    const std::size_t top = mPower.size() - 1;
    const std::size_t lo = static_cast<std::size_t>(std::max(1.0, (centreHz - halfWidthHz) / binHz()));
    const std::size_t hi = std::min(top, static_cast<std::size_t>((centreHz + halfWidthHz) / binHz()));
    if (lo >= hi) return 0.0;
    mScratch.assign(mPower.begin() + static_cast<std::ptrdiff_t>(lo), mPower.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
    auto middle = mScratch.begin() + static_cast<std::ptrdiff_t>(mScratch.size() / 2);
    std::nth_element(mScratch.begin(), middle, mScratch.end());
    return *middle;
}

bool StringAnalyzer::measurePartial(int number, double expectedHz, double reachHz, double spacingHz,
                                    MeasuredPartial& out) const {
    const std::size_t bin = peakBin(expectedHz - reachHz, expectedHz + reachHz);
    if (bin == 0) return false;
    // A partial stands well clear (20 dB) of what lies between the partials.
    if (mPower[bin] < 100.0 * noiseFloor(expectedHz, 0.5 * spacingHz)) return false;
    const double hz = refinePeak(bin);
    if (std::abs(hz - static_cast<double>(bin) * binHz()) > binHz()) return false;
    out.number = number;
    out.hz = hz;
    out.amplitude = 2.0 * std::sqrt(powerAt(hz)) / mWindowSum;
    return true;
}

double StringAnalyzer::coarseFundamental(const StringSearch& search) const {
    // Each clear maximum within reach is a candidate fundamental, scored by
    // the partials it would have: a weak fundamental under strong partials
    // still wins over a stray peak.
    const double lo = search.expectedHz / centsFactor(search.searchCents);
    const double hi = search.expectedHz * centsFactor(search.searchCents);
    const std::size_t top = mPower.size() - 2;
    const std::size_t a = static_cast<std::size_t>(std::max(1.0, lo / binHz()));
    const std::size_t b = std::min(top, static_cast<std::size_t>(hi / binHz()));
    double loudest = 0.0;
    for (std::size_t k = a; k <= b; ++k) loudest = std::max(loudest, mPower[k]);
    if (!(loudest > 0.0)) return 0.0;
    double bestScore = 0.0, best = 0.0;
    for (std::size_t k = std::max<std::size_t>(a, 1); k <= b; ++k) {
        if (!(mPower[k] > mPower[k - 1] && mPower[k] >= mPower[k + 1]) || mPower[k] < 1e-4 * loudest) continue;
        const double f = static_cast<double>(k) * binHz();
        double score = std::sqrt(mPower[k]);
        for (int n = 2; n <= 6; ++n) {
            const double p = stiffPartialHz(f, search.inharmonicityGuess, n);
            if (p >= 0.45 * mRate) break;
            const double reach = std::min(0.25 * f, std::max(3.0 * binHz(), p * (centsFactor(25.0) - 1.0)));
            const std::size_t lo2 = static_cast<std::size_t>(std::max(1.0, (p - reach) / binHz()));
            const std::size_t hi2 = std::min(top, static_cast<std::size_t>((p + reach) / binHz()));
            double strongest = 0.0;
            for (std::size_t j = lo2; j <= hi2; ++j) strongest = std::max(strongest, mPower[j]);
            score += std::sqrt(strongest);
        }
        if (score > bestScore) {
            bestScore = score;
            best = f;
        }
    }
    return best;
}

bool StringAnalyzer::lowerStringSounds(double fundamentalHz) const {
    // Clear peaks at f / k and (k + 1) f / k: a string an octave (k = 2) or
    // a twelfth (k = 3) lower sounds, and these are its partials k, 2k, ...
    for (int k = 2; k <= 3; ++k) {
        const double below = fundamentalHz / k, reach = 0.03 * below;
        bool clear = true;
        for (double at : {below, fundamentalHz + below}) {
            const std::size_t bin = peakBin(at - reach, at + reach);
            if (bin == 0 || mPower[bin] < 100.0 * noiseFloor(at, 0.5 * below)) clear = false;
        }
        if (clear) return true;
    }
    return false;
}

StringMeasurement StringAnalyzer::measure(const float* samples, std::size_t count, const StringSearch& search) {
    StringMeasurement result;
    measure(samples, count, search, result);
    return result;
}

void StringAnalyzer::measure(const float* samples, std::size_t count, const StringSearch& search,
                             StringMeasurement& result) {
    result.found = false;
    result.fit = StringFit{};
    result.partials.clear();
    if (count < 16 || !(search.expectedHz > 0.0)) return;
    prepare(samples, count);
    const double coarse = coarseFundamental(search);
    if (!(coarse > 0.0) || lowerStringSounds(coarse)) return;

    // Partial after partial, each looked for where the fit so far puts it;
    // until B is measured, anywhere from a harmonic string's place to that of
    // a string twice as stiff as the guess.
    double f0 = coarse, b = 0.0;
    const double stiffest = std::max(2.0 * search.inharmonicityGuess, 1e-3);
    const int highest = std::clamp(search.highestPartial, 1, kHighestMeasuredPartial);
    for (int n = 1; n <= highest; ++n) {
        double lo = stiffPartialHz(f0, b, n), hi = lo;
        if (n > 1 && !result.fit.inharmonicityMeasured) hi = stiffPartialHz(f0, stiffest, n);
        const double cents = n == 1 ? 15.0 : (result.fit.inharmonicityMeasured ? 6.0 : 10.0);
        lo /= centsFactor(cents);
        hi *= centsFactor(cents);
        if (hi - lo < 4.0 * binHz()) {
            const double middle = 0.5 * (lo + hi);
            lo = middle - 2.0 * binHz(), hi = middle + 2.0 * binHz();
        }
        const double expected = 0.5 * (lo + hi);
        if (expected >= 0.45 * mRate) break;
        const double reach = std::min(0.3 * f0, 0.5 * (hi - lo));
        MeasuredPartial p;
        if (!measurePartial(n, expected, reach, f0, p)) continue;
        result.partials.push_back(p);
        const StringFit fit = fitStiffString(result.partials);
        if (fit.valid) {
            result.fit = fit;
            f0 = fit.fundamentalHz;
            if (fit.inharmonicityMeasured) b = fit.inharmonicity;
        }
    }
    // A partial far off the curve the others agree on (a neighbouring
    // string's, a noise peak) is left out.
    for (int pass = 0; pass < 3 && result.partials.size() > 2; ++pass) {
        auto worst = result.partials.end();
        double worstCents = 1.0;
        for (auto it = result.partials.begin(); it != result.partials.end(); ++it) {
            const double c = std::abs(1200.0 * std::log2(it->hz / stiffPartialHz(f0, b, it->number)));
            if (c > worstCents) {
                worstCents = c;
                worst = it;
            }
        }
        if (worst == result.partials.end()) break;
        result.partials.erase(worst);
        result.fit = fitStiffString(result.partials);
        f0 = result.fit.fundamentalHz;
        b = result.fit.inharmonicity;
    }
    result.found = result.fit.valid;
}

}  // namespace lumo::core
