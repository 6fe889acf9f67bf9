#include "JsonReader.h"

#include "core/TextFormat.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace lumo::json {

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : mText(text) {}

    JsonValue document() {
        JsonValue v = value(0);
        space();
        if (mPos != mText.size()) fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string("JSON: ") + what + " at byte " + std::to_string(mPos));
    }
    void space() {
        while (mPos < mText.size() && std::isspace(static_cast<unsigned char>(mText[mPos]))) ++mPos;
    }
    bool take(char c) {
        space();
        if (mPos < mText.size() && mText[mPos] == c) {
            ++mPos;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail("unexpected character");
    }
    bool word(std::string_view w) {
        if (mText.substr(mPos, w.size()) != w) return false;
        mPos += w.size();
        return true;
    }

    JsonValue value(int depth) {
        if (depth > 64) fail("nesting too deep");
        space();
        if (mPos >= mText.size()) fail("value expected");
        JsonValue v;
        const char c = mText[mPos];
        if (c == '{') {
            ++mPos;
            v.kind = JsonValue::Kind::Object;
            if (take('}')) return v;
            do {
                space();
                std::string key = str();
                expect(':');
                v.members.emplace_back(std::move(key), value(depth + 1));
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            ++mPos;
            v.kind = JsonValue::Kind::Array;
            if (take(']')) return v;
            do v.items.push_back(value(depth + 1));
            while (take(','));
            expect(']');
        } else if (c == '"') {
            v.kind = JsonValue::Kind::String;
            v.text = str();
        } else if (word("true")) {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
        } else if (word("false")) {
            v.kind = JsonValue::Kind::Bool;
        } else if (word("null")) {
        } else {
            v.kind = JsonValue::Kind::Number;
            const char* begin = mText.data() + mPos;
            const auto [end, ec] = std::from_chars(begin, mText.data() + mText.size(), v.number);
            if (ec != std::errc() || end == begin) fail("number expected");
            v.text.assign(begin, end);
            mPos += static_cast<size_t>(end - begin);
        }
        return v;
    }

    std::string str() {
        if (mPos >= mText.size() || mText[mPos] != '"') fail("string expected");
        ++mPos;
        std::string out;
        while (mPos < mText.size() && mText[mPos] != '"') {
            char c = mText[mPos++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (mPos >= mText.size()) break;
            c = mText[mPos++];
            switch (c) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    if (mPos + 4 > mText.size()) fail("short \\u escape");
                    const unsigned code = static_cast<unsigned>(std::strtoul(std::string(mText.substr(mPos, 4)).c_str(), nullptr, 16));
                    mPos += 4;
                    // The escaped code unit as UTF-8 (the core's encoder writes nothing for 0).
                    if (code == 0) out += '\0';
                    else core::appendCodeUnit(out, static_cast<char16_t>(code));
                    break;
                }
                default: out += c;
            }
        }
        if (mPos >= mText.size()) fail("unterminated string");
        ++mPos;
        return out;
    }

    std::string_view mText;
    size_t mPos = 0;
};

}  // namespace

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

std::optional<double> JsonValue::numberAt(std::string_view key) const {
    const JsonValue* v = find(key);
    if (!v || v->kind != Kind::Number) return std::nullopt;
    return v->number;
}

std::string JsonValue::stringAt(std::string_view key) const {
    const JsonValue* v = find(key);
    return v && v->kind == Kind::String ? v->text : std::string();
}

JsonValue parseJson(std::string_view text) { return Reader(text).document(); }

std::vector<JsonValue> parseJsonLines(std::string_view text) {
    std::vector<JsonValue> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.push_back(parseJson(text.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

}  // namespace lumo::json
