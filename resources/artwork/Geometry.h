#pragma once
// Sizes the pictures share with the interface file, and the places where the
// views draw them, taken from the views' own geometry: the strobe view copies
// bar slices to (x + 2, 4), the meter view stands a needle at
// 202 + 4 x cents - width / 2 and pins it at +-49 cents.
#include "core/NeedleGeometry.h"
#include "core/StrobeGeometry.h"

namespace artwork::geometry {
inline constexpr int kStrobeWidth = 688;   // the strobe view's frame in LumoStrobeTunerUI.ui
inline constexpr int kStrobeHeight = 88;
inline constexpr int kStrobeLeftMargin = static_cast<int>(lumo::core::kStrobeSliceOffsetX);
inline constexpr int kStrobeBottomMargin = static_cast<int>(lumo::core::kStrobeSliceOffsetY);
inline constexpr int kStrobeBarHeight = kStrobeHeight - 2 * kStrobeBottomMargin;

inline constexpr int kMeterWidth = 404;    // the meter view's frame
inline constexpr int kMeterHeight = 100;
inline constexpr int kMeterZero = static_cast<int>(lumo::core::kNeedleZeroX);
inline constexpr int kPointsPerCent = static_cast<int>(lumo::core::kNeedlePointsPerCent);
inline constexpr int kInTuneBandCents = lumo::core::kInTuneBandCents;
inline constexpr int kPinnedCents = static_cast<int>(lumo::core::kNeedlePinnedCents);
inline constexpr int kNeedleWidth = 10;    // even: 202 + 4c - 5 is a whole point
inline constexpr int kNeedleHeight = 64;
inline constexpr int kTickTop = 74;        // y (up) where the major ticks end

// The pictures are drawn on whole points.
static_assert(kStrobeLeftMargin == lumo::core::kStrobeSliceOffsetX &&
              kStrobeBottomMargin == lumo::core::kStrobeSliceOffsetY && kMeterZero == lumo::core::kNeedleZeroX &&
              kPointsPerCent == lumo::core::kNeedlePointsPerCent && kPinnedCents == lumo::core::kNeedlePinnedCents);
}  // namespace artwork::geometry
