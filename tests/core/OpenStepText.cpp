/*
 * Turns the temperament resource from raw bytes into the tables the tests use. Bytes read from a
 * file are decoded to UTF-8, a small recursive-free parser splits the text into named lists of
 * strings, and the strings become floats, then sorted entries for the core builder. Malformed
 * input ends the decoding or parsing with an empty optional, but a list element that is not a
 * number becomes 0. The built-in text is already a string, so it enters at the parsing step.
 */
#include "OpenStepText.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/TextFormat.h"

namespace lumo::core::test {

std::optional<std::string> decodeUtf16WithBom(std::string_view bytes) {
    // The length must be even because a UTF-16 unit takes two bytes. A mark with nothing after it
    // is accepted and gives an empty string.
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return std::nullopt;
    // Plain char may be signed, and then 0xFF would compare as -1 and no mark would be recognised.
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    bool little;
    if (b0 == 0xFF && b1 == 0xFE)
        little = true;
    else if (b0 == 0xFE && b1 == 0xFF)
        little = false;
    else
        return std::nullopt;
    std::string out;
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[i + (little ? 0 : 1)]);
        const auto hi = static_cast<unsigned char>(bytes[i + (little ? 1 : 0)]);
        // In little-endian text the bytes 41 00 give lo = 0x41 and hi = 0, the letter A; in
        // big-endian text the same letter is stored as 00 41.
        const auto unit = static_cast<char16_t>(hi << 8 | lo);
        if (unit >= 0xD800 && unit <= 0xDFFF) return std::nullopt;  // the resource needs no astral characters
        appendCodeUnit(out, unit);
        // Adds the NUL byte for a zero unit here, which relies on appendCodeUnit writing nothing
        // for it; otherwise the output would hold two.
        if (unit == 0) out += '\0';
    }
    return out;
}

namespace {

// A cursor over the text that skips blanks and comments before each token. It holds a view, so the
// text must outlive it.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Returns false for a block comment that is never closed; the callers treat that as a failed
    // match.
    bool skipBlanksAndComments() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                const auto end = text_.find('\n', pos_);
                // Stops on the newline itself, which the next round skips as a blank.
                pos_ = end == std::string_view::npos ? text_.size() : end;
            } else if (text_.substr(pos_, 2) == "/*") {
                const auto end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) return false;
                pos_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Consumes the character only on a match. Blanks before it are skipped either way, so a failed
    // call can be followed by a try for another character.
    bool expect(char c) {
        if (!skipBlanksAndComments() || pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    bool peek(char c) { return skipBlanksAndComments() && pos_ < text_.size() && text_[pos_] == c; }

    // Reads a quoted or a bare string. A quoted one may be empty, but a bare one needs at least
    // one character, so punctuation or the end of the text gives nothing.
    std::optional<std::string> string() {
        if (!skipBlanksAndComments() || pos_ >= text_.size()) return std::nullopt;
        std::string out;
        if (text_[pos_] == '"') {
            for (++pos_; pos_ < text_.size(); ++pos_) {
                char c = text_[pos_];
                if (c == '"') {
                    ++pos_;
                    return out;
                }
                // The backslash is dropped and the next character taken as it is, apart from n and
                // t. This is how a quote can stand inside a quoted string.
                if (c == '\\') {
                    if (++pos_ >= text_.size()) return std::nullopt;
                    c = text_[pos_];
                    if (c == 'n') c = '\n';
                    if (c == 't') c = '\t';
                }
                out += c;
            }
            return std::nullopt;
        }
        while (pos_ < text_.size() && isBare(text_[pos_])) out += text_[pos_++];
        if (out.empty()) return std::nullopt;
        return out;
    }

    bool atEnd() { return skipBlanksAndComments() && pos_ == text_.size(); }

private:
    static bool isBare(char c) {
        // The slash counts as bare, so "a//b" is one string: comments are recognised only between
        // tokens.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<RawEntry>> parseDictionaryOfArrays(std::string_view text) {
    Reader in(text);
    if (!in.expect('{')) return std::nullopt;
    std::vector<RawEntry> entries;
    // Ends on truncated text as well: peek then fails, string() finds nothing and the function
    // returns.
    while (!in.peek('}')) {
        auto name = in.string();
        if (!name || !in.expect('=') || !in.expect('(')) return std::nullopt;
        std::vector<std::string> elements;
        if (!in.peek(')')) {
            // An empty list is fine, but a comma must be followed by another element, so "(1, )"
            // is refused.
            do {
                auto element = in.string();
                if (!element) return std::nullopt;
                elements.push_back(*element);
            } while (in.expect(','));
        }
        // The semicolon is required after the last entry too.
        if (!in.expect(')') || !in.expect(';')) return std::nullopt;
        // Repeated names are kept as separate entries.
        entries.emplace_back(*name, std::move(elements));
    }
    if (!in.expect('}') || !in.atEnd()) return std::nullopt;
    return entries;
}

float floatValueOf(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    bool negative = false;
    // from_chars accepts neither leading blanks nor a plus sign, so both are consumed beforehand.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    float value = 0.0f;
    // Reading stops at the first character that does not fit, so "1.5x" gives 1.5. The fixed
    // format takes no exponent: "1e3" gives 1.
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc()) return 0.0f;
    return negative ? -value : value;
}

std::vector<TemperamentEntry> entriesFrom(const std::vector<RawEntry>& raw) {
    std::vector<TemperamentEntry> entries;
    for (const auto& [name, elements] : raw) {
        std::vector<float> values;
        for (const auto& e : elements) values.push_back(floatValueOf(e));
        entries.push_back(makeTemperamentEntry(name, values));
    }
    sortTemperamentEntries(entries);
    return entries;
}

std::optional<std::string> readFile(const std::string& path) {
    // Binary mode keeps the bytes untouched; newline translation on Windows would break the byte
    // pairs of UTF-16.
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<TemperamentTable> builtInRows() {
    // The constant has to stay within the subset the parser reads, because the result is used
    // directly.
    const auto raw = parseDictionaryOfArrays(kBuiltInTemperamentsText);
    return buildTemperaments(entriesFrom(*raw)).rows;
}

}  // namespace lumo::core::test
