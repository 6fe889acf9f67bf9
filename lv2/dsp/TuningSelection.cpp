/*
 * Lets a restored temperament stand in for the port's number until effective() sees the port leave
 * the saved number; from then on the port decides, even if it comes back to that number, until the
 * next restore.
 */
#include "TuningSelection.h"

namespace lumo::lv2 {

int32_t TuningSelection::effective(int32_t portTuning) {
    // A port moved by the host or the user ends the title's rule for good.
    if (mOverriding.load(std::memory_order_relaxed) && portTuning != mOverriddenPort)
        mOverriding.store(false, std::memory_order_relaxed);
    return resolve(portTuning);
}

const char* TuningSelection::title(int32_t tuning) const {
    if (tuning == 0) return mEqualTitle;
    if (tuning < 0 || static_cast<size_t>(tuning) > mTitles.size()) return nullptr;
    return mTitles[static_cast<size_t>(tuning - 1)];
}

void TuningSelection::restore(std::string_view wanted, int32_t savedPortTuning) {
    mOverriding.store(false, std::memory_order_relaxed);
    // Runs one past the row count because 0 is the equal title; of two like titles the lower
    // Tuning wins.
    for (int32_t t = 0; static_cast<size_t>(t) <= mTitles.size(); ++t) {
        if (wanted != title(t)) continue;
        restoreTo(t, savedPortTuning);
        return;
    }
}

void TuningSelection::restoreTo(int32_t tuning, int32_t savedPortTuning) {
    mOverriddenPort = savedPortTuning;
    mTuning = tuning;
    mOverriding.store(true, std::memory_order_relaxed);
}

}  // namespace lumo::lv2
