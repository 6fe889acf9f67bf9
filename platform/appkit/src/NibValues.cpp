/*
 * Turns property-list values into numbers, truth values or text, refusing whatever does not fit
 * exactly. Integers are read through the number conversion and then narrowed. When a conversion
 * fails, *out keeps its old value, so a caller can preset a default.
 */
#include "NibValues.h"

#include <charconv>
#include <cmath>

namespace appkit_internal {

namespace {
// The whole text (blanks around it allowed) as a finite number, read without
// the process locale.
bool parseNumber(std::string_view text, double* out) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // std::from_chars accepts a minus sign but no plus, so "+5" has to lose its sign first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Parsing must reach the end of the text, which refuses "12px". The words "inf" and "nan" do
    // parse, so they need the finite test.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}
}  // namespace

bool numberValue(const NSObject* v, double* out) {
    if (const NSNumber* n = as<NSNumber>(v)) {
        // A typed truth value is not taken as 0 or 1.
        if (n->kind() == NSNumber::Kind::Bool || !std::isfinite(n->doubleValue())) return false;
        *out = n->doubleValue();
        return true;
    }
    if (const NSString* s = as<NSString>(v)) return parseNumber(s->view(), out);
    return false;
}

bool integerValue(const NSObject* v, long* out) {
    double d = 0;
    // "3.0" gives 3 and "3.5" fails. Up to 1e15 a double holds every whole number exactly, and the
    // cast fits a 64-bit long.
    if (!numberValue(v, &d) || d != std::floor(d) || std::fabs(d) > 1e15) return false;
    *out = static_cast<long>(d);
    return true;
}

bool boolValue(const NSObject* v, bool* out) {
    if (const NSNumber* n = as<NSNumber>(v)) {
        // A real number is refused even when it is 0 or 1.
        if (n->kind() == NSNumber::Kind::Real) return false;
        *out = n->boolValue();
        return true;
    }
    const NSString* s = as<NSString>(v);
    if (!s) return false;
    const std::string_view t = s->view();
    // The comparison is exact, so "Yes" or " YES" is refused.
    if (t == "YES" || t == "true" || t == "1") { *out = true; return true; }
    if (t == "NO" || t == "false" || t == "0") { *out = false; return true; }
    return false;
}

const NSString* stringValue(const NSObject* v) { return as<NSString>(v); }

std::string describeKind(const NSObject* v) {
    if (!v) return "nothing";
    if (as<NSString>(v)) return "a string";
    if (as<NSNumber>(v)) return "a number";
    if (as<NSArray>(v)) return "an array";
    if (as<NSDictionary>(v)) return "a dictionary";
    if (as<NSData>(v)) return "data";
    return std::string("a ") + v->className();
}

}  // namespace appkit_internal
