/*
 * Counts values in a histogram and finds the median by adding up counts from the lowest bin. add
 * also tracks the lowest and highest bin in use, so that clear and valueOfRank touch only that
 * stretch.
 */
#include "BinnedMedian.h"

#include <algorithm>
#include <cmath>

namespace lumo::host {

BinnedMedian::BinnedMedian(double lowest, double highest, double binWidth)
    : mLowest(lowest), mWidth(binWidth), mBins(size_t(std::ceil((highest - lowest) / binWidth)), 0) {}

size_t BinnedMedian::binOf(double value) const {
    const double index = std::floor((value - mLowest) / mWidth);
    if (!(index >= 0)) return 0;  // NaN too
    // The cap comes before the cast because converting infinity or a huge double to size_t is
    // undefined.
    return std::min(size_t(std::min(index, 1e18)), mBins.size() - 1);
}

void BinnedMedian::add(double value) {
    const size_t bin = binOf(value);
    // A bin holds at most 2^32 - 1 values: more than 9000 years of blocks.
    if (mBins[bin] == UINT32_MAX) return;
    ++mBins[bin];
    ++mCount;
    mFirstUsed = std::min(mFirstUsed, bin);
    mLastUsed = std::max(mLastUsed, bin);
}

void BinnedMedian::clear() {
    if (mCount > 0) std::fill(mBins.begin() + ptrdiff_t(mFirstUsed), mBins.begin() + ptrdiff_t(mLastUsed) + 1, 0u);
    // These extremes let the next add set both ends through min and max.
    mFirstUsed = SIZE_MAX;
    mLastUsed = 0;
    mCount = 0;
}

double BinnedMedian::valueOfRank(uint64_t rank) const {
    uint64_t seen = 0;
    for (size_t bin = mFirstUsed; bin <= mLastUsed; ++bin) {
        seen += mBins[bin];
        if (seen > rank) return centreOf(bin);
    }
    return centreOf(mLastUsed);
}

double BinnedMedian::median() const {
    if (mCount == 0) return NAN;
    if (mCount % 2) return valueOfRank(mCount / 2);
    // For four values the middle ranks are 1 and 2.
    return (valueOfRank(mCount / 2 - 1) + valueOfRank(mCount / 2)) / 2;
}

}  // namespace lumo::host
