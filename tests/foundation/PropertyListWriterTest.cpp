/*
 * Checks that what PropertyList writes can be read back unchanged. A sample tree, filled with
 * values that are easily lost on the way, goes through write and parse and is compared as a tree,
 * as text and number by number. Other tests pin the exact layout and the refusal of objects or
 * depths that the reader could not take. The file tests add that a failed write leaves the
 * previous file as it was.
 */
#include "foundation/Bundle.h"
#include "foundation/PropertyList.h"

#include "TestSupport.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// Takes a string by value of its text; a literal passed here ends at its first NUL, which is why
// the string with one inside is built separately.
Ref<NSString> str(const std::string& s) { return make<NSString>(s); }

// A tree with every kind the writer knows and the values that are hard to keep.
Ref<NSDictionary> sampleTree() {
    auto root = NSDictionary::dictionary();
    auto strings = NSArray::array();
    for (const char* s : {"", "plain", "two words", "quote\"back\\slash", "line\nbreak\ttab\rcr", "\x01\x7f",
                          "caf\xC3\xA9 \xE2\x99\xAF \xF0\x9D\x84\x9E", "a//b", "/*x*/", "<*I1>", "(", "-12",
                          "http://x.y/z", "$_:.-"})
        strings->addObject(str(s).get());
    // The length of 10 covers three letters, the NUL and six more; without it the string would
    // stop at "nul".
    strings->addObject(make<NSString>(std::string("nul\0inside", 10)).get());
    root->setObject(strings.get(), "strings");

    auto numbers = NSArray::array();
    numbers->addObject(NSNumber::numberWithBool(true).get());
    numbers->addObject(NSNumber::numberWithBool(false).get());
    for (int64_t v : {int64_t(0), int64_t(-12), INT64_MAX, INT64_MIN}) numbers->addObject(NSNumber::numberWithInt(v).get());
    // Values that a careless format loses: -0.0 differs from 0 only in its sign bit, 5e-324 is the
    // smallest subnormal, and 0.1 needs enough digits to come back as the same double. The reader
    // refuses reals that overflow, so the infinities need a written form of their own.
    for (double v : {0.1, 1.0 / 3.0, 440.5, 1e-300, 5e-324, DBL_MAX, -0.0, 1e22, 123456789.125,
                     std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        numbers->addObject(NSNumber::numberWithDouble(v).get());
    numbers->addObject(NSNumber::numberWithFloat(1.185185194f).get());
    root->setObject(numbers.get(), "numbers");

    std::string bytes;
    // Every byte value once, so no byte can be treated as special.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    root->setObject(NSData::dataWithBytes(bytes.data(), bytes.size()).get(), "data");
    root->setObject(NSData::dataWithBytes(nullptr, 0).get(), "empty data");
    root->setObject(NSArray::array().get(), "empty array");
    root->setObject(NSDictionary::dictionary().get(), "empty dictionary");
    auto nested = NSDictionary::dictionary();
    auto inner = NSArray::array();
    inner->addObject(NSDictionary::dictionary().get());
    inner->addObject(str("x").get());
    // The key itself contains syntax, so keys need the same quoting as values.
    nested->setObject(inner.get(), "inner = key;");
    root->setObject(nested.get(), "nested");
    return root;
}

TEST(PropertyListWriter, WhatIsWrittenReadsBackEqual) {
    auto tree = sampleTree();
    const std::string text = PropertyList::write(tree.get());
    PropertyListError e;
    Ref<NSObject> back = PropertyList::parse(text, &e);
    ASSERT_TRUE(back) << e.line << ":" << e.column << " " << e.message << "\n" << text;
    EXPECT_TRUE(back->isEqual(tree.get())) << text;
    // Writing again gives the same text: order and forms are kept.
    EXPECT_EQ(PropertyList::write(back.get()), text);
}

TEST(PropertyListWriter, NumbersKeepKindAndEveryBit) {
    auto tree = sampleTree();
    Ref<NSObject> back = PropertyList::parse(PropertyList::write(tree.get()));
    auto* before = arrayForKey(tree.get(), "numbers");
    auto* after = arrayForKey(as<NSDictionary>(back.get()), "numbers");
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->count(), before->count());
    for (size_t i = 0; i < before->count(); ++i) {
        auto* a = as<NSNumber>(before->objectAtIndex(i));
        auto* b = as<NSNumber>(after->objectAtIndex(i));
        // A number that came back as a plain string would fail the cast, so this stops the test
        // before b is used.
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(a->kind(), b->kind()) << i;
        EXPECT_EQ(a->longLongValue(), b->longLongValue()) << i;
        // Compared by bits, because == would accept 0.0 in place of -0.0.
        EXPECT_EQ(doubleBits(a->doubleValue()), doubleBits(b->doubleValue())) << i;
    }
}

TEST(PropertyListWriter, TypedForms) {
    auto a = NSArray::array();
    a->addObject(NSNumber::numberWithInt(-12).get());
    a->addObject(NSNumber::numberWithDouble(440.5).get());
    a->addObject(NSNumber::numberWithBool(true).get());
    a->addObject(NSNumber::numberWithBool(false).get());
    const uint8_t bytes[] = {0x0f, 0xbd, 0x77, 0x88, 0x01};
    a->addObject(NSData::dataWithBytes(bytes, sizeof bytes).get());
    // The layout in full: four spaces of indent, a comma after each element but the last, data
    // bytes grouped by four, and a line feed at the end.
    EXPECT_EQ(PropertyList::write(a.get()), "(\n    <*I-12>,\n    <*R440.5>,\n    <*BY>,\n    <*BN>,\n    <0fbd7788 01>\n)\n");
}

TEST(PropertyListWriter, RefusesWhatIsNotAPropertyList) {
    auto a = NSArray::array();
    a->addObject(NSURL::fileURLWithPath("/x").get());
    EXPECT_THROW(PropertyList::write(a.get()), NSException);
    // A null root is refused with an exception as well, not written as empty text.
    EXPECT_THROW(PropertyList::write(nullptr), NSException);
}

TEST(PropertyListWriter, RefusesNestingBeyondWhatTheReaderTakes) {
    auto root = NSArray::array();
    NSArray* cur = root.get();
    // With the root this makes 301 levels, past the 256 the reader accepts; text written from it
    // could never be read back. cur stays valid after next goes out of scope because the parent
    // array holds the new level.
    for (int i = 0; i < 300; ++i) {
        auto next = NSArray::array();
        cur->addObject(next.get());
        cur = next.get();
    }
    EXPECT_THROW(PropertyList::write(root.get()), NSException);
}

TEST(PropertyListWriter, WriteFileIsAtomicAndReadable) {
    const std::string dir = makeTempDir("plist-write");
    const std::string path = dir + "/state.plist";
    auto tree = sampleTree();
    std::string error;
    ASSERT_TRUE(PropertyList::writeFile(tree.get(), path, &error)) << error;
    PropertyListError e;
    Ref<NSObject> back = PropertyList::parseFile(path, &e);
    ASSERT_TRUE(back) << e.message;
    EXPECT_TRUE(back->isEqual(tree.get()));

    // A failed write leaves the old file whole and no temporary file beside it.
    auto bad = NSArray::array();
    bad->addObject(NSURL::fileURLWithPath("/x").get());
    // write() throws for this tree, but writeFile reports the same refusal through its result and
    // the error text.
    EXPECT_FALSE(PropertyList::writeFile(bad.get(), path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(PropertyList::parseFile(path)->isEqual(tree.get()));
    // Exactly one entry: a leftover temporary file would show up here.
    EXPECT_EQ(entriesIn(dir), std::vector<std::string>{"state.plist"});

    EXPECT_FALSE(PropertyList::writeFile(tree.get(), dir + "/no/such/folder/x.plist", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

}  // namespace
