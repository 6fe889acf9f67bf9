/*
 * Groups successive pitched blocks of one note into entries with a median pitch and a spread.
 * timelineBlockOf turns a panel reading into a block, and add() extends the open entry or closes
 * it and starts another. finish() has to follow the last block, or the open entry never reaches
 * mEntries. entryOf() searches by block index and relies on blocks having been added in rising
 * order.
 */
#include "Timeline.h"

#include "Formatted.h"

#include <algorithm>
#include <cmath>

namespace lumo::host {
namespace {

// Blocks of one note lie within a semitone or so of its ideal frequency
// (more in a lopsided temperament); an octave either way holds any of them.
constexpr double kCentsRange = 1200;

double centsBetween(double hz, double idealHz) { return 1200.0 * std::log2(hz / idealHz); }

}  // namespace

TimelineBlock timelineBlockOf(const PanelReading& r) {
    TimelineBlock b;
    // Dropped blocks count too: 10 processed and 2 dropped give index 12.
    b.index = r.blocks + r.dropped;
    b.t = r.t;
    b.audible = r.blockPeak > r.detectionThreshold;
    // The precise detector's reading, with the note the panel names for it.
    if (r.precise > 0 && r.preciseIdealHz > 0) b.frequencyHz = r.precise;
    b.note = r.preciseNote;
    b.idealHz = r.preciseIdealHz;
    b.ideal = r.preciseIdeal;
    return b;
}

Timeline::Timeline(double blockSeconds)
    : mBlockSeconds(blockSeconds), mCents(-kCentsRange, kCentsRange, kMedianResolutionCents) {}

void Timeline::add(const TimelineBlock& block) {
    if (!block.pitched()) {
        close();
        return;
    }
    // The ideal frequency is compared as well, since one note name can stand for another pitch
    // once the tuning changes.
    if (mOpen && (block.note != mCurrent.note || block.idealHz != mCurrent.idealHz)) close();
    const double cents = centsBetween(block.frequencyHz, block.idealHz);
    if (!mOpen) {
        mOpen = true;
        mCurrent = TimelineEntry{};
        // A block's time is its end, so the entry starts one block earlier, but not before 0.
        mCurrent.start = std::max(0.0, block.t - mBlockSeconds);
        mCurrent.firstBlock = block.index;
        mCurrent.note = block.note;
        mCurrent.ideal = block.ideal;
        mCurrent.idealHz = block.idealHz;
        mCents.clear();
        mLowestCents = mHighestCents = cents;
    }
    mCurrent.end = block.t;
    mCurrent.lastBlock = block.index;
    ++mCurrent.blocks;
    mCents.add(cents);
    mLowestCents = std::min(mLowestCents, cents);
    mHighestCents = std::max(mHighestCents, cents);
}

void Timeline::finish() { close(); }

void Timeline::close() {
    // With no entry open this does nothing, so finish() after an unpitched block adds no empty
    // entry.
    if (!mOpen) return;
    mOpen = false;
    mCurrent.cents = mCents.median();
    // The median is taken in cents and turned back into Hz: +10 cents on 440 Hz gives about 442.55
    // Hz.
    mCurrent.medianHz = mCurrent.idealHz * std::exp2(mCurrent.cents / 1200.0);
    mCurrent.spreadCents = (mHighestCents - mLowestCents) / 2;
    mEntries.push_back(mCurrent);
}

const TimelineEntry* Timeline::entryOf(int64_t blockIndex) const {
    // Finds the first entry that starts after the block; just the one before it can hold the
    // block, and contains() rules out the gaps between entries.
    auto after = std::upper_bound(mEntries.begin(), mEntries.end(), blockIndex,
                                  [](int64_t index, const TimelineEntry& e) { return index < e.firstBlock; });
    if (after == mEntries.begin()) return nullptr;
    const TimelineEntry& e = *(after - 1);
    return e.contains(blockIndex) ? &e : nullptr;
}

std::string centsText(double cents) {
    // Rounded before the sign is chosen, so -0.04 shows as plus-minus 0.0 and not as -0.0.
    const double tenths = std::round(cents * 10);
    // The literal is split because a hex escape takes in the hex digits that follow it, and the 0
    // would join \xB1.
    if (tenths == 0) return "\xC2\xB1" "0.0";
    return formatted("%c%.1f", tenths > 0 ? '+' : '-', std::fabs(tenths) / 10);
}

std::string spreadText(double cents) { return formatted("\xC2\xB1%.1f", std::fabs(cents)); }

}  // namespace lumo::host
