#include "appkit/TextField.h"

#include "ControlStyle.h"

#include <climits>

using namespace appkit_internal;

void NSTextField::setText(Ref<NSString> s, bool numeric, double number) {
    mHasNumber = numeric;
    mNumber = number;
    if (s->UTF8String() == mText->UTF8String()) return;
    mText = std::move(s);
    setNeedsDisplay(true);
}

void NSTextField::setStringValue(const NSString* s) {
    setText(s ? Ref<NSString>::retain(const_cast<NSString*>(s)) : make<NSString>(std::string()), false, 0);
}

void NSTextField::setStringValue(std::string_view utf8) {
    setText(make<NSString>(std::string(utf8)), false, 0);
}

void NSTextField::setDoubleValue(double v) {
    Ref<NSString> text = mFractionDigits >= 0 ? NSString::stringWithFormat("%.*f", mFractionDigits, v)
                                              : NSString::stringWithFormat("%g", v);
    setText(std::move(text), true, v);
}

void NSTextField::setFloatValue(float v) { setDoubleValue(static_cast<double>(v)); }

void NSTextField::setIntValue(int v) { setText(make<NSString>(std::to_string(v)), true, v); }

double NSTextField::doubleValue() const { return mHasNumber ? mNumber : mText->doubleValue(); }

float NSTextField::floatValue() const {
    return mHasNumber ? static_cast<float>(mNumber) : mText->floatValue();
}

int NSTextField::intValue() const {
    if (!mHasNumber) return mText->intValue();
    if (!(mNumber == mNumber)) return 0;
    if (mNumber >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (mNumber <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(mNumber);
}

void NSTextField::setFractionDigits(int digits) {
    mFractionDigits = digits < 0 ? -1 : (digits > 12 ? 12 : digits);
    if (mHasNumber) setDoubleValue(mNumber);
}

void NSTextField::setEditable(bool editable) {
    if (editable == mEditable) return;
    mEditable = editable;
    if (editable) mDrawsBackground = true;
    setNeedsDisplay(true);
}

void NSTextField::setTextColor(const NSColor* colour) {
    mTextColor = Ref<NSColor>::retain(const_cast<NSColor*>(colour));
    setNeedsDisplay(true);
}

NSColor* NSTextField::textColor() const { return mTextColor ? mTextColor.get() : NSColor::textColor(); }

void NSTextField::setDrawsBackground(bool draws) {
    if (draws == mDrawsBackground) return;
    mDrawsBackground = draws;
    setNeedsDisplay(true);
}

bool NSTextField::userSetStringValue(std::string_view text) {
    if (!mEditable || !mEnabled) return false;
    setStringValue(text);
    sendAction();
    return true;
}

void NSTextField::drawRect(const NSRect&) {
    NSRect r = bounds();
    if (mDrawsBackground) {
        style::drawBox(r, 3, style::kFieldFill, style::kFieldFill, style::kFieldBorder);
        r = NSInsetRect(r, 6, 0);
    }
    Ref<NSColor> colour = Ref<NSColor>::retain(textColor());
    if (!mEnabled) colour = colour->colorWithAlphaComponent(colour->alphaComponent() * style::kDisabledAlpha);
    style::drawText(mText->view(), r, font(), colour.get(), mAlignment);
}

void NSTextField::inspectState(NSDictionary* state) const {
    NSControl::inspectState(state);
    state->setObject(mText.get(), "text");
    state->setObject(NSNumber::numberWithBool(mEditable).get(), "editable");
}

const char* NSTextField::className() const { return "NSTextField"; }
