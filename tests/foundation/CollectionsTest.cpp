/*
 * Pins down the value rules of the foundation objects: how numbers convert and compare, how data
 * copies, reads and writes bytes, and how arrays and dictionaries own, order and look up what they
 * hold. Number conversions run from a table, while the other rules have a test each that builds
 * its own objects. Misuse such as a bad index or a null element must throw NSException, whereas a
 * failed lookup or file read answers null. The file tests work in directories from makeTempDir(),
 * so they can check the full list of entries left behind.
 */
#include "foundation/Collections.h"
#include "NamedCase.h"

#include "TestSupport.h"

#include <cmath>
#include <limits>

namespace {

// A number with the result expected from each conversion. The first string in a row initialises
// the name in the NamedCase base, which labels the test.
struct NumberCase : lumo::test::NamedCase {
    Ref<NSNumber> number;
    NSNumber::Kind kind;
    int32_t intValue;
    int64_t longValue;
    double doubleValue;
};

// Conversions to integers clamp and truncate rather than wrap. 1 << 40 is 1099511627776, too big
// for 32 bits, so intValue() gives INT32_MAX while longLongValue() keeps it. -2.75 goes towards
// zero to -2, not down to -3, and NaN becomes 0. The float case expects 0.1f widened to double,
// which differs from the double 0.1.
std::vector<NumberCase> numberCases() {
    return {
        {"bool_yes", NSNumber::numberWithBool(true), NSNumber::Kind::Bool, 1, 1, 1.0},
        {"int", NSNumber::numberWithInt(-12), NSNumber::Kind::Integer, -12, -12, -12.0},
        {"int_saturates_to_int32", NSNumber::numberWithInt(int64_t(1) << 40), NSNumber::Kind::Integer, INT32_MAX,
         int64_t(1) << 40, 1099511627776.0},
        {"real_truncates", NSNumber::numberWithDouble(-2.75), NSNumber::Kind::Real, -2, -2, -2.75},
        {"real_saturates", NSNumber::numberWithDouble(1e30), NSNumber::Kind::Real, INT32_MAX, INT64_MAX, 1e30},
        {"real_nan", NSNumber::numberWithDouble(std::nan("")), NSNumber::Kind::Real, 0, 0,
         std::numeric_limits<double>::quiet_NaN()},
        {"float_kept_as_its_double", NSNumber::numberWithFloat(0.1f), NSNumber::Kind::Real, 0, 0,
         static_cast<double>(0.1f)},
    };
}

class Number : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Number, Conversions) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(c.number->kind(), c.kind);
    EXPECT_EQ(c.number->intValue(), c.intValue);
    EXPECT_EQ(c.number->longLongValue(), c.longValue);
    // NaN needs its own branch: it is unequal to itself, and many bit patterns stand for it. Other
    // values must match exactly, with no tolerance.
    if (std::isnan(c.doubleValue)) EXPECT_TRUE(std::isnan(c.number->doubleValue()));
    else EXPECT_EQ(doubleBits(c.number->doubleValue()), doubleBits(c.doubleValue));
}

INSTANTIATE_TEST_SUITE_P(Collections, Number, ::testing::ValuesIn(numberCases()), lumo::test::CaseName());

TEST(Number, EqualityIsByValue) {
    EXPECT_TRUE(NSNumber::numberWithInt(1)->isEqual(NSNumber::numberWithBool(true).get()));
    EXPECT_TRUE(NSNumber::numberWithInt(3)->isEqual(NSNumber::numberWithDouble(3.0).get()));
    EXPECT_FALSE(NSNumber::numberWithInt(3)->isEqual(NSNumber::numberWithDouble(3.5).get()));
    // INT64_MAX is 2^63 - 1 and the double is 2^63. Converting the integer to double rounds it up
    // to 2^63, so a comparison made in double would wrongly call them equal.
    EXPECT_FALSE(NSNumber::numberWithInt(INT64_MAX)->isEqual(NSNumber::numberWithDouble(9223372036854775808.0).get()));
    EXPECT_FALSE(NSNumber::numberWithInt(1)->isEqual(make<NSString>("1").get()));
}

TEST(Data, CopiesTheBytes) {
    uint8_t bytes[] = {0x00, 0x11, 0xaa, 0xbb, 0x01};
    auto d = NSData::dataWithBytes(bytes, sizeof bytes);
    // Changing the source after the call shows whether the data object kept its own copy: its
    // first byte must still be 0x00.
    bytes[0] = 0xff;
    ASSERT_EQ(d->length(), 5u);
    EXPECT_EQ(static_cast<const uint8_t*>(d->bytes())[0], 0x00);
    // The description is lowercase hex in groups of four bytes, so the fifth byte stands alone
    // after a space.
    EXPECT_EQ(d->description(), "<0011aabb 01>");
    EXPECT_EQ(NSData::dataWithBytes(nullptr, 0)->bytes(), nullptr);
    // A second buffer with the original values, since bytes[0] has changed. Equality must
    // therefore come from content, not from a shared address.
    uint8_t other[] = {0x00, 0x11, 0xaa, 0xbb, 0x01};
    EXPECT_TRUE(d->isEqual(NSData::dataWithBytes(other, sizeof other).get()));
}

TEST(Data, ReadsAFile) {
    const std::string dir = makeTempDir("data");
    // The explicit length matters: the text begins with a zero byte, so building the string from
    // the literal alone would give an empty one.
    ASSERT_TRUE(writeBytes(dir + "/f.bin", std::string("\0\1\2", 3)));
    auto d = NSData::dataWithContentsOfFile(dir + "/f.bin");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->length(), 3u);
    EXPECT_FALSE(NSData::dataWithContentsOfFile(dir + "/none"));
}

TEST(Data, WritesAFileWholeAndLeavesNoTemporaryFile) {
    const std::string dir = makeTempDir("data-write");
    const std::string path = dir + "/f.bin";
    // The file already exists, so the write below has to replace its content, not just create it.
    ASSERT_TRUE(writeBytes(path, "old"));
    const std::string bytes("\0\1\2\3", 4);
    std::string error;
    ASSERT_TRUE(NSData::dataWithBytes(bytes.data(), bytes.size())->writeToFile(path, &error)) << error;
    auto back = NSData::dataWithContentsOfFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(static_cast<const char*>(back->bytes()), back->length()), bytes);
    EXPECT_EQ(entriesIn(dir), std::vector<std::string>{"f.bin"});

    // The parent folder does not exist, so the write must return false and fill in error.
    EXPECT_FALSE(NSData::dataWithBytes(nullptr, 0)->writeToFile(dir + "/no/such/folder/f.bin", &error));
    // rfind() with position 0 can match only at the start, which makes this a prefix test: the
    // message opens with the path and a colon.
    EXPECT_EQ(error.rfind(dir + "/no/such/folder/f.bin: ", 0), 0u) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_EQ(entriesIn(dir), std::vector<std::string>{"f.bin"});
}

TEST(Array, RetainsAndChecksBounds) {
    auto a = NSArray::array();
    auto s = make<NSString>("x");
    a->addObject(s.get());
    // One reference is held by s and one by the array. Emptying the array below must give its
    // reference back.
    EXPECT_EQ(s->retainCount(), 2);
    EXPECT_EQ(a->objectAtIndex(0), s.get());
    EXPECT_THROW(a->objectAtIndex(1), NSException);
    EXPECT_THROW(a->addObject(nullptr), NSException);
    a->removeAllObjects();
    EXPECT_EQ(s->retainCount(), 1);
}

TEST(Array, SortIsStable) {
    auto a = NSArray::array();
    for (int64_t v : {3, 1, 2, 1}) a->addObject(NSNumber::numberWithInt(v).get());
    // The values are 3, 1, 2, 1, so this is the earlier of two equal ones. After sorting it must
    // come first, and only comparing pointers can tell the two apart.
    NSObject* firstOne = a->objectAtIndex(1);
    auto sorted = a->sortedArrayUsingComparator([](NSObject* x, NSObject* y) {
        const auto vx = as<NSNumber>(x)->intValue();
        const auto vy = as<NSNumber>(y)->intValue();
        return vx < vy ? NSOrderedAscending : vx > vy ? NSOrderedDescending : NSOrderedSame;
    });
    EXPECT_EQ(sorted->objectAtIndex(0), firstOne);
    EXPECT_EQ(as<NSNumber>(sorted->objectAtIndex(3))->intValue(), 3);
}

TEST(Array, CaseInsensitiveSortRefusesNonStrings) {
    auto a = NSArray::array();
    a->addObject(NSNumber::numberWithInt(1).get());
    // A single element needs no comparison to be sorted, yet its kind is still checked.
    EXPECT_THROW(a->sortedArrayUsingCaseInsensitiveCompare(), NSException);
}

TEST(Dictionary, KeepsInsertionOrderAndReplacesInPlace) {
    auto d = NSDictionary::dictionary();
    d->setObject(make<NSString>("1").get(), "z");
    d->setObject(make<NSString>("2").get(), "a");
    d->setObject(make<NSString>("3").get(), "m");
    // Setting "a" again changes its value but keeps its place, so there are three keys in the
    // order z, a, m.
    d->setObject(make<NSString>("4").get(), "a");
    auto keys = d->allKeys();
    ASSERT_EQ(keys->count(), 3u);
    EXPECT_EQ(as<NSString>(keys->objectAtIndex(0))->UTF8String(), "z");
    EXPECT_EQ(as<NSString>(keys->objectAtIndex(1))->UTF8String(), "a");
    EXPECT_EQ(stringForKey(d.get(), "a")->UTF8String(), "4");
    d->removeObjectForKey("z");
    EXPECT_EQ(d->objectForKey("z"), nullptr);
    EXPECT_EQ(stringForKey(d.get(), "m")->UTF8String(), "3");
    // With "z" removed the next oldest key moves to the front, and "m" behind it can still be
    // found.
    EXPECT_EQ(d->entries().front().first->UTF8String(), "a");
    EXPECT_THROW(d->setObject(nullptr, "k"), NSException);
}

TEST(Dictionary, TypedLookupsAnswerNullForOtherKinds) {
    auto d = NSDictionary::dictionary();
    d->setObject(make<NSString>("s").get(), "s");
    d->setObject(NSNumber::numberWithInt(1).get(), "n");
    d->setObject(NSArray::array().get(), "a");
    EXPECT_NE(stringForKey(d.get(), "s"), nullptr);
    EXPECT_EQ(stringForKey(d.get(), "n"), nullptr);
    EXPECT_NE(numberForKey(d.get(), "n"), nullptr);
    EXPECT_NE(arrayForKey(d.get(), "a"), nullptr);
    EXPECT_EQ(dictionaryForKey(d.get(), "a"), nullptr);
    EXPECT_EQ(dataForKey(d.get(), "missing"), nullptr);
    // A null dictionary answers null as well, so callers can chain typed lookups without checking
    // each step.
    EXPECT_EQ(stringForKey(nullptr, "s"), nullptr);
}

TEST(Dictionary, ManyKeys) {
    auto d = NSDictionary::dictionary();
    const int n = 200000;
    for (int i = 0; i < n; ++i) d->setObject(NSNumber::numberWithInt(i).get(), "k" + std::to_string(i));
    ASSERT_EQ(d->count(), static_cast<size_t>(n));
    EXPECT_EQ(numberForKey(d.get(), "k123456")->intValue(), 123456);
    // Removes k0, k7 and so on up to k693, which are 100 distinct keys from the front. Later keys
    // must still be found, and the last entry must stay last.
    for (int i = 0; i < 100; ++i) d->removeObjectForKey("k" + std::to_string(i * 7));
    EXPECT_EQ(d->count(), static_cast<size_t>(n - 100));
    EXPECT_EQ(d->objectForKey("k7"), nullptr);
    EXPECT_EQ(numberForKey(d.get(), "k199999")->intValue(), 199999);
    EXPECT_EQ(d->entries().back().first->UTF8String(), "k199999");
}

TEST(Dictionary, EqualityIgnoresOrder) {
    auto a = NSDictionary::dictionary();
    auto b = NSDictionary::dictionary();
    a->setObject(NSNumber::numberWithInt(1).get(), "x");
    a->setObject(NSNumber::numberWithInt(2).get(), "y");
    b->setObject(NSNumber::numberWithInt(2).get(), "y");
    b->setObject(NSNumber::numberWithInt(1).get(), "x");
    EXPECT_TRUE(a->isEqual(b.get()));
    b->setObject(NSNumber::numberWithInt(3).get(), "x");
    EXPECT_FALSE(a->isEqual(b.get()));
}

}  // namespace
