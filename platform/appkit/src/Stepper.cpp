/*
 * Holds a number within a range and moves it by a fixed step when the user presses one of two
 * stacked buttons. The setters keep the minimum at or below the maximum and clamp the value again
 * after each change, without sending an action. The user methods do their own limiting, because a
 * step past the end may wrap, and then send the action.
 */
#include "appkit/Stepper.h"

#include "ControlStyle.h"

#include <climits>

using namespace appkit_internal;

void NSStepper::clampValue() {
    if (mValue < mMin) mValue = mMin;
    if (mValue > mMax) mValue = mMax;
}

void NSStepper::setMinValue(double v) {
    if (!std::isfinite(v)) return;
    mMin = v;
    // A minimum above the maximum drags the maximum along: with a range of 0 to 10,
    // setMinValue(20) gives 20 to 20 and a value of 20.
    if (mMax < mMin) mMax = mMin;
    clampValue();
}

void NSStepper::setMaxValue(double v) {
    if (!std::isfinite(v)) return;
    mMax = v;
    if (mMin > mMax) mMin = mMax;
    clampValue();
}

void NSStepper::setIncrement(double v) {
    if (std::isfinite(v) && v > 0) mIncrement = v;
}

void NSStepper::setDoubleValue(double v) {
    // Only NaN is refused, as clamping could not order it; an infinity ends up at the nearer
    // limit.
    if (v != v) return;
    mValue = v;
    clampValue();
}

int NSStepper::intValue() const {
    // The limits are tested before the cast because converting a double outside the range of int
    // is undefined. The cast drops the fraction, so -2.7 gives -2.
    if (mValue >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (mValue <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(mValue);
}

bool NSStepper::userIncrement() {
    if (!mEnabled) return false;
    double v = mValue + mIncrement;
    // With a range of 0 to 10, a step of 3 and a value of 9, the sum 12 becomes 0 when wrapping
    // and 10 otherwise; the excess is not carried over.
    if (v > mMax) v = mWraps ? mMin : mMax;
    mValue = v;
    sendAction();
    return true;
}

bool NSStepper::userDecrement() {
    if (!mEnabled) return false;
    double v = mValue - mIncrement;
    if (v < mMin) v = mWraps ? mMax : mMin;
    mValue = v;
    sendAction();
    return true;
}

void NSStepper::drawRect(const NSRect&) {
    const NSRect b = bounds();
    // Rounding down keeps both boxes on whole points: a height of 23 gives two of 11, with one
    // free point between them.
    const double half = std::floor(b.size.height / 2);
    const NSRect up = NSMakeRect(0, b.size.height - half, b.size.width, half);
    const NSRect down = NSMakeRect(0, 0, b.size.width, half);
    style::Rgba glyph = style::kGlyph;
    if (!mEnabled) glyph.a *= style::kDisabledAlpha;
    for (const NSRect& r : {up, down}) style::drawBox(r, 3, style::kButtonTop, style::kButtonBottom, style::kButtonBorder);
    const double w = std::max(2.0, std::floor(b.size.width / 5));
    style::drawTriangle(NSMakePoint(NSMidX(up), NSMidY(up)), w, w, true, glyph);
    style::drawTriangle(NSMakePoint(NSMidX(down), NSMidY(down)), w, w, false, glyph);
}

void NSStepper::inspectState(NSDictionary* state) const {
    NSControl::inspectState(state);
    state->setObject(NSNumber::numberWithDouble(mValue).get(), "value");
    state->setObject(NSNumber::numberWithDouble(mMin).get(), "min");
    state->setObject(NSNumber::numberWithDouble(mMax).get(), "max");
    state->setObject(NSNumber::numberWithDouble(mIncrement).get(), "increment");
}

const char* NSStepper::className() const { return "NSStepper"; }
