// The kit's encoding of saved parameter values.
#include "aukit/ParameterData.h"
#include "NamedCase.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace aukit {
namespace {

// Encodes lists of saved parameters and decodes them again, first intact and then damaged in one
// place at a time. The encoding is big-endian 32-bit words: a 12-byte header of magic, format and
// count, then 16 bytes per parameter for scope, element, id and value. The damage table relies on
// this sample having three records, 60 bytes in all, with the first two alike in scope and
// element.
const std::vector<SavedParameter> kSample = {
    {kAudioUnitScope_Global, 0, 0, 440.0f},
    {kAudioUnitScope_Global, 0, 3, -11.0f},
    {kAudioUnitScope_Output, 1, 7, -0.0f},
};

TEST(ParameterData, RoundTripKeepsEveryBit) {
    std::vector<uint8_t> bytes = EncodeParameterData(kSample);
    EXPECT_EQ(bytes.size(), 12 + 16 * kSample.size());
    std::vector<SavedParameter> back;
    ASSERT_TRUE(DecodeParameterData(bytes.data(), bytes.size(), back));
    ASSERT_EQ(back.size(), kSample.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].scope, kSample[i].scope);
        EXPECT_EQ(back[i].element, kSample[i].element);
        EXPECT_EQ(back[i].id, kSample[i].id);
        // Compares the bits because -0.0f == 0.0f, so a lost sign would pass an ordinary
        // comparison.
        EXPECT_EQ(0, std::memcmp(&back[i].value, &kSample[i].value, 4));
    }
}

TEST(ParameterData, EmptyListIsWellFormed) {
    std::vector<uint8_t> bytes = EncodeParameterData({});
    // Starts with an entry in it to show that decoding replaces the old contents instead of adding
    // to them.
    std::vector<SavedParameter> back{{1, 1, 1, 1}};
    ASSERT_TRUE(DecodeParameterData(bytes.data(), bytes.size(), back));
    EXPECT_TRUE(back.empty());
}

// Writes the highest byte first, with shifts of 24, 16, 8 and 0; the vector must already reach at
// + 4.
void putWord(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

struct Damage : lumo::test::NamedCase {
    void (*apply)(std::vector<uint8_t>&);
};

// Offsets are 4 for the format, 8 for the count and 12 for the first record. Counts of 4 and 2
// would need 76 and 44 bytes, not 60. RepeatedParameter writes at 12 + 16 + 8 = 36, the second
// record's id, turning 3 into 0 like the first.
const Damage kDamages[] = {
    {"Empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    {"ShorterThanHeader", [](std::vector<uint8_t>& b) { b.resize(11); }},
    {"WrongMagic", [](std::vector<uint8_t>& b) { b[0] ^= 0x20; }},
    {"WrongFormat", [](std::vector<uint8_t>& b) { putWord(b, 4, 2); }},
    {"CountTooHigh", [](std::vector<uint8_t>& b) { putWord(b, 8, 4); }},
    {"CountTooLow", [](std::vector<uint8_t>& b) { putWord(b, 8, 2); }},
    {"HugeCount", [](std::vector<uint8_t>& b) { putWord(b, 8, 0xFFFFFFFF); }},
    {"TrailingByte", [](std::vector<uint8_t>& b) { b.push_back(0); }},
    {"TruncatedRecord", [](std::vector<uint8_t>& b) { b.pop_back(); }},
    {"RepeatedParameter", [](std::vector<uint8_t>& b) { putWord(b, 12 + 16 + 8, 0); }},
    {"NaNValue", [](std::vector<uint8_t>& b) { putWord(b, 12 + 12, 0x7FC00000); }},
    {"InfiniteValue", [](std::vector<uint8_t>& b) { putWord(b, 12 + 12, 0xFF800000); }},
};

class ParameterDataDamage : public ::testing::TestWithParam<Damage> {};

// Some damage shows only in a later record, after a good one; even then the output must stay
// empty.
TEST_P(ParameterDataDamage, IsRefusedWithNothingDecoded) {
    std::vector<uint8_t> bytes = EncodeParameterData(kSample);
    GetParam().apply(bytes);
    std::vector<SavedParameter> back;
    EXPECT_FALSE(DecodeParameterData(bytes.data(), bytes.size(), back));
    EXPECT_TRUE(back.empty());
}

INSTANTIATE_TEST_SUITE_P(Damages, ParameterDataDamage, ::testing::ValuesIn(kDamages), lumo::test::CaseName());

TEST(ParameterData, NullBytesAreRefused) {
    std::vector<SavedParameter> back;
    EXPECT_FALSE(DecodeParameterData(nullptr, 0, back));
}

}  // namespace
}  // namespace aukit
