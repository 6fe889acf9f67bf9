#pragma once
// The timeline of a recording, the host's own summary (not the panel's): a
// reading is a run of capture blocks whose pitch names the same note. A block
// without a pitch, or too quiet for the panel to detect one, ends the run, so
// a note played twice with silence between is two readings and silence is
// never a note. Each reading keeps numbers only, whatever its length.
// [any thread], one caller per instance; no shared state.
#include "BinnedMedian.h"
#include "PanelReading.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::host {

// One capture block as readings are built from it.
struct TimelineBlock {
    int64_t index = 0;       // 1 for the first block of the stream
    double t = 0;            // seconds of audio at the block's last frame
    bool audible = false;    // louder than the panel's detection threshold
    double frequencyHz = 0;  // the block's pitch; 0 when it has none
    std::string note;        // the note the panel names for that pitch, after transposition
    double idealHz = 0;      // that note's ideal frequency
    std::string ideal;       // and its text as the panel shows it

    bool pitched() const { return audible && frequencyHz > 0 && idealHz > 0; }
};

// [main thread] The one place that says which of the panel's values a
// reading is built from: the precise detector's pitch of the block, whichever
// detector the panel accepts, and the note the panel names for it (none
// outside A0 to C8).
TimelineBlock timelineBlockOf(const PanelReading& reading);

struct TimelineEntry {
    double start = 0, end = 0;  // seconds of audio: the first block's start, the last block's end
    int64_t firstBlock = 0, lastBlock = 0;  // TimelineBlock::index of both
    std::string note;
    std::string ideal;          // the ideal-frequency text
    double idealHz = 0;
    double medianHz = 0;        // median pitch of all the reading's blocks
    double cents = 0;           // deviation of the median from the ideal frequency
    double spreadCents = 0;     // half the distance between the lowest and highest block
    int64_t blocks = 0;
    bool contains(int64_t blockIndex) const { return blockIndex >= firstBlock && blockIndex <= lastBlock; }
};

class Timeline {
public:
    explicit Timeline(double blockSeconds);
    void add(const TimelineBlock& block);
    // Closes the open reading; call once after the last block.
    void finish();
    const std::vector<TimelineEntry>& entries() const { return mEntries; }
    // The reading that holds the block, or nullptr (silence, no pitch, or still open).
    const TimelineEntry* entryOf(int64_t blockIndex) const;

    // Medians are read to this resolution: off by at most half of it.
    static constexpr double kMedianResolutionCents = 0.01;

private:
    void close();
    double mBlockSeconds;
    bool mOpen = false;
    TimelineEntry mCurrent;
    BinnedMedian mCents;
    double mLowestCents = 0, mHighestCents = 0;
    std::vector<TimelineEntry> mEntries;
};

// "+14.2", "±0.0", "-3.1": cents to one decimal, signed as the panel signs.
std::string centsText(double cents);
// "±19.8"
std::string spreadText(double cents);

}  // namespace lumo::host
