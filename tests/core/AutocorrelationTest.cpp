#include "core/Autocorrelation.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace lumo::core {
namespace {

double direct(const std::vector<double>& x, uint32_t lag) {
    double r = 0;
    for (size_t j = 0; j + lag < x.size(); ++j) r += x[j] * x[j + lag];
    return r;
}

// Lengths across the transform-size boundaries, lags up to the maximum.
TEST(Autocorrelation, MatchesTheDirectSumAtEveryLag) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (uint32_t length : {1u, 2u, 3u, 31u, 32u, 33u, 1000u, 1603u}) {
        const uint32_t maxLag = std::max(1u, length / 3);
        std::vector<double> x(length);
        for (double& v : x) v = u(random);
        Autocorrelation a(length, maxLag);
        std::vector<double> r(maxLag + 1);
        a.compute(x.data(), length, r.data(), maxLag + 1);
        for (uint32_t t = 0; t <= maxLag; ++t)
            EXPECT_NEAR(r[t], direct(x, t), 1e-9 * length) << "length " << length << " lag " << t;
        // Between the lags the band-limited value passes through the samples.
        for (uint32_t t = 0; t <= maxLag; ++t) EXPECT_NEAR(a.at(double(t)).r, r[t], 1e-9 * length);
    }
}

// A sine's autocorrelation peaks at its period, between the samples.
TEST(Autocorrelation, FractionalLagFindsTheSinePeriod) {
    const double period = 37.3;
    std::vector<double> x(2000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(2.0 * M_PI * double(i) / period);
    Autocorrelation a(2000, 100);
    std::vector<double> r(101);
    a.compute(x.data(), 2000, r.data(), 101);
    double lag = 37.0;
    for (int i = 0; i < 4; ++i) {
        const auto v = a.at(lag);
        lag -= v.slope / v.curvature;
    }
    // The window's taper moves the plain autocorrelation's peak a little.
    EXPECT_NEAR(lag, period, 0.05);
}

}  // namespace
}  // namespace lumo::core
