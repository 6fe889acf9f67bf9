#pragma once
// Sizes the pictures share with the interface file. The strobe view draws bar
// slices at (x + 2, 4), and the meter view draws needles at
// 202 + 4 x cents − width / 2 with their foot at y = 3.
namespace artwork::geometry {
inline constexpr int kStrobeWidth = 688;   // the strobe view's frame in LumoStrobeTunerUI.ui
inline constexpr int kStrobeHeight = 88;
inline constexpr int kStrobeLeftMargin = 2;
inline constexpr int kStrobeBottomMargin = 4;
inline constexpr int kStrobeBarHeight = kStrobeHeight - 2 * kStrobeBottomMargin;

inline constexpr int kMeterWidth = 404;    // the meter view's frame
inline constexpr int kMeterHeight = 100;
inline constexpr int kMeterZero = 202;     // x of 0 cents
inline constexpr int kPointsPerCent = 4;
inline constexpr int kNeedleBaseline = 3;
inline constexpr int kNeedleWidth = 10;    // even: 202 + 4c − 5 is a whole point
inline constexpr int kNeedleHeight = 64;
inline constexpr int kTickTop = 74;        // y (up) where the major ticks end
}  // namespace artwork::geometry
