/*
 * Reads a number from the start of a text in two stages. decimalPrefix finds the longest prefix
 * that has the form of a decimal number, and parseMatched converts just that piece with
 * from_chars, which ignores the locale. toInt32 does its own scan, because it wants only digits
 * and clamps as it goes. Text without a number gives zero from the three conversions.
 */
#include "NumberText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

namespace numtext {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipBlanks(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    return i;
}

// from_chars answers out of range without telling which way: the decimal
// magnitude of the number (its exponent plus the digits before the point, less
// leading zeros after it) decides between overflow and underflow.
template <class T>
T parseMatched(std::string_view t) {
    T value{};
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    if (r.ec == std::errc()) return value;
    // A mantissa of zeros never overflows.
    const bool negative = !t.empty() && t[0] == '-';
    // The scan below gathers the decimal magnitude. For "0.001e400" the two zeros after the point
    // give -2 and the exponent 400, so the sum 398 means overflow; "1e-400" gives 1 - 400 and
    // means underflow.
    bool mantissaZero = true;
    long long exp10 = 0;
    long long digitsBeforePoint = 0;
    bool seenPoint = false;
    bool leading = true;
    size_t i = negative ? 1 : 0;
    for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
        if (t[i] == '.') {
            seenPoint = true;
            continue;
        }
        if (t[i] != '0') mantissaZero = false;
        if (leading && t[i] == '0') {
            if (seenPoint) --digitsBeforePoint;
            continue;
        }
        leading = false;
        if (!seenPoint) ++digitsBeforePoint;
    }
    if (i < t.size()) {
        ++i;
        bool expNegative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) expNegative = t[i++] == '-';
        for (; i < t.size(); ++i) {
            // The exponent stops growing once it reaches a thousand million, so a very long run of
            // exponent digits cannot overflow exp10.
            if (exp10 < 1000000000LL) exp10 = exp10 * 10 + (t[i] - '0');
        }
        if (expNegative) exp10 = -exp10;
    }
    const T zero = negative ? -T(0) : T(0);
    if (mantissaZero) return zero;
    const bool overflow = exp10 + digitsBeforePoint > 0;
    if (overflow) return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return zero;
}

}  // namespace

Match decimalPrefix(std::string_view s) {
    size_t i = skipBlanks(s);
    size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        // from_chars refuses a leading '+', so the match starts after it; a '-' stays inside the
        // match.
        if (s[i] == '+') start = i + 1;
        ++i;
    }
    const size_t digitsStart = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    size_t mantissaDigits = i - digitsStart;
    if (i < s.size() && s[i] == '.') {
        size_t j = i + 1;
        while (j < s.size() && isDigit(s[j])) ++j;
        mantissaDigits += j - i - 1;
        i = j;
    }
    // At least one digit is needed on either side of the point: ".5" and "5." match, while "-",
    // "." and "inf" do not.
    if (mantissaDigits == 0) return {};
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        // An exponent counts only with a digit in it; otherwise i stays before the 'e', so "12em"
        // matches "12" and "3e+" matches "3".
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j])) ++j;
            i = j;
        }
    }
    return {s.substr(start, i - start), true};
}

float toFloat(std::string_view s) {
    const Match m = decimalPrefix(s);
    return m.matched ? parseMatched<float>(m.text) : 0.0f;
}

double toDouble(std::string_view s) {
    const Match m = decimalPrefix(s);
    return m.matched ? parseMatched<double>(m.text) : 0.0;
}

int32_t toInt32(std::string_view s) {
    size_t i = skipBlanks(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        v = v * 10 + (s[i] - '0');
        // The clamp is 2147483648, one past INT32_MAX, so that "-2147483648" still comes out
        // exactly; without a minus sign the check below lowers it to INT32_MAX. Clamping at each
        // digit also keeps v from overflowing on long input.
        if (v > static_cast<long long>(INT32_MAX) + 1) v = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace numtext
