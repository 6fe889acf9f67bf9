#include "Timeline.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace lumo::host {

int centsValue(const std::string& text) {
    if (text.empty()) return 0;
    const char* digits = text.c_str();
    int sign = 1;
    if (text[0] == '+') {
        digits += 1;
    } else if (text[0] == '-') {
        sign = -1;
        digits += 1;
    } else if (text.rfind("\xC2\xB1", 0) == 0) {  // "±"
        digits += 2;
    }
    return sign * std::atoi(digits);
}

bool Timeline::sameReading(const std::string& noteA, const std::string& centsA, const std::string& noteB,
                           const std::string& centsB) const {
    return noteA == noteB && std::abs(centsValue(centsA) - centsValue(centsB)) <= mRules.centsTolerance;
}

bool Timeline::agrees(const PanelReading& first, const PanelReading& r) const {
    return sameReading(first.shownNote(), first.cents, r.shownNote(), r.cents);
}

void Timeline::add(const PanelReading& reading) {
    if (!reading.accepted()) {
        if (!mRun.empty() && ++mGap > mRules.allowedGapBlocks) close();
        mPending.clear();
        return;
    }
    if (mRun.empty()) {
        mRun.push_back(reading);
        mGap = 0;
        return;
    }
    if (agrees(mRun.front(), reading)) {
        mRun.push_back(reading);
        mPending.clear();
        mGap = 0;
        return;
    }
    if (!mPending.empty() && !agrees(mPending.front(), reading)) mPending.clear();
    mPending.push_back(reading);
    ++mGap;
    if (int(mPending.size()) >= mRules.minimumBlocks || mGap > mRules.allowedGapBlocks) {
        std::vector<PanelReading> next = std::move(mPending);
        close();
        mRun = std::move(next);
    }
}

void Timeline::finish() { close(); }

void Timeline::close() {
    std::vector<PanelReading> run = std::move(mRun);
    mRun.clear();
    mPending.clear();
    mGap = 0;
    if (int(run.size()) < mRules.minimumBlocks) return;
    TimelineEntry e = summarize(run);
    if (!mEntries.empty()) {
        TimelineEntry& last = mEntries.back();
        if (sameReading(last.note, last.cents, e.note, e.cents) && e.start - last.end <= mRules.mergeSeconds) {
            mLastRun.insert(mLastRun.end(), run.begin(), run.end());
            last = summarize(mLastRun);
            return;
        }
    }
    mLastRun = std::move(run);
    mEntries.push_back(e);
}

TimelineEntry Timeline::summarize(const std::vector<PanelReading>& run) const {
    TimelineEntry e;
    e.start = std::max(0.0, run.front().t - mBlockSeconds);
    e.end = run.back().t;
    e.note = run.front().shownNote();
    e.ideal = run.back().ideal;
    e.blocks = int(run.size());
    std::map<std::string, int> counts;
    std::vector<double> hz;
    for (const PanelReading& r : run) {
        ++counts[r.cents];
        hz.push_back(r.detected);
    }
    int best = 0;
    for (const auto& [text, n] : counts)
        if (n > best) {
            best = n;
            e.cents = text;
        }
    std::sort(hz.begin(), hz.end());
    size_t mid = hz.size() / 2;
    e.medianHz = hz.size() % 2 ? hz[mid] : (hz[mid - 1] + hz[mid]) / 2;
    return e;
}

}  // namespace lumo::host
