// Reader for the OpenStep text notation. Recursive descent with a depth bound;
// every loop advances, so time is linear in the input.
#include "foundation/PropertyList.h"

#include "Files.h"
#include "PropertyListLimits.h"
#include "TextDecoding.h"
#include "Utf.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>

namespace {

// Thrown by Parser::fail and caught in PropertyList::parse. pos is a byte offset into the text,
// which locate turns into a line and column only once parsing has failed.
struct Failure {
    size_t pos;
    std::string message;
};

// The characters a string may hold without quotes. '/' is among them, so a comment directly after
// a bare word is not seen as one: "a//b" is a single string.
bool isBareChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// pos must lie inside the text. Visible ASCII is shown in quotes, while blanks and control
// characters are shown by code, so that the message stays readable. Anything above ASCII is
// decoded as a whole character, which relies on the text having been checked as UTF-8.
std::string describeChar(std::string_view s, size_t pos) {
    const auto c = static_cast<unsigned char>(s[pos]);
    if (c >= 0x21 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    char buf[32];
    if (c < 0x80) {
        std::snprintf(buf, sizeof buf, "character 0x%02x", c);
        return buf;
    }
    size_t i = pos;
    bool ok;
    const char32_t cp = utf::next(s, i, ok);
    std::snprintf(buf, sizeof buf, "character U+%04X", static_cast<unsigned>(cp));
    return buf;
}

// A key as messages show it: one line, and short.
std::string shown(const NSString* key) {
    std::string out;
    const std::string& k = key->UTF8String();
    size_t i = 0;
    bool ok;
    size_t chars = 0;
    while (i < k.size() && chars < 40) {
        const size_t start = i;
        const char32_t cp = utf::next(k, i, ok);
        if (cp < 0x20 || cp == 0x7F) out += ' ';
        else out.append(k, start, i - start);
        ++chars;
    }
    // i stops short of the end only when the limit of 40 characters was reached.
    if (i < k.size()) out += "...";
    return "\"" + out + "\"";
}

// Holds the text and one cursor, mPos, that the parse methods share. Each method starts with the
// cursor on the first character of its construct and leaves it just past the last one. Blanks
// between tokens are the callers' job. The text is a view, so the caller's bytes must outlive the
// parser.
class Parser {
public:
    explicit Parser(std::string_view text) : mText(text) {}

    Ref<NSObject> parseDocument() {
        // A UTF-8 byte order mark is stepped over here, since parseValue would reject it as an
        // unexpected character.
        if (mText.size() >= 3 && std::memcmp(mText.data(), "\xEF\xBB\xBF", 3) == 0) mPos = 3;
        skipSpace();
        if (atEnd()) fail(mPos, "no property list in the text");
        Ref<NSObject> root = parseValue(0);
        skipSpace();
        if (!atEnd()) fail(mPos, "unexpected " + describeChar(mText, mPos) + " after the property list");
        return root;
    }

private:
    // Does not return, so methods may end in a call to it without giving a value.
    [[noreturn]] void fail(size_t pos, std::string message) { throw Failure{pos, std::move(message)}; }

    bool atEnd() const { return mPos >= mText.size(); }
    // Yields '\0' past the end, but a NUL in the text looks the same. Only atEnd tells the two
    // apart.
    char peek(size_t ahead = 0) const { return mPos + ahead < mText.size() ? mText[mPos + ahead] : '\0'; }

    void skipSpace() {
        while (!atEnd()) {
            const char c = mText[mPos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++mPos;
            } else if (c == '/' && peek(1) == '/') {
                const size_t end = mText.find('\n', mPos);
                mPos = end == std::string_view::npos ? mText.size() : end + 1;
            } else if (c == '/' && peek(1) == '*') {
                const size_t end = mText.find("*/", mPos + 2);
                if (end == std::string_view::npos) fail(mPos, "unterminated comment");
                mPos = end + 2;
            } else {
                return;
            }
        }
    }

    void checkDepth(size_t depth) {
        // The root has depth 0, so 256 containers inside one another are accepted and the next one
        // fails. Only dictionaries and arrays check, because they alone recurse; a string may
        // still sit at depth 256.
        if (depth >= plist::kMaxDepth)
            fail(mPos, "nesting deeper than " + std::to_string(plist::kMaxDepth) + " levels");
    }

    // Chooses the method by the first character alone. The caller must have skipped blanks and
    // comments, which are not accepted here.
    Ref<NSObject> parseValue(size_t depth) {
        if (atEnd()) fail(mPos, "unexpected end of text, a value was expected");
        const char c = mText[mPos];
        if (c == '{') return parseDictionary(depth);
        if (c == '(') return parseArray(depth);
        if (c == '<') return parseAngle();
        if (c == '"' || c == '\'') return parseQuoted();
        if (isBareChar(c)) return parseBare();
        fail(mPos, "unexpected " + describeChar(mText, mPos) + ", a value was expected");
    }

    Ref<NSObject> parseDictionary(size_t depth) {
        checkDepth(depth);
        // Keeps the place of the brace, so that a dictionary left open is reported where it began
        // and not at the end of the text.
        const size_t open = mPos++;
        auto dict = NSDictionary::dictionary();
        for (;;) {
            skipSpace();
            if (atEnd()) fail(open, "dictionary not closed with '}'");
            if (peek() == '}') {
                ++mPos;
                return dict;
            }
            const char c = peek();
            if (c != '"' && c != '\'' && !isBareChar(c))
                fail(mPos, "unexpected " + describeChar(mText, mPos) + ", a key string was expected");
            // A key is always a string, quoted or bare. Data, numbers in <*...> form and
            // containers were turned away above.
            Ref<NSString> key = c == '"' || c == '\'' ? parseQuoted() : parseBare();
            skipSpace();
            if (peek() != '=' || atEnd()) fail(mPos, "'=' expected after the key " + shown(key.get()));
            ++mPos;
            skipSpace();
            Ref<NSObject> value = parseValue(depth + 1);
            skipSpace();
            // The ';' is required after the last entry too, so "{a = 1}" fails while "{a = 1;}" is
            // accepted.
            if (peek() != ';' || atEnd()) fail(mPos, "';' expected after the value of " + shown(key.get()));
            ++mPos;
            // The entry is stored only once its ';' has been read. The parser does not look for
            // repeated keys; each one is passed on in text order.
            dict->setObject(value.get(), key->view());
        }
    }

    Ref<NSObject> parseArray(size_t depth) {
        checkDepth(depth);
        const size_t open = mPos++;
        auto array = NSArray::array();
        skipSpace();
        // The empty array is handled before the loop, because each turn of the loop demands a
        // value. "()" is therefore accepted, while "(,)" fails in parseValue.
        if (peek() == ')' && !atEnd()) {
            ++mPos;
            return array;
        }
        for (;;) {
            skipSpace();
            if (atEnd()) fail(open, "array not closed with ')'");
            Ref<NSObject> value = parseValue(depth + 1);
            array->addObject(value.get());
            skipSpace();
            if (atEnd()) fail(open, "array not closed with ')'");
            if (peek() == ')') {
                ++mPos;
                return array;
            }
            if (peek() != ',') fail(mPos, "',' or ')' expected in the array");
            ++mPos;
            skipSpace();
            // A trailing comma before ')' is allowed.
            if (peek() == ')' && !atEnd()) {
                ++mPos;
                return array;
            }
        }
    }

    Ref<NSString> parseBare() {
        const size_t start = mPos;
        while (!atEnd() && isBareChar(mText[mPos])) ++mPos;
        // Both callers check the first character with isBareChar, so the string is never empty.
        // Bare digits stay text: 42 gives a string, not a number.
        return make<NSString>(std::string(mText.substr(start, mPos - start)));
    }

    // Reads 1 to 4 hex digits after \U.
    char32_t readUnicodeEscape(size_t escapePos) {
        char32_t v = 0;
        int digits = 0;
        // Stops after four digits, so "\U00e9a" is U+00E9 followed by the letter a. With fewer
        // digits, the first character that is not hex ends the escape.
        while (digits < 4 && !atEnd() && hexValue(mText[mPos]) >= 0) {
            v = v * 16 + static_cast<char32_t>(hexValue(mText[mPos]));
            ++mPos;
            ++digits;
        }
        if (digits == 0) fail(escapePos, "\\U escape without hex digits");
        return v;
    }

    Ref<NSString> parseQuoted() {
        const char quote = mText[mPos];
        const size_t open = mPos++;
        std::string out;
        for (;;) {
            if (atEnd()) fail(open, "string not closed with its quote");
            // Copy the plain run in one go.
            size_t run = mPos;
            while (run < mText.size() && mText[run] != quote && mText[run] != '\\') ++run;
            // May append nothing, when the string is empty or two escapes follow each other.
            out.append(mText.substr(mPos, run - mPos));
            mPos = run;
            if (atEnd()) fail(open, "string not closed with its quote");
            if (mText[mPos] == quote) {
                ++mPos;
                return make<NSString>(std::move(out));
            }
            const size_t escapePos = mPos++;
            if (atEnd()) fail(open, "string not closed with its quote");
            const char e = mText[mPos];
            switch (e) {
            case 'a': out += '\a'; ++mPos; break;
            case 'b': out += '\b'; ++mPos; break;
            case 'f': out += '\f'; ++mPos; break;
            case 'n': out += '\n'; ++mPos; break;
            case 'r': out += '\r'; ++mPos; break;
            case 't': out += '\t'; ++mPos; break;
            case 'v': out += '\v'; ++mPos; break;
            case 'U':
            case 'u': {
                ++mPos;
                char32_t cp = readUnicodeEscape(escapePos);
                if (cp >= 0xDC00 && cp <= 0xDFFF) fail(escapePos, "unpaired surrogate in \\U escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (peek() != '\\' || (peek(1) != 'U' && peek(1) != 'u'))
                        fail(escapePos, "unpaired surrogate in \\U escape");
                    const size_t lowPos = mPos;
                    mPos += 2;
                    const char32_t low = readUnicodeEscape(lowPos);
                    if (low < 0xDC00 || low > 0xDFFF) fail(lowPos, "unpaired surrogate in \\U escape");
                    // Each half carries ten bits. For \UD83D\UDE00 this is 0x10000 + 0xF400 +
                    // 0x200 = 0x1F600, a single character.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                utf::append(out, cp);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    // Up to three octal digits: a character code from 0 to 255.
                    char32_t v = 0;
                    // e is the first digit and has not been consumed yet, so the loop reads it
                    // again. "\101" gives 65, the letter A.
                    for (int k = 0; k < 3 && !atEnd() && mText[mPos] >= '0' && mText[mPos] <= '7'; ++k)
                        v = v * 8 + static_cast<char32_t>(mText[mPos++] - '0');
                    // Three digits can reach 511, so "\400", which is 256, is refused. Codes from
                    // 128 up are appended as characters and take two bytes in UTF-8.
                    if (v > 0xFF) fail(escapePos, "octal escape above \\377");
                    utf::append(out, v);
                } else {
                    // Any other character stands for itself (\" \\ \' and the rest).
                    size_t next = mPos;
                    bool ok;
                    // Moves over the whole character, so that an escaped one outside ASCII is
                    // copied complete and the cursor never stops inside it.
                    utf::next(mText, next, ok);
                    out.append(mText.substr(mPos, next - mPos));
                    mPos = next;
                }
                break;
            }
        }
    }

    Ref<NSObject> parseAngle() {
        const size_t open = mPos++;
        if (peek() == '*' && !atEnd()) return parseTyped(open);
        std::vector<uint8_t> bytes;
        // The first digit of the byte being read, or -1 between bytes. Blanks leave it alone, so
        // "<0 f>" is the single byte 0x0F, and a digit still waiting at '>' means an odd count.
        int high = -1;
        for (;;) {
            if (atEnd()) fail(open, "data not closed with '>'");
            const char c = mText[mPos];
            if (c == '>') {
                if (high >= 0) fail(mPos, "odd number of hex digits in data");
                ++mPos;
                return NSData::dataWithBytes(bytes.data(), bytes.size());
            }
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++mPos;
                continue;
            }
            const int v = hexValue(c);
            if (v < 0) fail(mPos, "unexpected " + describeChar(mText, mPos) + " in data");
            if (high < 0) {
                high = v;
            } else {
                bytes.push_back(static_cast<uint8_t>(high * 16 + v));
                high = -1;
            }
            ++mPos;
        }
    }

    // The whole body as a number, an optional '+' first.
    template <class T>
    T typedNumber(std::string_view body, size_t bodyPos, const std::string& kind, char type) {
        // from_chars accepts a leading '-' but not a '+', so the plus is taken off here.
        if (!body.empty() && body[0] == '+') body.remove_prefix(1);
        T v{};
        const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
        // The number must fill the body: "12x" stops early and is malformed. 9223372036854775808
        // is one more than int64_t holds and is reported as out of range.
        if (body.empty() || r.ec != std::errc() || r.ptr != body.data() + body.size())
            fail(bodyPos, (r.ec == std::errc::result_out_of_range ? kind + " out of range" : "malformed " + kind) +
                              " in <*" + type + "...>");
        return v;
    }

    Ref<NSObject> parseTyped(size_t open) {
        ++mPos;  // '*'
        if (atEnd()) fail(open, "typed value not closed with '>'");
        const char type = mText[mPos++];
        const size_t close = mText.find('>', mPos);
        if (close == std::string_view::npos) fail(open, "typed value not closed with '>'");
        std::string_view body = mText.substr(mPos, close - mPos);
        const size_t bodyPos = mPos;
        // The cursor moves past '>' before the body is examined, so later failures use the saved
        // bodyPos or open and not mPos.
        mPos = close + 1;
        switch (type) {
        case 'I': return NSNumber::numberWithInt(typedNumber<int64_t>(body, bodyPos, "integer", type));
        case 'R': return NSNumber::numberWithDouble(typedNumber<double>(body, bodyPos, "real", type));
        case 'B':
            if (body == "Y") return NSNumber::numberWithBool(true);
            if (body == "N") return NSNumber::numberWithBool(false);
            fail(bodyPos, "<*B...> must be <*BY> or <*BN>");
        default:
            // open is the '<' and open + 1 the '*', so this points at the type letter.
            fail(open + 2, "unknown typed value <*" + std::string(1, type) + "...>");
        }
    }

    std::string_view mText;
    size_t mPos = 0;
};

// Turns a byte offset into a line and column, both counted from 1, with columns in characters and
// not bytes. It scans from the start of the text, which is affordable because it runs once per
// failure.
void locate(std::string_view text, size_t pos, PropertyListError& e) {
    size_t line = 1;
    size_t lineStart = 0;
    if (pos > text.size()) pos = text.size();
    for (size_t i = 0; i < pos; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    e.line = line;
    e.column = utf::codePointCount(text.substr(lineStart, pos - lineStart)) + 1;
}

void setError(PropertyListError* error, size_t line, size_t column, std::string message) {
    if (error == nullptr) return;
    error->line = line;
    error->column = column;
    error->message = std::move(message);
}

}  // namespace

namespace PropertyList {

// Returns nullptr on failure and fills *error if one was given; on success *error is left as it
// was. Line and column 0 mark failures that belong to no place in the text. UTF-8 is checked
// before parsing, because the parser and its messages decode characters without testing them for
// errors.
Ref<NSObject> parse(std::string_view utf8, PropertyListError* error) {
    if (utf8.size() > plist::kMaxTextBytes) {
        setError(error, 0, 0, "property list larger than " + std::to_string(plist::kMaxTextBytes >> 20) + " MiB");
        return nullptr;
    }
    if (const size_t at = utf::firstInvalid(utf8); at != utf8.size()) {
        PropertyListError e;
        locate(utf8, at, e);
        setError(error, e.line, e.column, "invalid UTF-8");
        return nullptr;
    }
    try {
        Parser parser(utf8);
        return parser.parseDocument();
    } catch (const Failure& f) {
        if (error != nullptr) {
            locate(utf8, f.pos, *error);
            error->message = f.message;
        }
    } catch (const std::bad_alloc&) {
        setError(error, 0, 0, "out of memory");
    }
    return nullptr;
}

Ref<NSObject> parseBytes(const void* bytes, size_t length, PropertyListError* error) {
    // UTF-16 spends two bytes on a character that takes one in UTF-8, so twice the limit is let in
    // here. parse then holds the decoded text to the limit itself.
    if (length > plist::kMaxTextBytes * 2) {
        setError(error, 0, 0, "property list larger than " + std::to_string(plist::kMaxTextBytes >> 20) + " MiB");
        return nullptr;
    }
    std::string text;
    if (!text::decodeDetected(bytes, length, text)) {
        setError(error, 0, 0, "the bytes are neither valid UTF-8 nor valid UTF-16");
        return nullptr;
    }
    return parse(text, error);
}

Ref<NSObject> parseFile(const std::string& path, PropertyListError* error) {
    std::string bytes;
    // readFile reports failure only as false. Clearing errno first lets a value of 0 afterwards
    // mean that the size limit, not the system, stopped the reading.
    errno = 0;
    if (!files::readFile(path, bytes, plist::kMaxTextBytes * 2)) {
        const int err = errno;
        setError(error, 0, 0, "cannot read " + path + ": " + (err ? std::strerror(err) : "file too large"));
        return nullptr;
    }
    return parseBytes(bytes.data(), bytes.size(), error);
}

}  // namespace PropertyList
