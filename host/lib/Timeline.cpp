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

void Timeline::add(const PanelReading& reading) {
    if (!reading.accepted()) {
        if (!mRun.blocks.empty() && ++mRun.gap > mRules.allowedGapBlocks) close();
        return;
    }
    int cents = centsValue(reading.cents);
    if (!mRun.blocks.empty()) {
        bool sameNote = reading.shownNote() == mRun.blocks.front().shownNote();
        if (!sameNote || std::abs(cents - mRun.startCents) > mRules.centsTolerance) close();
    }
    if (mRun.blocks.empty()) mRun.startCents = cents;
    mRun.gap = 0;
    mRun.blocks.push_back(reading);
}

void Timeline::finish() { close(); }

void Timeline::close() {
    Run run = std::move(mRun);
    mRun = Run{};
    if (int(run.blocks.size()) < mRules.minimumBlocks) return;
    TimelineEntry e;
    e.start = std::max(0.0, run.blocks.front().t - mBlockSeconds);
    e.end = run.blocks.back().t;
    e.note = run.blocks.front().shownNote();
    e.ideal = run.blocks.back().ideal;
    e.blocks = int(run.blocks.size());
    std::map<std::string, int> counts;
    std::vector<double> hz;
    for (const PanelReading& r : run.blocks) {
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
    mEntries.push_back(e);
}

}  // namespace lumo::host
