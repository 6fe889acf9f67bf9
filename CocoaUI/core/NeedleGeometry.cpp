/*
 * Turns a pitch deviation into what the tuning meter draws: a whole number of cents or tenths,
 * three dot images, and a needle with its position. Cents go with meterLights and tenths with
 * meterLightsOfTenths, and both end in the same rule. The needle is placed separately, from cents
 * that keep their fraction.
 */
#include "core/NeedleGeometry.h"

#include <cmath>

#include "core/NumericCast.h"

namespace lumo::core {

int32_t centsFromDeviation(float deviationSemitones) {
    // The product is taken in double because a float product can round up to the next cent: 0.29f
    // times 100 would become 29 instead of 28.
    return truncToInt32(static_cast<double>(deviationSemitones) * 100.0);
}

int32_t tenthsFromDeviation(float deviationSemitones) {
    return truncToInt32(std::round(static_cast<double>(deviationSemitones) * 1000.0));
}

const char* dotImageName(DotImage image) {
    switch (image) {
        case DotImage::Red24: return "red24x24";
        case DotImage::Green28: return "green28x28";
        case DotImage::Blue28: return "blue28x28";
        case DotImage::Gray28: return "gray28x28";
        case DotImage::Gray24: break;
    }
    return "gray24x24";
}

namespace {

// `value` and `band` must share a unit. The band includes its ends.
MeterLights lightsFor(int32_t value, float band) {
    MeterLights lights;
    const auto v = static_cast<float>(value);
    lights.inTune = v >= -band && v <= band ? DotImage::Green28 : DotImage::Blue28;
    lights.flat = value < 0 ? DotImage::Red24 : DotImage::Gray24;
    lights.sharp = value > 0 ? DotImage::Red24 : DotImage::Gray24;
    return lights;
}

}  // namespace

MeterLights meterLights(int32_t cents, float inTuneBandCents) { return lightsFor(cents, inTuneBandCents); }

MeterLights meterLightsOfTenths(int32_t tenths, float inTuneBandCents) {
    // The default band of 3 cents becomes 30, so 30 tenths light green and 31 blue.
    return lightsFor(tenths, inTuneBandCents * 10.0f);
}

const char* needleImageName(NeedleImage image) {
    switch (image) {
        case NeedleImage::Tuning: return "tuningneedle";
        case NeedleImage::OutOfTune: return "outtuneneedle";
        case NeedleImage::InTune: break;
    }
    return "intuneneedle";
}

NeedlePlacement placeNeedle(float cent, int32_t threshold, double needleWidth) {
    if (std::isnan(cent)) cent = 0.0f;
    // 64-bit: the magnitude of INT32_MIN does not fit in 32 bits.
    const int64_t whole = truncToInt32(static_cast<double>(cent));
    const int64_t magnitude = whole < 0 ? -whole : whole;
    NeedlePlacement needle;
    // The choice uses truncated cents while the position keeps the fraction: with threshold 3, 2.9
    // counts as 2 and is in tune, standing at 2.9. Likewise 48.9 is still on the scale and 49 is
    // pinned.
    if (magnitude < threshold) {
        needle.image = NeedleImage::InTune;
        needle.cents = cent;
    } else if (magnitude <= kNeedleScaleEndCents) {
        needle.image = NeedleImage::Tuning;
        needle.cents = cent;
    } else {
        needle.image = NeedleImage::OutOfTune;
        needle.cents = cent < 0.0f ? -kNeedlePinnedCents : kNeedlePinnedCents;
    }
    float onScale = needle.cents * kNeedlePointsPerCent;
    onScale = onScale + kNeedleZeroX;
    // 10 cents lie at 10 * 4 + 202 = 242; a needle 20 wide then starts at 232.
    const double centred = static_cast<double>(onScale) - 0.5 * needleWidth;
    needle.x = toFloat(centred);
    needle.y = kNeedleBaselineY;
    return needle;
}

}  // namespace lumo::core
