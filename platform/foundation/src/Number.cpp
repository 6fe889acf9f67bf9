/*
 * Boxes a bool, an integer or a real in one immutable-looking value object and converts it on
 * request. The factories record which kind was given, and the accessors, comparison and text
 * choose the stored integer or the stored double by that kind. Conversions to a narrower integer
 * go through saturate or explicit bounds, so they clamp instead of wrapping.
 */
#include "foundation/Collections.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

template <class I>
I saturate(double d) {
    // NaN fails both range tests below, and casting it to an integer is undefined, so it becomes 0
    // here.
    if (std::isnan(d)) return 0;
    // Compare against the power of two just past the range: exact in double.
    const double hi = std::ldexp(1.0, std::numeric_limits<I>::digits);
    if (d >= hi) return std::numeric_limits<I>::max();
    if (d < -hi) return std::numeric_limits<I>::min();
    return static_cast<I>(d);  // truncates toward zero
}

}  // namespace

Ref<NSNumber> NSNumber::numberWithBool(bool v) { return Ref<NSNumber>::adopt(new NSNumber(Kind::Bool, v ? 1 : 0, v ? 1.0 : 0.0)); }
Ref<NSNumber> NSNumber::numberWithInt(int64_t v) {
    return Ref<NSNumber>::adopt(new NSNumber(Kind::Integer, v, static_cast<double>(v)));
}
Ref<NSNumber> NSNumber::numberWithDouble(double v) {
    return Ref<NSNumber>::adopt(new NSNumber(Kind::Real, saturate<int64_t>(v), v));
}
// The float is widened exactly, so its text shows the float's true value: 0.1f is described as
// 0.10000000149011612.
Ref<NSNumber> NSNumber::numberWithFloat(float v) { return numberWithDouble(static_cast<double>(v)); }

bool NSNumber::boolValue() const { return mKind == Kind::Real ? mReal != 0.0 : mInt != 0; }

int32_t NSNumber::intValue() const {
    if (mKind == Kind::Real) return saturate<int32_t>(mReal);
    if (mInt > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (mInt < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(mInt);
}

int64_t NSNumber::longLongValue() const { return mKind == Kind::Real ? saturate<int64_t>(mReal) : mInt; }

float NSNumber::floatValue() const {
    // An integer is converted straight from mInt; going through the double would round large
    // values twice.
    return mKind == Kind::Real ? static_cast<float>(mReal) : static_cast<float>(mInt);
}

double NSNumber::doubleValue() const { return mKind == Kind::Real ? mReal : static_cast<double>(mInt); }

const char* NSNumber::className() const { return "NSNumber"; }

bool NSNumber::isEqual(const NSObject* other) const {
    const auto* n = dynamic_cast<const NSNumber*>(other);
    if (n == nullptr) return false;
    // Identity comes first, so a NaN number equals itself although two separate NaN numbers do not
    // compare equal.
    if (n == this) return true;
    // By value, as the platform compares numbers; integers exactly, and a real
    // equals an integer only when it is that integer.
    if (mKind != Kind::Real && n->mKind != Kind::Real) return mInt == n->mInt;
    if (mKind == Kind::Real && n->mKind == Kind::Real) return mReal == n->mReal;
    const NSNumber& real = mKind == Kind::Real ? *this : *n;
    const NSNumber& integer = mKind == Kind::Real ? *n : *this;
    const double r = real.mReal;
    // The bounds are -2^63 and 2^63, the upper one excluded, and must be tested before the cast,
    // which is undefined outside them. 3.0 equals integer 3, while 3.5 fails the trunc test.
    return r == std::trunc(r) && r >= -9223372036854775808.0 && r < 9223372036854775808.0 &&
           static_cast<int64_t>(r) == integer.mInt;
}

std::string NSNumber::description() const {
    if (mKind == Kind::Bool) return mInt ? "1" : "0";
    if (mKind == Kind::Integer) return std::to_string(mInt);
    // Shortest text that reads back as the same double; no locale involved.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, mReal);
    return std::string(buf, r.ptr);
}
