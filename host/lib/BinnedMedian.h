#pragma once
// The median of a stream of values in constant memory: each value counts in a
// bin of a fixed width over a fixed range, and the median is read at bin
// centres, so it is off by at most half a bin. Values outside the range count
// in the outermost bins. Any one thread.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumo::host {

class BinnedMedian {
public:
    BinnedMedian(double lowest, double highest, double binWidth);
    void add(double value);
    // Forgets every value; costs only the bins that were used.
    void clear();
    uint64_t count() const { return mCount; }
    // The mean of the two middle values for an even count; NaN when empty.
    double median() const;

private:
    size_t binOf(double value) const;
    double centreOf(size_t bin) const { return mLowest + (double(bin) + 0.5) * mWidth; }
    // The value of rank `rank` (0-based) in ascending order, at its bin centre.
    double valueOfRank(uint64_t rank) const;

    double mLowest, mWidth;
    std::vector<uint32_t> mBins;
    size_t mFirstUsed = SIZE_MAX, mLastUsed = 0;
    uint64_t mCount = 0;
};

}  // namespace lumo::host
