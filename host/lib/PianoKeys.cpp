/*
 * Translates a key press into a panel action using nothing but the reading passed in. A lock text
 * that does not parse as a note counts as unlocked.
 */
#include "PianoKeys.h"

#include "core/NoteLock.h"

namespace lumo::host {

std::optional<PanelAction> pianoKeyAction(const std::string& key, const PanelReading& reading) {
    const std::optional<int32_t> locked = core::parseNoteName(reading.lock);
    if (key == "l" || key == "L") {
        // An empty value releases the lock.
        if (locked) return PanelAction{"setLock:", ""};
        // The note shown, as the player reads it (the panel writes its signs).
        if (const std::optional<int32_t> shown = core::parseNoteName(reading.shownNote()))
            return PanelAction{"setLock:", core::noteName(*shown)};
        return std::nullopt;
    }
    if (!locked) return std::nullopt;
    if (key == "[" || key == "]") {
        const int32_t next = *locked + (key == "]" ? 1 : -1);
        // At either end of the keyboard the key does nothing and the lock stays. Elsewhere "]"
        // moves 57 to 58.
        if (next < core::kLowestNoteNumber || next > core::kHighestNoteNumber) return std::nullopt;
        return PanelAction{"setLock:", core::noteName(next)};
    }
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return PanelAction{"setPartial:", key};
    return std::nullopt;
}

}  // namespace lumo::host
