// The strobe at display rate: the pattern's phase, in periods of the note's
// ideal frequency, advances continuously at the measured deviation in hertz,
// between capture blocks as well, so its speed follows the deviation and never
// aliases with the block rate. Each block only sets a new target speed; the
// speed glides to it over one block's duration, so the phase never jumps.
#pragma once

// [pure] No platform, no clock of its own: times are passed in, in seconds.

#include <cmath>
#include <cstdint>

#include "core/StrobeGeometry.h"

namespace lumo::core {

// The window's frame timer asks for a frame this often.
inline constexpr double kStrobeFrameSeconds = 1.0 / 60.0;
// A new target speed is reached over one capture block (4/55 s): the next
// block's correction arrives as the glide ends.
inline constexpr double kStrobeGlideSeconds = 4.0 / 55.0;
// The fastest the pattern moves: 0.48 periods per frame at 60 frames per
// second. Half a period per frame would make the direction ambiguous.
inline constexpr double kStrobeMaxSpeedHz = 0.48 / kStrobeFrameSeconds;
// Within this deviation the pattern stands still: a tenth of the readout's
// resolution, far below what an ear or a strobe disc can tell.
inline constexpr double kStrobeStillCents = 0.01;
// Periods of the ideal frequency across the view, as the block strobe shows.
inline constexpr double kStrobePeriodsShown = 2.0;

// [pure] The speed a measurement asks for: the deviation in Hz (measured minus
// ideal; positive = sharp = rightwards), 0 within kStrobeStillCents or for a
// value that is not finite, at most kStrobeMaxSpeedHz either way.
double strobeTargetSpeedHz(double deviationHz, double deviationCents);

class DisplayStrobe {
public:
    // A block's reading at time t: the target speed changes, the phase
    // carries on from where it stands at t.
    void measure(double t, double deviationHz, double deviationCents);
    // No note: the pattern stops where it stands (speed 0 at once).
    void stop(double t);
    // Moves the phase on to time t (a time before the last one only resets
    // the clock). Returns the phase in periods, unwrapped.
    double advanceTo(double t);

    double cycles() const { return mCycles; }  // periods moved since creation
    double phase() const;                      // cycles() within [0, 1)
    double speedHzAt(double t) const;
    double targetSpeedHz() const { return mToSpeed; }
    double time() const { return mTime; }

private:
    // Periods moved from the glide's start to time t.
    double cyclesSinceGlideStart(double t) const;

    double mCycles = 0.0;
    double mTime = 0.0;  // the time mCycles stands at
    bool mStarted = false;
    double mGlideStart = 0.0;
    double mFromSpeed = 0.0;
    double mToSpeed = 0.0;
};

// [pure] The lit runs of the synthetic pattern at `phase` (periods): column
// x = W - n shows the point kStrobePeriodsShown × n / W periods into the
// pattern, as the block strobe lays out its window (later on the left), and
// is lit in the first half of each period, where a sine is not negative. A
// sharp tone's phase grows and its bars move right.
template <class Draw>
void forEachDisplayStrobeSlice(double phase, int32_t columns, Draw&& draw) {
    if (columns < 1) return;
    double run = 0.0, runStart = 0.0, x = 0.0;
    bool prevLit = false;
    for (int32_t n = columns; n >= 1; --n) {
        const double u = kStrobePeriodsShown * double(n) / double(columns) + phase;
        const double within = u - std::floor(u);
        const bool lit = within < 0.5;
        if (lit) {
            if (prevLit) {
                run += 1.0;
            } else {
                runStart = x;
                run = 1.0;
            }
        } else if (prevLit) {
            draw(StrobeSlice{runStart, run});
            run = 0.0;
        }
        prevLit = lit;
        x += 1.0;
    }
    if (run != 0.0) draw(StrobeSlice{runStart, run});
}

}  // namespace lumo::core
