/*
 * Checks the text property list parser through parse for text, parseBytes for bytes whose encoding
 * is not given, and parseFile for a path. Good input yields a tree held by a Ref, and the tests
 * read raw pointers out of it while that Ref is alive. Bad input must yield a null result and fill
 * a PropertyListError with a line, a column and a message, which a table of small broken texts
 * pins down. The remaining tests press on nesting depth, size, single-byte damage and text
 * encodings.
 */
#include "foundation/PropertyList.h"
#include "NamedCase.h"

#include "TestSupport.h"

namespace {

// Has a comment in each style, one before the root and one after a value, and a key that needs
// quotes because it contains a space.
const char* kTemperaments =
    "// shipped temperaments\n"
    "{\n"
    "    Pythagorean = (1.0, 1.067871094, 1.125, 1.185185185, 1.265625, 1.333333333,\n"
    "                   1.423828125, 1.5, 1.601806641, 1.6875, 1.777777778, 1.8984375);\n"
    "    \"Werckmeister III\" = (0, -10, -8, -6, -10, -2, -12, -4, -8, -12, -4, -8); /* cents */\n"
    "}\n";

TEST(PropertyListReader, ReadsTheTemperamentsText) {
    PropertyListError e;
    Ref<NSObject> root = PropertyList::parse(kTemperaments, &e);
    ASSERT_TRUE(root) << e.line << ":" << e.column << " " << e.message;
    auto* d = as<NSDictionary>(root.get());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->count(), 2u);
    auto* p = arrayForKey(d, "Pythagorean");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->count(), 12u);
    // A bare number stays text, so the digits come back exactly as written. Numbers come only from
    // typed forms such as <*I-12>.
    EXPECT_EQ(as<NSString>(p->objectAtIndex(3))->UTF8String(), "1.185185185");
    auto* w = arrayForKey(d, "Werckmeister III");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(as<NSString>(w->objectAtIndex(1))->UTF8String(), "-10");
}

TEST(PropertyListReader, QuotedStringEscapes) {
    // The raw literal hands the backslashes to the parser untouched, so the parser and not the C++
    // compiler decodes them.
    Ref<NSObject> root = PropertyList::parse(R"("q\" b\\ n\n t\t \U20ac \u00e9 \101\7 \UD834\UDD1E \x")");
    auto* s = as<NSString>(root.get());
    ASSERT_NE(s, nullptr);
    // \101 is octal for 65, 'A'. \UD834\UDD1E is a surrogate pair that must join into one
    // character, 0x10000 + (0x34 << 10) + 0x11E = U+1D11E, four bytes in UTF-8. The unknown escape
    // \x just loses its backslash.
    EXPECT_EQ(s->UTF8String(), "q\" b\\ n\n t\t \xE2\x82\xAC \xC3\xA9 A\x07 \xF0\x9D\x84\x9E x");
}

TEST(PropertyListReader, SingleQuotesAndUtf8Text) {
    Ref<NSObject> root = PropertyList::parse("('it s', \"caf\xC3\xA9\", 'a\"b')");
    auto* a = as<NSArray>(root.get());
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->count(), 3u);
    EXPECT_EQ(as<NSString>(a->objectAtIndex(0))->UTF8String(), "it s");
    EXPECT_EQ(as<NSString>(a->objectAtIndex(1))->UTF8String(), "caf\xC3\xA9");
    EXPECT_EQ(as<NSString>(a->objectAtIndex(2))->UTF8String(), "a\"b");
}

TEST(PropertyListReader, DataTypedValuesAndEmptyContainers) {
    Ref<NSObject> root = PropertyList::parse(
        "{ d = <0fbd 7788\n 00>; e = <>; i = <*I-12>; big = <*I9223372036854775807>; r = <*R440.5>; "
        "y = <*BY>; n = <*BN>; a = (); o = {}; t = (x, y,); url = http://x/y; }");
    auto* d = as<NSDictionary>(root.get());
    ASSERT_NE(d, nullptr);
    auto* data = dataForKey(d, "d");
    ASSERT_NE(data, nullptr);
    // Spaces and line breaks between hex digits do not count, so the input is five bytes. The
    // description groups them by four, whatever the spacing of the source was.
    EXPECT_EQ(data->description(), "<0fbd7788 00>");
    EXPECT_EQ(dataForKey(d, "e")->length(), 0u);
    EXPECT_EQ(numberForKey(d, "i")->kind(), NSNumber::Kind::Integer);
    EXPECT_EQ(numberForKey(d, "i")->longLongValue(), -12);
    // The largest 64-bit integer would be rounded if it passed through a double, so this fails
    // unless integers are read as integers.
    EXPECT_EQ(numberForKey(d, "big")->longLongValue(), INT64_MAX);
    EXPECT_EQ(numberForKey(d, "r")->kind(), NSNumber::Kind::Real);
    EXPECT_EQ(numberForKey(d, "r")->doubleValue(), 440.5);
    EXPECT_EQ(numberForKey(d, "y")->kind(), NSNumber::Kind::Bool);
    EXPECT_TRUE(numberForKey(d, "y")->boolValue());
    EXPECT_FALSE(numberForKey(d, "n")->boolValue());
    EXPECT_EQ(arrayForKey(d, "a")->count(), 0u);
    EXPECT_EQ(dictionaryForKey(d, "o")->count(), 0u);
    // The comma after y ends the list without adding an empty third item.
    EXPECT_EQ(arrayForKey(d, "t")->count(), 2u);
    // Inside a bare word "//" is part of the text and does not start a comment.
    EXPECT_EQ(stringForKey(d, "url")->UTF8String(), "http://x/y");
}

TEST(PropertyListReader, LaterDuplicateKeyWins) {
    Ref<NSObject> root = PropertyList::parse("{a = 1; b = 2; a = 3;}");
    auto* d = as<NSDictionary>(root.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->count(), 2u);
    EXPECT_EQ(stringForKey(d, "a")->UTF8String(), "3");
}

// Line and column count from 1. The name comes from the base, so it is the first item in each
// initializer.
struct BrokenCase : lumo::test::NamedCase {
    std::string text;
    size_t line;
    size_t column;
    const char* messagePart;
};

// The place is where the parser met the trouble: in "{ a = b }" the '}' at column 9 stands where
// ';' should be. Something never closed is reported at its opening instead, so "( \"abc" gives
// column 3. A malformed typed value points at its first character after the type letter, column 4
// in "<*I12x>". Columns count characters and not bytes, so the x after the two-byte é is at 6 and
// not 7, and a lone carriage return ends a line. The NUL case passes its length, or the literal
// would stop at the NUL.
std::vector<BrokenCase> brokenCases() {
    return {
        {"empty", "", 1, 1, "no property list"},
        {"only_comment", "  // nothing\n", 2, 1, "no property list"},
        {"missing_semicolon", "{ a = b }", 1, 9, "';' expected"},
        {"dictionary_not_closed", "{ a = b;", 1, 1, "not closed"},
        {"array_not_closed", "( a, b", 1, 1, "not closed"},
        {"array_missing_comma", "(a b)", 1, 4, "',' or ')'"},
        {"missing_equals", "{ a b; }", 1, 5, "'=' expected"},
        {"key_not_a_string", "{ (x) = b; }", 1, 3, "key string"},
        {"missing_key", "{ = b; }", 1, 3, "key string"},
        {"value_missing", "{ a = ; }", 1, 7, "value was expected"},
        {"string_not_closed", "( \"abc", 1, 3, "not closed"},
        {"bad_hex", "<0g>", 1, 3, "in data"},
        {"odd_hex", "<abc>", 1, 5, "odd number"},
        {"data_not_closed", "<00", 1, 1, "not closed"},
        {"trailing_junk", "{ a = b; } x", 1, 12, "after the property list"},
        {"second_close", "{a=b;}}", 1, 7, "after the property list"},
        {"stray_close", ")", 1, 1, "value was expected"},
        {"comment_not_closed", "( /* never", 1, 3, "unterminated comment"},
        {"bad_integer", "<*I12x>", 1, 4, "malformed integer"},
        {"integer_out_of_range", "<*I99999999999999999999>", 1, 4, "out of range"},
        {"bad_real", "<*R1.2.3>", 1, 4, "malformed real"},
        {"real_out_of_range", "<*R1e400>", 1, 4, "out of range"},
        {"bad_bool", "<*BX>", 1, 4, "<*BY> or <*BN>"},
        {"unknown_type", "<*D2020>", 1, 3, "unknown typed value"},
        {"typed_not_closed", "<*I12", 1, 1, "not closed"},
        {"lone_high_surrogate", "\"\\UD800\"", 1, 2, "surrogate"},
        {"lone_low_surrogate", "\"\\UDC00\"", 1, 2, "surrogate"},
        {"escape_without_digits", "\"\\Uzz\"", 1, 2, "without hex digits"},
        {"octal_too_big", "\"\\777\"", 1, 2, "octal"},
        {"later_line", "(\n a,\n b\n c)", 4, 2, "',' or ')'"},
        {"column_counts_characters", "(\"\xC3\xA9\" x)", 1, 6, "',' or ')'"},
        {"carriage_return_lines", "(\r a\r b)", 3, 2, "',' or ')'"},
        {"invalid_utf8", "(\xFF)", 1, 2, "invalid UTF-8"},
        {"nul_byte", std::string("(a\0b)", 5), 1, 3, "',' or ')'"},
    };
}

class BrokenPropertyList : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPropertyList, FailsWithThePlace) {
    const BrokenCase& c = GetParam();
    PropertyListError e;
    EXPECT_FALSE(PropertyList::parse(c.text, &e));
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.column, c.column);
    EXPECT_NE(e.message.find(c.messagePart), std::string::npos) << e.message;
    // Messages must stay on one line, even where the input at fault has line breaks.
    EXPECT_EQ(e.message.find('\n'), std::string::npos);
    EXPECT_FALSE(PropertyList::parse(c.text));  // without an error record too
}

INSTANTIATE_TEST_SUITE_P(PropertyListReader, BrokenPropertyList, ::testing::ValuesIn(brokenCases()),
                         lumo::test::CaseName());

// The bound of 256 is repeated here as a number, so changing it in the parser means changing it
// here too.
TEST(PropertyListReader, NestingIsBounded) {
    const size_t limit = 256;
    const std::string ok = std::string(limit, '(') + std::string(limit, ')');
    EXPECT_TRUE(PropertyList::parse(ok));
    const std::string deep = std::string(limit + 1, '(') + std::string(limit + 1, ')');
    PropertyListError e;
    EXPECT_FALSE(PropertyList::parse(deep, &e));
    // All the brackets are on one line, so the column equals the depth: the 257th '(' is the one
    // refused.
    EXPECT_EQ(e.column, limit + 1);
    EXPECT_NE(e.message.find("nesting"), std::string::npos);
    // Far beyond: refused the same way, without exhausting the stack.
    const std::string hostile = std::string(1000000, '{');
    EXPECT_FALSE(PropertyList::parse(hostile, &e));
    std::string mixed;
    // Each turn opens a dictionary and an array inside it, 400,000 levels in all, so the descent
    // through dictionary values is tested as well.
    for (int i = 0; i < 200000; ++i) mixed += "{a=(";
    EXPECT_FALSE(PropertyList::parse(mixed, &e));
}

TEST(PropertyListReader, BigInputs) {
    std::string text = "{";
    const int n = 200000;
    for (int i = 0; i < n; ++i) text += "k" + std::to_string(i) + " = (\"" + std::to_string(i) + "\", 2);\n";
    text += "}";
    Ref<NSObject> root = PropertyList::parse(text);
    auto* d = as<NSDictionary>(root.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->count(), static_cast<size_t>(n));
    const std::string longString = "\"" + std::string(8 << 20, 'x') + "\"";
    Ref<NSObject> longRoot = PropertyList::parse(longString);
    auto* s = as<NSString>(longRoot.get());
    ASSERT_NE(s, nullptr);
    // The text is ASCII, so its length in UTF-16 units equals its 8,388,608 bytes.
    EXPECT_EQ(s->length(), size_t(8) << 20);
    // A long unclosed comment and a long unclosed string fail once, at their start.
    PropertyListError e;
    EXPECT_FALSE(PropertyList::parse("(/*" + std::string(4 << 20, '*'), &e));
    EXPECT_EQ(e.column, 2u);
    // The backslashes pair up as escapes, so no closing quote ever comes.
    EXPECT_FALSE(PropertyList::parse("(\"" + std::string(4 << 20, '\\'), &e));
}

// The 60 bytes of the base and 15 replacements give 900 altered texts, plus 60 shortened ones.
// Either outcome is accepted, since some changes leave a valid list, but a refusal of an altered
// text must come with a place and a message.
TEST(PropertyListReader, EveryCorruptionFailsCleanlyOrParses) {
    // Each byte of a valid list replaced by each of a few troublesome bytes.
    const std::string base = "{ a = (1, \"x\\\"y\", <0a0b>, <*I3>, <*R1.5>); b = { c = d; }; }";
    const char replacements[] = {'{', '}', '(', ')', '"', '\\', '<', '>', '*', ';', '=', ',', '/', '\0', '\xff'};
    size_t parsed = 0;
    size_t refused = 0;
    for (size_t i = 0; i < base.size(); ++i) {
        for (char r : replacements) {
            std::string t = base;
            t[i] = r;
            PropertyListError e;
            if (PropertyList::parse(t, &e)) {
                ++parsed;
            } else {
                ++refused;
                EXPECT_GE(e.line, 1u);
                EXPECT_FALSE(e.message.empty());
            }
        }
        PropertyListError e;
        // The prefix stops before byte i, so the first one is empty and none includes the final
        // '}'.
        if (PropertyList::parse(base.substr(0, i), &e)) ++parsed;
        else ++refused;
    }
    // Both outcomes are certain to occur: the empty prefix is refused, and putting '{' over the
    // first '{' leaves the list unchanged.
    EXPECT_GT(refused, 0u);
    EXPECT_GT(parsed, 0u);
}

struct EncodedCase : lumo::test::NamedCase {
    std::string bytes;
};

// Starts with ASCII, so without a byte-order mark the zero bytes still show the order: 00 7B or 7B
// 00 for '{'. The sharp sign, U+266F, shows whether characters beyond ASCII survive.
const std::string kEncodedText = "{ \"Werckmeister III\" = (0, -10); note = \"F\xE2\x99\xAF\"; }";

std::vector<EncodedCase> encodedCases() {
    return {
        {"utf16_be_bom", toUtf16(kEncodedText, true, true)},
        {"utf16_le_bom", toUtf16(kEncodedText, false, true)},
        {"utf16_be_no_bom", toUtf16(kEncodedText, true, false)},
        {"utf16_le_no_bom", toUtf16(kEncodedText, false, false)},
        {"utf8_bom", "\xEF\xBB\xBF" + kEncodedText},
        {"utf8", kEncodedText},
    };
}

class EncodedPropertyList : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(EncodedPropertyList, ReadsTheSameTree) {
    const std::string& b = GetParam().bytes;
    PropertyListError e;
    // No encoding is passed, so the parser has to work it out from the bytes.
    Ref<NSObject> root = PropertyList::parseBytes(b.data(), b.size(), &e);
    ASSERT_TRUE(root) << e.message;
    auto* d = as<NSDictionary>(root.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(stringForKey(d, "note")->UTF8String(), "F\xE2\x99\xAF");
    EXPECT_EQ(arrayForKey(d, "Werckmeister III")->count(), 2u);

    const std::string dir = makeTempDir("plist-encoded");
    ASSERT_TRUE(writeBytes(dir + "/list.txt", b));
    Ref<NSObject> fromFile = PropertyList::parseFile(dir + "/list.txt", &e);
    ASSERT_TRUE(fromFile) << e.message;
    // Compares the whole trees, so reading from a file must agree with reading the same bytes from
    // memory.
    EXPECT_TRUE(fromFile->isEqual(root.get()));
}

INSTANTIATE_TEST_SUITE_P(PropertyListReader, EncodedPropertyList, ::testing::ValuesIn(encodedCases()),
                         lumo::test::CaseName());

TEST(PropertyListReader, UndecodableBytesFailCleanly) {
    PropertyListError e;
    const std::string odd = toUtf16("(a)", true, true) + "x";
    EXPECT_FALSE(PropertyList::parseBytes(odd.data(), odd.size(), &e));
    EXPECT_EQ(e.line, 0u);
    EXPECT_FALSE(e.message.empty());
    // The length is given because of the NUL inside. After the little-endian mark, 00 D8 is the
    // unit 0xD800, a high surrogate with no partner.
    const std::string lone("\xFF\xFE\x00\xD8", 4);
    EXPECT_FALSE(PropertyList::parseBytes(lone.data(), lone.size(), &e));
    EXPECT_FALSE(PropertyList::parseFile(makeTempDir("plist-missing") + "/none.plist", &e));
    // The same error record served the earlier failures, so this also shows that a new failure
    // replaces the old message.
    EXPECT_NE(e.message.find("cannot read"), std::string::npos);
}

}  // namespace
