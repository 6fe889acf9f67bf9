#pragma once
// `piano curve`'s output: the stretch curve as a table and as a plot of cents
// against key number.
// [main thread]
#include "core/StretchCurve.h"

#include <array>
#include <string>

namespace lumo::host {

using StretchCurve = std::array<core::StretchPoint, core::kPianoKeys>;

// One line per key: key, note, B and where it comes from, the octave type
// that placed it, cents from equal temperament and the target under
// `referenceHz` (A4).
std::string stretchTable(const StretchCurve& curve, double referenceHz);

// "4:2", "6:3 > 4:2 50%" (a ramp's share of the second type), "A4" for the
// reference, "temperament" for the notes that share out A3-A4.
std::string octaveTypeText(const core::StretchPoint& point);

// The plot, as PNG, whole or not at all. Throws HostError naming the path.
void writeStretchPlot(const std::string& path, const StretchCurve& curve, const std::string& title);

}  // namespace lumo::host
