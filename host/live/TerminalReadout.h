#pragma once
// The readout of `live --no-window` on a terminal: one line, redrawn in place
// after every block the panel showed: the note, the cents as the panel shows
// them (a tenth in the musician's display), a text needle and the measured
// frequency. [pure]
#include "PanelReading.h"

#include <string>

namespace lumo::live {

// The needle's scale: -50 to +50 cents in steps of 5, zero in the middle.
inline constexpr int kTerminalNeedleSlots = 21;

// "A4     +19.6 c  [          |   #      ]  445.0Hz"; no needle while the panel
// shows no note. A locked note adds " lock A4", the partial read and the
// string's B ("  lock A2 p4 442.51Hz B 4.0e-04"); an instrument adds its
// string ("  string E2"). Short enough for 80 columns, since a line that
// wraps cannot be redrawn in place. No line end: the caller writes "\r"
// before and clears after.
std::string terminalLine(const host::PanelReading& reading);

}  // namespace lumo::live
