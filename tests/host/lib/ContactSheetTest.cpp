// The sheet's captions follow the timeline: the reading a picture falls in,
// or silence, never the note the panel still holds.
#include "ContactSheet.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumo::host;

namespace {

TimelineBlock block(int64_t index, bool audible, double hz) {
    TimelineBlock b;
    b.index = index;
    b.t = 0.1 * double(index);
    b.audible = audible;
    b.frequencyHz = hz;
    b.note = "A4";  // the panel keeps showing it through the silence
    b.idealHz = 440;
    b.ideal = "440.0Hz";
    return b;
}

Snapshot pictureAt(int64_t index, bool audible) {
    Snapshot s;
    s.block = index;
    s.audible = audible;
    return s;
}

TEST(SnapshotCaption, NamesTheReadingOrSilenceOrNoPitch) {
    Timeline timeline(0.1);
    timeline.add(block(1, true, 440.0));
    timeline.add(block(2, true, 440.0 * std::exp2(3.0 / 1200)));
    timeline.add(block(3, true, 440.0 * std::exp2(1.0 / 1200)));
    timeline.add(block(4, false, 0));
    timeline.add(block(5, true, 0));
    timeline.finish();
    EXPECT_EQ(snapshotCaption(pictureAt(2, true), timeline), "A4  +1.0 \u00B11.5 cents");
    EXPECT_EQ(snapshotCaption(pictureAt(4, false), timeline), "silence");
    EXPECT_EQ(snapshotCaption(pictureAt(5, true), timeline), "no pitch");
}

}  // namespace
