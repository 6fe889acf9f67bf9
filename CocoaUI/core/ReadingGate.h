// When the musician's display has a reading to show: the sensitivity, a peak
// level a block must pass to be read at all, and the idle state, no note shown
// until the first one and again after a silence.
#pragma once

// [pure] No platform, no clock of its own: times are passed in, in seconds.

#include <string_view>

namespace lumo::core {

// What an idle display shows in place of a reading: the note, the cents and
// each frequency.
inline constexpr std::string_view kIdleNoteText = "-";
inline constexpr std::string_view kIdleCentsText = "--.-";
inline constexpr std::string_view kIdleHzText = "---.-Hz";

// The musician's default: quiet strings a metre from a microphone read.
inline constexpr double kMusicianSensitivityDbfs = -60.0;
// The seed's own gate, 0.01 of full scale.
inline constexpr double kSeedSensitivityDbfs = -40.0;
// What a host may set: below -80 dBFS a converter's own noise reads.
inline constexpr double kSensitivityLowestDbfs = -80.0;
inline constexpr double kSensitivityHighestDbfs = -20.0;
// After this long without a reading the note goes away.
inline constexpr double kIdleAfterSilenceSeconds = 3.0;

// [pure] The peak a block must exceed, 10^(dBFS/20) (exactly 0.01 at -40);
// the dBFS are first held inside the settable range (NaN: the musician's default).
double sensitivityPeak(double dbfs);

// [pure] Whether a note is to be shown: none before the first reading, and none
// once kIdleAfterSilenceSeconds have passed since the last.
class IdleWatch {
public:
    void heard(double t) {
        mHeard = true;
        mLast = t;
    }
    void forget() { mHeard = false; }
    bool idle(double t) const { return !mHeard || t - mLast > kIdleAfterSilenceSeconds; }

private:
    bool mHeard = false;
    double mLast = 0.0;
};

}  // namespace lumo::core
