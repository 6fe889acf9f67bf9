#pragma once
// Stable readings: runs of capture blocks in which the panel accepted a pitch
// and showed the same note with nearly the same cents. Short runs (a pluck's
// attack, a glide) and gaps of silence are left out.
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
    int allowedGapBlocks = 2;    // blocks without an accepted pitch inside a run
};

class Timeline {
public:
    explicit Timeline(double blockSeconds, TimelineRules rules = {}) : mBlockSeconds(blockSeconds), mRules(rules) {}
    void add(const PanelReading& reading);
    // Closes the open run; call once after the last block.
    void finish();
    const std::vector<TimelineEntry>& entries() const { return mEntries; }

private:
    struct Run {
        std::vector<PanelReading> blocks;
        int startCents = 0;
        int gap = 0;
    };
    void close();
    double mBlockSeconds;
    TimelineRules mRules;
    Run mRun;
    std::vector<TimelineEntry> mEntries;
};

// "+19" → 19, "±0" → 0, "-7" → -7; 0 for anything else.
int centsValue(const std::string& text);

}  // namespace lumo::host
