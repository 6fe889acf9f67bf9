/*
 * Checks the string class from creation to use: building from UTF-8, UTF-16 units or encoded
 * bytes, indexing, comparing, sorting, and reading a file. Text goes in and out as UTF-8, while
 * length and indexes count UTF-16 units. Input that cannot be decoded yields a null result,
 * whereas an index past the end throws. Two tables drive the comparison and decoding tests, and
 * the last test joins the steps by reading a UTF-16 file and parsing its text as a property list.
 */
#include "foundation/Bundle.h"
#include "foundation/Collections.h"
#include "foundation/String.h"
#include "NamedCase.h"

#include "TestSupport.h"

namespace {

TEST(String, CountsUtf16Units) {
    // e-acute (2 bytes, 1 unit), music sharp (3 bytes, 1 unit), G clef (4 bytes, 2 units)
    NSString s("a\xC3\xA9\xE2\x99\xAF\xF0\x9D\x84\x9E");
    ASSERT_EQ(s.length(), 5u);
    EXPECT_EQ(s.characterAtIndex(0), u'a');
    EXPECT_EQ(s.characterAtIndex(1), 0x00E9);
    EXPECT_EQ(s.characterAtIndex(2), 0x266F);
    // U+1D11E lies beyond 16 bits, so it takes two indexes: 0xD800 + 0x34 and then 0xDC00 + 0x11E.
    EXPECT_EQ(s.characterAtIndex(3), 0xD834);
    EXPECT_EQ(s.characterAtIndex(4), 0xDD1E);
    // An index equal to the length is already out of range.
    EXPECT_THROW(s.characterAtIndex(5), NSException);
}

TEST(String, AsciiIndexing) {
    NSString s("Pythagorean");
    EXPECT_EQ(s.length(), 11u);
    EXPECT_EQ(s.characterAtIndex(10), u'n');
    EXPECT_THROW(s.characterAtIndex(11), NSException);
}

TEST(String, Utf8ValidationOnCreation) {
    // The literal is split because a hex escape takes in every hex digit that follows, and "\xB10"
    // would be read as one number too large for a char.
    EXPECT_TRUE(NSString::stringWithUTF8String("\xC2\xB1" "0"));
    EXPECT_FALSE(NSString::stringWithUTF8String("\xC0\xAF"));   // overlong '/'
    EXPECT_FALSE(NSString::stringWithUTF8String("\xED\xA0\x80"));  // surrogate
    EXPECT_FALSE(NSString::stringWithUTF8String("\xE2\x99"));   // cut short
    EXPECT_FALSE(NSString::stringWithUTF8String(nullptr));
}

TEST(String, FromCharacters) {
    const unichar chars[] = {0x00B1, u'0', 0xD834, 0xDD1E};
    auto s = NSString::stringWithCharacters(chars, 4);
    EXPECT_EQ(s->UTF8String(), "\xC2\xB1" "0\xF0\x9D\x84\x9E");
    const unichar lone[] = {0xDC00, u'x'};
    // A surrogate without its partner becomes U+FFFD here and the rest is kept, while
    // stringWithBytes refuses the same kind of fault.
    EXPECT_EQ(NSString::stringWithCharacters(lone, 2)->UTF8String(), "\xEF\xBF\xBD" "x");
}

struct CompareCase {
    const char* a;
    const char* b;
    NSComparisonResult expected;
};

// GoogleTest finds this by overload and uses it to show a case, with bytes outside printable ASCII
// escaped.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << printable(c.a) << " with " << printable(c.b); }

// The folded texts decide first, and the original code points count only when those are equal. So
// "b" comes before "C" although 'C' (0x43) is below 'b' (0x62), and in the Éz row the later z
// against a outweighs the difference in case at the start.
const CompareCase kCaseInsensitive[] = {
    {"abc", "ABC", NSOrderedDescending},  // equal but for case: code points decide ('a' > 'A')
    {"ABC", "abc", NSOrderedAscending},
    {"abc", "abc", NSOrderedSame},
    {"A", "b", NSOrderedAscending},
    {"b", "C", NSOrderedAscending},
    {"Werckmeister", "werckmeister III", NSOrderedAscending},
    {"_x", "A", NSOrderedAscending},  // 'A' folds to 'a' (0x61), after '_' (0x5F)
    {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", NSOrderedAscending},  // Été vs éTÉ: É < é
    {"\xC3\x89z", "\xC3\xA9" "a", NSOrderedDescending},  // folded: éz > éa
    {"", "a", NSOrderedAscending},
};

class CaseInsensitiveCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CaseInsensitiveCompare, IgnoresCaseThenUsesCodePoints) {
    NSString a(GetParam().a);
    NSString b(GetParam().b);
    EXPECT_EQ(a.caseInsensitiveCompare(&b), GetParam().expected);
    // Swapping the operands must reverse the answer, or sorting would depend on input order. The
    // negation relies on the ascending and descending values being opposite numbers around zero.
    EXPECT_EQ(b.caseInsensitiveCompare(&a), -GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Strings, CaseInsensitiveCompare, ::testing::ValuesIn(kCaseInsensitive));

TEST(String, CaseInsensitiveCompareIgnoresTheLocale) {
    // Under a Turkish-like locale 'I' would fold to a dotless i; here it never does.
    NSString upper("I");
    NSString lower("i");
    EXPECT_EQ(upper.caseInsensitiveCompare(&lower), NSOrderedAscending);  // same letter, then code point
    NSString other("j");
    // A dotless i is U+0131, above 'j' (0x6A), so folding to it would turn this result round.
    EXPECT_EQ(upper.caseInsensitiveCompare(&other), NSOrderedAscending);
}

TEST(String, SortsTemperamentNamesIgnoringCase) {
    auto names = NSArray::array();
    // The Ref made for each name ends with the statement, so the array must hold its own
    // reference.
    for (const char* n : {"b", "A", "c"}) names->addObject(make<NSString>(n).get());
    auto sorted = names->sortedArrayUsingCaseInsensitiveCompare();
    ASSERT_EQ(sorted->count(), 3u);
    EXPECT_EQ(as<NSString>(sorted->objectAtIndex(0))->UTF8String(), "A");
    EXPECT_EQ(as<NSString>(sorted->objectAtIndex(1))->UTF8String(), "b");
    EXPECT_EQ(as<NSString>(sorted->objectAtIndex(2))->UTF8String(), "c");
}

TEST(String, SortOfNamesDifferingOnlyInCaseIsTotal) {
    auto names = NSArray::array();
    for (const char* n : {"b", "B", "a", "A", "c"}) names->addObject(make<NSString>(n).get());
    auto sorted = names->sortedArrayUsingCaseInsensitiveCompare();
    std::string order;
    for (size_t i = 0; i < sorted->count(); ++i) order += as<NSString>(sorted->objectAtIndex(i))->UTF8String();
    // A stable sort that treated "b" and "B" as equal would keep their input order and give
    // "aAbBc". The tie-break by code point puts the capital first each time.
    EXPECT_EQ(order, "AaBbc");
}

// No folding here: 'Z' is 0x5A, 'a' is 0x61 and é is 0xE9.
TEST(String, CompareIsByCodePoint) {
    NSString a("Z");
    NSString b("a");
    NSString c("\xC3\xA9");
    EXPECT_EQ(a.compare(&b), NSOrderedAscending);
    EXPECT_EQ(b.compare(&c), NSOrderedAscending);
    EXPECT_EQ(c.compare(&c), NSOrderedSame);
}

TEST(String, EqualityAndPrefix) {
    NSString a("Temperaments");
    NSString b("Temperaments");
    EXPECT_TRUE(a.isEqualToString(&b));
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(nullptr));
    EXPECT_TRUE(a.hasPrefix("Temp"));
    EXPECT_FALSE(a.hasPrefix("temp"));
}

TEST(String, LiteralsAreInternedAndImmortal) {
    const NSString* a = NSSTR("LumoStrobeTunerCocoaUI");
    const NSString* b = NSSTR("LumoStrobeTunerCocoaUI");
    EXPECT_EQ(a, b);
    const int32_t count = a->retainCount();
    // Ten releases without a matching retain would destroy an ordinary object. On a literal
    // neither call changes the count.
    for (int i = 0; i < 10; ++i) const_cast<NSString*>(a)->release();
    EXPECT_EQ(a->retainCount(), count);
    const_cast<NSString*>(a)->retain();
    EXPECT_EQ(a->retainCount(), count);
    EXPECT_EQ(a->UTF8String(), "LumoStrobeTunerCocoaUI");
}

struct DecodeCase : lumo::test::NamedCase {
    std::string bytes;
    NSStringEncoding encoding;
    const char* expected;  // nullptr: refused
};

// The cases keep pointers into this string's buffer, so it must outlive them and stay unchanged.
const std::string kSample = "{A = (1, 2);} \xC3\xA9";

// A byte-order mark is dropped from the result, even when the encoding already names the order. In
// the lone surrogate case D8 00 is followed by 00 41, a plain 'A', so the pair is never completed.
// Strings with NUL bytes inside are built with an explicit length.
std::vector<DecodeCase> decodeCases() {
    return {
        {"utf16_be_bom", toUtf16(kSample, true, true), NSUnicodeStringEncoding, kSample.c_str()},
        {"utf16_le_bom", toUtf16(kSample, false, true), NSUnicodeStringEncoding, kSample.c_str()},
        {"utf16_be_no_bom", toUtf16(kSample, true, false), NSUnicodeStringEncoding, kSample.c_str()},
        {"utf16_le_no_bom", toUtf16(kSample, false, false), NSUnicodeStringEncoding, kSample.c_str()},
        {"utf16_explicit_le", toUtf16(kSample, false, false), NSUTF16LittleEndianStringEncoding, kSample.c_str()},
        {"utf16_explicit_be_bom", toUtf16(kSample, true, true), NSUTF16BigEndianStringEncoding, kSample.c_str()},
        {"utf16_odd_length", toUtf16(kSample, true, true) + "x", NSUnicodeStringEncoding, nullptr},
        {"utf16_lone_surrogate", std::string("\xFE\xFF\xD8\x00\x00\x41", 6), NSUnicodeStringEncoding, nullptr},
        {"utf16_empty", "", NSUnicodeStringEncoding, ""},
        {"utf8_bom", "\xEF\xBB\xBF" + kSample, NSUTF8StringEncoding, kSample.c_str()},
        {"utf8", kSample, NSUTF8StringEncoding, kSample.c_str()},
        {"utf8_invalid", "a\xFF", NSUTF8StringEncoding, nullptr},
        {"ascii", "plain", NSASCIIStringEncoding, "plain"},
        {"ascii_refuses_high_bytes", "caf\xC3\xA9", NSASCIIStringEncoding, nullptr},
        {"unknown_encoding", "x", 12345, nullptr},
    };
}

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesTheTextOrNothing) {
    const DecodeCase& c = GetParam();
    auto s = NSString::stringWithBytes(c.bytes.data(), c.bytes.size(), c.encoding);
    // Refused and empty are different results: "utf16_empty" must give a string of no characters,
    // not null.
    if (c.expected == nullptr) {
        EXPECT_FALSE(s);
    } else {
        ASSERT_TRUE(s);
        EXPECT_EQ(s->UTF8String(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Strings, Decode, ::testing::ValuesIn(decodeCases()), lumo::test::CaseName());

TEST(String, ReadsAWholeUtf16FileAndParsesIt) {
    const std::string dir = makeTempDir("strings");
    const std::string path = dir + "/Temperaments.txt";
    ASSERT_TRUE(writeBytes(path, toUtf16("{Pythagorean = (1.0, 1.125);}", false, true)));
    auto url = NSURL::fileURLWithPath(path);
    auto s = NSString::stringWithContentsOfURL(url.get(), NSUnicodeStringEncoding, nullptr);
    ASSERT_TRUE(s);
    Ref<NSObject> plist = s->propertyList();
    auto* d = as<NSDictionary>(plist.get());
    ASSERT_NE(d, nullptr);
    auto* row = arrayForKey(d, "Pythagorean");
    ASSERT_NE(row, nullptr);
    // 1.125 is 1 + 1/8, exact in binary, so comparing for equality is sound.
    EXPECT_EQ(as<NSString>(row->objectAtIndex(1))->floatValue(), 1.125f);
    EXPECT_FALSE(NSString::stringWithContentsOfFile(dir + "/missing.txt", NSUnicodeStringEncoding, nullptr));
    // On POSIX systems a folder can be opened for reading but not read, so a successful open alone
    // does not prove there is text.
    EXPECT_FALSE(NSString::stringWithContentsOfFile(dir, NSUnicodeStringEncoding, nullptr));
}

}  // namespace
