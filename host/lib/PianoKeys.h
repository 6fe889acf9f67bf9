#pragma once
// The live window's piano keys: L locks the note shown (and unlocks), [ and ]
// move the lock a semitone down and up, 0 to 9 choose the locked note's
// partial (0: none).
// [pure]
#include "PanelReading.h"

#include <optional>
#include <string>

namespace lumo::host {

struct PanelAction {
    std::string selector;  // "setLock:" or "setPartial:"
    std::string value;
};

// What a key asks of the panel showing `reading`; nothing for other keys, or
// where it asks nothing (no note shown to lock, no lock to move).
std::optional<PanelAction> pianoKeyAction(const std::string& key, const PanelReading& reading);

}  // namespace lumo::host
