/*
 * Turns JSON text into a tree of JsonValue by recursive descent: one cursor moves forward over the
 * text, and the first character of a value picks how it is read. Nested values go through the same
 * routine and share the cursor. A rejected text ends in a std::runtime_error giving the cursor's
 * offset, so no partial tree comes back. Lookups on the finished tree search its members in order.
 */
#include "MiniJson.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace hosttest {
namespace {

struct Parser {
    std::string_view s;
    size_t i = 0;

    [[noreturn]] void fail(const char* what) {
        throw std::runtime_error(std::string("JSON: ") + what + " at " + std::to_string(i));
    }
    void space() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }
    // Skips white space even when it then returns false, so brackets, commas and colons may have
    // space before them.
    bool take(char c) {
        space();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    std::string string() {
        if (!take('"')) fail("string expected");
        std::string out;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size()) fail("bad escape");
            char e = s[i++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'u': {
                unsigned code = unsigned(std::strtoul(std::string(s.substr(i, 4)).c_str(), nullptr, 16));
                i += 4;
                if (code < 0x80) out += char(code); else fail("non-ASCII escape");
                break;
            }
            default: out += e;
            }
        }
        if (i >= s.size()) fail("unterminated string");
        ++i;
        return out;
    }
    JsonValue value() {
        space();
        JsonValue v;
        if (i >= s.size()) fail("value expected");
        char c = s[i];
        if (c == '{') {
            ++i;
            v.kind = JsonValue::Kind::Object;
            if (take('}')) return v;
            // A comma must be followed by another member: {"a":1,} fails in string() at the
            // closing brace.
            do {
                space();
                std::string key = string();
                if (!take(':')) fail("':' expected");
                v.members.emplace_back(key, value());
            } while (take(','));
            if (!take('}')) fail("'}' expected");
        } else if (c == '[') {
            ++i;
            v.kind = JsonValue::Kind::Array;
            if (take(']')) return v;
            do v.items.push_back(value());
            while (take(','));
            if (!take(']')) fail("']' expected");
        } else if (c == '"') {
            v.kind = JsonValue::Kind::String;
            v.text = string();
        } else if (s.substr(i, 4) == "true" || s.substr(i, 5) == "false") {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = s[i] == 't';
            i += v.boolean ? 4 : 5;
        } else if (s.substr(i, 4) == "null") {
            i += 4;
        } else {
            size_t start = i;
            while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == '+' ||
                                    s[i] == '.' || s[i] == 'e' || s[i] == 'E'))
                ++i;
            if (i == start) fail("unexpected character");
            v.kind = JsonValue::Kind::Number;
            v.text = std::string(s.substr(start, i - start));
            char* end = nullptr;
            v.number = std::strtod(v.text.c_str(), &end);
            // strtod() has to use up the whole text: 1-2 passes the character scan above but stops
            // at the minus sign.
            if (*end) fail("bad number");
        }
        return v;
    }
};

}  // namespace

// The first of several equal keys wins, and a value without members gives null. The pointer leads
// into `members`, so it must not outlive this value.
const JsonValue* JsonValue::find(std::string_view key) const {
    for (const auto& [k, v] : members)
        if (k == key) return &v;
    return nullptr;
}

const JsonValue& JsonValue::operator[](std::string_view key) const {
    const JsonValue* v = find(key);
    if (!v) throw std::runtime_error("JSON: no key " + std::string(key));
    return *v;
}

JsonValue parseJson(std::string_view text) {
    Parser p{text};
    JsonValue v = p.value();
    p.space();
    // White space may follow the value, but "1 2" fails here at offset 2.
    if (p.i != text.size()) p.fail("trailing text");
    return v;
}

std::vector<JsonValue> parseJsonLines(const std::string& text) {
    std::vector<JsonValue> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // For "1\n\n2" the ranges are 0-1, 2-2 (skipped as empty) and 3-4. A line holding just
        // spaces is not empty and throws.
        if (end > start) out.push_back(parseJson(std::string_view(text).substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

}  // namespace hosttest
