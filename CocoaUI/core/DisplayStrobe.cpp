/*
 * Integrates a gliding speed into a running phase that can be read at arbitrary times. advanceTo
 * moves the phase under the glide in force; measure and stop call it first and only then replace
 * the glide, so that time already passed counts at the old speeds. The first finite time only
 * starts the clock.
 */
#include "core/DisplayStrobe.h"

#include <algorithm>
#include <cmath>

namespace lumo::core {

double strobeTargetSpeedHz(double deviationHz, double deviationCents) {
    if (!std::isfinite(deviationHz) || !std::isfinite(deviationCents)) return 0.0;
    if (std::fabs(deviationCents) < kStrobeStillCents) return 0.0;
    return std::clamp(deviationHz, -kStrobeMaxSpeedHz, kStrobeMaxSpeedHz);
}

double DisplayStrobe::speedHzAt(double t) const {
    const double share = std::clamp((t - mGlideStart) / kStrobeGlideSeconds, 0.0, 1.0);
    return mFromSpeed + (mToSpeed - mFromSpeed) * share;
}

double DisplayStrobe::cyclesSinceGlideStart(double t) const {
    const double tau = std::max(0.0, t - mGlideStart);
    const double change = mToSpeed - mFromSpeed;
    // The integral of a linear ramp. At the glide's end both branches give the mean of the two
    // speeds times kStrobeGlideSeconds, so the phase has no step there.
    if (tau <= kStrobeGlideSeconds) return mFromSpeed * tau + change * (tau * tau) / (2.0 * kStrobeGlideSeconds);
    return mFromSpeed * kStrobeGlideSeconds + change * (kStrobeGlideSeconds / 2.0) +
           mToSpeed * (tau - kStrobeGlideSeconds);
}

double DisplayStrobe::advanceTo(double t) {
    if (!std::isfinite(t)) return mCycles;
    if (!mStarted) {
        mStarted = true;
        mTime = t;
        mGlideStart = t;
        return mCycles;
    }
    if (t < mTime) {
        // A clock that went back: the glide shifts with it, nothing moves.
        mGlideStart += t - mTime;
        mTime = t;
        return mCycles;
    }
    mCycles += cyclesSinceGlideStart(t) - cyclesSinceGlideStart(mTime);
    mTime = t;
    return mCycles;
}

void DisplayStrobe::measure(double t, double deviationHz, double deviationCents) {
    advanceTo(t);
    if (!std::isfinite(t)) return;
    // Read before mToSpeed is overwritten: a glide from 0 to 4 Hz cut off halfway goes on from 2
    // Hz.
    mFromSpeed = speedHzAt(mTime);
    mToSpeed = strobeTargetSpeedHz(deviationHz, deviationCents);
    mGlideStart = mTime;
}

void DisplayStrobe::stop(double t) {
    advanceTo(t);
    mFromSpeed = 0.0;
    mToSpeed = 0.0;
    mGlideStart = mTime;
}

double DisplayStrobe::phase() const { return mCycles - std::floor(mCycles); }

}  // namespace lumo::core
