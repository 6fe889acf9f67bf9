#pragma once
// Stable readings: runs of capture blocks in which the panel accepted a pitch
// and showed the same note with nearly the same cents. A few blocks that read
// otherwise (the detector wobbles on low strings) do not break a run; a new
// run starts only when several blocks in a row agree on something else. Short
// runs (a pluck's attack, a glide) and silences are left out.
// [any thread], one caller per instance; no shared state.
#include "PanelReading.h"

#include <string>
#include <vector>

namespace lumo::host {

struct TimelineEntry {
    double start = 0, end = 0;  // seconds of audio
    std::string note;           // note, accidental and octave as shown
    std::string cents;          // the cents text shown most often
    double medianHz = 0;        // median of the detected frequencies
    std::string ideal;          // the ideal-frequency text
    int blocks = 0;
};

struct TimelineRules {
    int minimumBlocks = 3;       // ~0.2 s: shorter runs are transients
    int centsTolerance = 3;      // a run ends when the cents move further from its start
    int allowedGapBlocks = 5;    // blocks without an accepted pitch, or off the run, inside a run
    double mergeSeconds = 0.75;  // runs of the same reading this close together are one
};

class Timeline {
public:
    explicit Timeline(double blockSeconds, TimelineRules rules = {}) : mBlockSeconds(blockSeconds), mRules(rules) {}
    void add(const PanelReading& reading);
    // Closes the open run; call once after the last block.
    void finish();
    const std::vector<TimelineEntry>& entries() const { return mEntries; }

private:
    // The same note, cents within the tolerance.
    bool sameReading(const std::string& noteA, const std::string& centsA, const std::string& noteB,
                     const std::string& centsB) const;
    bool agrees(const PanelReading& first, const PanelReading& r) const;
    void close();
    TimelineEntry summarize(const std::vector<PanelReading>& run) const;
    double mBlockSeconds;
    TimelineRules mRules;
    std::vector<PanelReading> mRun;      // the open run
    std::vector<PanelReading> mPending;  // consecutive blocks that agree among themselves, not with the run
    int mGap = 0;                        // blocks since the run's last one
    std::vector<PanelReading> mLastRun;  // the readings of the last entry, for merging
    std::vector<TimelineEntry> mEntries;
};

// "+19" → 19, "±0" → 0, "-7" → -7; 0 for anything else.
int centsValue(const std::string& text);

}  // namespace lumo::host
