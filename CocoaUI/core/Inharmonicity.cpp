/*
 * Fits a straight line whose intercept is f0 squared and whose slope over intercept is B.
 * fitStiffString gathers weighted sums in one pass and solves them, then goes over the partials
 * again through the same filter to take the residual against stiffPartialHz. Without a positive
 * intercept the result stays at its defaults, invalid.
 */
#include "core/Inharmonicity.h"

#include <cmath>

namespace lumo::core {

double stiffPartialHz(double fundamentalHz, double inharmonicity, int partial) {
    const double n = partial;
    return n * fundamentalHz * std::sqrt(1.0 + inharmonicity * n * n);
}

StringFit fitStiffString(std::span<const MeasuredPartial> partials) {
    // Weighted line y = a + b x through x = n^2, y = (f_n / n)^2. An error of
    // e Hz in f_n moves y by 2 f_n e / n^2; its weight is the inverse square.
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    int first = 0;
    bool several = false;
    for (const MeasuredPartial& p : partials) {
        if (!(p.amplitude > 0.0) || !(p.hz > 0.0) || p.number < 1) continue;
        const double n = p.number;
        const double x = n * n;
        const double y = (p.hz / n) * (p.hz / n);
        // The error is taken as 1 / amplitude: 880 Hz at n = 2 gives a spread of 440 for amplitude
        // 1 and 220 for amplitude 2, hence four times the weight.
        const double spread = 2.0 * p.hz / (x * p.amplitude);
        const double w = 1.0 / (spread * spread);
        sw += w;
        sx += w * x;
        sy += w * y;
        sxx += w * x * x;
        sxy += w * x * y;
        // Repeated readings of one partial share a single x and leave the slope open, so B needs
        // two different numbers.
        if (first == 0) first = p.number;
        else if (p.number != first) several = true;
    }
    StringFit fit;
    if (sw <= 0.0) return fit;
    double a = sy / sw, b = 0.0;
    if (several) {
        const double det = sw * sxx - sx * sx;
        if (det > 0.0) {
            b = (sw * sxy - sx * sy) / det;
            a = (sy - b * sx) / sw;
        }
    }
    if (!(a > 0.0)) return fit;
    fit.valid = true;
    fit.fundamentalHz = std::sqrt(a);
    fit.inharmonicity = b / a;
    fit.inharmonicityMeasured = several;
    double sum = 0;
    int count = 0;
    for (const MeasuredPartial& p : partials) {
        if (!(p.amplitude > 0.0) || !(p.hz > 0.0) || p.number < 1) continue;
        const double c = 1200.0 * std::log2(p.hz / stiffPartialHz(fit.fundamentalHz, fit.inharmonicity, p.number));
        sum += c * c;
        ++count;
    }
    fit.rmsCents = std::sqrt(sum / count);
    return fit;
}

}  // namespace lumo::core
