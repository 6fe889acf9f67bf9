/*
 * Builds JSON by appending to the caller's string. No nesting state is kept: the last character
 * written tells whether a comma is due. Members go through key() and array numbers through
 * element(), while the caller writes the braces and brackets itself.
 */
#include "Json.h"

#include "core/TextFormat.h"

#include <cmath>
#include <cstdio>

namespace lumo::web::json {

namespace {

void comma(std::string& out) {
    // A finished text ends in its quote, so a '[' inside a value is never taken for an opening
    // bracket.
    if (!out.empty() && out.back() != '{' && out.back() != '[') out += ',';
}

}  // namespace

void key(std::string& out, const char* name) {
    comma(out);
    out += '"';
    out += name;
    out += "\":";
}

// The texts are the core's and the interface file's; control characters are
// dropped rather than escaped.
void quoted(std::string& out, std::string_view value) {
    out += '"';
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        if (c < 0x20) continue;
        out += static_cast<char>(c);
    }
    out += '"';
}

void text(std::string& out, const char* name, std::string_view value) {
    key(out, name);
    quoted(out, value);
}

namespace {

void formatted(std::string& out, const char* format, double value) {
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The longest output, such as -1.7976931348623157e+308, takes 24 characters and the
    // terminator.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

}  // namespace

void number(std::string& out, const char* name, float value) {
    key(out, name);
    formatted(out, "%.9g", static_cast<double>(value));
}

void number(std::string& out, const char* name, double value) {
    key(out, name);
    formatted(out, "%.17g", value);
}

void element(std::string& out, double value) {
    comma(out);
    formatted(out, "%.17g", value);
}

void integer(std::string& out, const char* name, int64_t value) {
    key(out, name);
    core::appendInt(out, value);
}

void flag(std::string& out, const char* name, bool value) {
    key(out, name);
    out += value ? "true" : "false";
}

}  // namespace lumo::web::json
