// What a UI believes of a capture chunk: only sizes that lie inside the atom,
// and only blocks a unit sends (at most its own block length at a rate it
// runs at). Anything else is refused, never read past, never looped on, and
// never sized from: a property claiming nearly 4 GB at the points where 32-bit
// sums wrap, a block of 16 M frames, a rate no unit runs at.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "CaptureChunks.h"
#include "ForgedChunk.h"
#include "NamedCase.h"
#include "TunerUnitProperties.h"

namespace {

using lumo::lv2::CaptureChunk;
using lumo::lv2::CaptureUrids;
using lumo::lv2::ChunkRead;
using lumo::lv2test::ForgedChunk;

struct Map {
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle self, const char* uri) {
                         auto& ids = static_cast<Map*>(self)->ids;
                         return ids.emplace(uri, LV2_URID(ids.size() + 1)).first->second;
                     }};
};

constexpr double kRate = 44100.0;
const int32_t kBlock = int32_t(TunerCaptureBlockLength(kRate));  // 3207

struct Case {
    const char* name;
    int32_t length = kBlock;
    int32_t offset = 0;
    double rate = kRate;
    int spoiledProperty = -1;  // whose value size is replaced by `size`
    uint32_t size = 0;
    int64_t objectSizeChange = 0;  // added to the object's own size
    ChunkRead expected = ChunkRead::Refused;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ChunkReading : public ::testing::TestWithParam<Case> {};

TEST_P(ChunkReading, BelievesOnlyWhatLiesInsideTheAtom) {
    const Case& c = GetParam();
    Map map;
    const CaptureUrids urids(map.map);
    ForgedChunk forged(map.map, 7, c.length, c.offset, c.rate, std::vector<float>(16, 0.25f));
    if (c.spoiledProperty >= 0) forged.property(c.spoiledProperty)->value.size = c.size;
    forged.atom()->size = uint32_t(int64_t(forged.atom()->size) + c.objectSizeChange);
    CaptureChunk chunk;
    ASSERT_EQ(readCaptureChunk(forged.atom(), urids, &chunk), c.expected);
    if (c.expected != ChunkRead::Read) return;
    EXPECT_EQ(chunk.block, 7u);
    EXPECT_EQ(chunk.length, uint32_t(c.length));
    EXPECT_EQ(chunk.frames, 16u);
    EXPECT_EQ(chunk.samples[15], 0.25f);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Table, ChunkReading,
    ::testing::Values(
        Case{.name = "AsThePluginSendsIt", .expected = ChunkRead::Read},
        Case{.name = "ShorterBlock", .length = 16, .expected = ChunkRead::Read},
        Case{.name = "AtTheLargestRate", .length = int32_t(TunerCaptureBlockLength(1.0e7)), .rate = 1.0e7,
             .expected = ChunkRead::Read},
        Case{.name = "OneFrameLongerThanTheUnitsBlock", .length = kBlock + 1},
        Case{.name = "SixteenMegaFrames", .length = 1 << 24},
        Case{.name = "NegativeLength", .length = -16},
        Case{.name = "PastItsBlock", .length = kBlock, .offset = kBlock - 8},
        Case{.name = "NegativeOffset", .offset = -1},
        Case{.name = "RateZero", .rate = 0.0},
        Case{.name = "RateNaN", .rate = kNaN},
        Case{.name = "RateBelowAFrame", .length = 1, .rate = 13.0},
        Case{.name = "RateAboveTheUnits", .length = 16, .rate = 2.0e7},
        // The first property's size where an 8-byte header plus the size,
        // padded in 32 bits, comes back to 0 or just past it.
        Case{.name = "FirstSize0xFFFFFFE9", .spoiledProperty = 0, .size = 0xFFFFFFE9},
        Case{.name = "FirstSize0xFFFFFFF0", .spoiledProperty = 0, .size = 0xFFFFFFF0},
        Case{.name = "FirstSize0xFFFFFFF8", .spoiledProperty = 0, .size = 0xFFFFFFF8},
        Case{.name = "FirstSize0xFFFFFFFF", .spoiledProperty = 0, .size = 0xFFFFFFFF},
        Case{.name = "MiddleSize0xFFFFFFF0", .spoiledProperty = 3, .size = 0xFFFFFFF0},
        Case{.name = "SamplesOneWordPastTheObject", .spoiledProperty = 5, .size = 8 + 16 * 4 + 4},
        Case{.name = "SamplesSize0xFFFFFFF8", .spoiledProperty = 5, .size = 0xFFFFFFF8},
        Case{.name = "ObjectCutInsideTheSamples", .objectSizeChange = -8},
        Case{.name = "ObjectCutInsideAHeader", .objectSizeChange = -(16 + 16 * 4 + 12)},
        Case{.name = "ObjectOfTheBodyAlone", .objectSizeChange = -(int64_t(5 * 24) + 16 + 8 + 16 * 4)},
        Case{.name = "EmptyScalar", .spoiledProperty = 1, .size = 0}),
    lumo::test::CaseName());

// The listener a UI's request names, as the plug-in reads it from the bytes
// of its control port: a property claiming more than the object holds, at
// the 32-bit wrap points too, names none.
TEST(CaptureRequestListener, ReadOnlyFromInsideTheObject) {
    Map map;
    const CaptureUrids urids(map.map);
    struct Row {
        uint32_t propertySize;
        uint32_t objectSize;
        uint64_t listener;
    };
    const uint32_t whole = uint32_t(sizeof(lumo::lv2::CaptureRequest) - sizeof(LV2_Atom));
    for (const Row& row : {Row{8, whole, 0x1234567890abcdefull}, Row{8, whole - 4, 0}, Row{16, whole, 0},
                           Row{0xFFFFFFE9, whole, 0}, Row{0xFFFFFFF0, whole, 0}, Row{0xFFFFFFFF, whole, 0},
                           Row{8, 8, 0}}) {
        lumo::lv2::CaptureRequest request = lumo::lv2::captureRequest(urids, true, 0x1234567890abcdefull);
        request.property.value.size = row.propertySize;
        const auto* body = reinterpret_cast<const uint8_t*>(&request.body);
        EXPECT_EQ(lumo::lv2::captureRequestListener(body, row.objectSize, urids), row.listener)
            << std::hex << row.propertySize << " in " << row.objectSize;
    }
}

}  // namespace
