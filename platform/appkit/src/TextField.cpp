/*
 * Shows a line of text that may also stand for a number. All value setters end in setText(), which
 * records the text together with the number it was made from, or with none when a string was
 * given. The numeric getters prefer that number and parse the text only when there is none, so
 * formatting costs no precision. Input from the user replaces the text like a program call but
 * needs an editable, enabled field and sends the action.
 */
#include "appkit/TextField.h"

#include "ControlStyle.h"

#include <climits>

using namespace appkit_internal;

void NSTextField::setText(Ref<NSString> s, bool numeric, double number) {
    // Stored before the early return because equal texts can stand for different numbers: 1 and
    // 1.0000001 both print as "1" with %g.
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
    // With 2 digits, 3.14159 is shown as "3.14" while doubleValue() still returns 3.14159. A digit
    // count of -1 selects %g.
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
    // NaN is the one value unequal to itself. It would pass both limit tests below and reach the
    // cast, where the result is undefined.
    if (!(mNumber == mNumber)) return 0;
    if (mNumber >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (mNumber <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(mNumber);
}

void NSTextField::setFractionDigits(int digits) {
    // Negative counts all become -1 and those above 12 become 12. The text is then made again from
    // the stored number, so 1.2345 shown as "1.23" becomes "1.2345" when the count goes from 2 to
    // 4. Text set as a string is left alone.
    mFractionDigits = digits < 0 ? -1 : (digits > 12 ? 12 : digits);
    if (mHasNumber) setDoubleValue(mNumber);
}

void NSTextField::setEditable(bool editable) {
    if (editable == mEditable) return;
    mEditable = editable;
    // This goes one way: making the field read-only again leaves the background on.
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
    // The typed text drops any stored number, so the getters parse it from here on. The action
    // follows the change, so its receiver sees the new text.
    setStringValue(text);
    sendAction();
    return true;
}

void NSTextField::setEditingState(bool editing, size_t caret, bool allSelected) {
    if (editing == mEditing && caret == mCaret && allSelected == mAllSelected) return;
    mEditing = editing;
    mCaret = caret;
    mAllSelected = allSelected;
    setNeedsDisplay(true);
}

void NSTextField::drawRect(const NSRect&) {
    NSRect r = bounds();
    if (mDrawsBackground) {
        // The border doubles as the focus ring while editing. With a background the text area
        // loses 6 points on the left and right; without one it starts at the edge.
        style::drawBox(r, 3, style::kFieldFill, style::kFieldFill, mEditing ? style::kFocusRing : style::kFieldBorder);
        r = NSInsetRect(r, 6, 0);
    }
    const std::string_view text = mText->view();
    // Drawn before the text so that the selection lies behind the letters.
    if (mEditing) drawEditing(text, r);
    Ref<NSColor> colour = Ref<NSColor>::retain(textColor());
    if (!mEnabled) colour = colour->colorWithAlphaComponent(colour->alphaComponent() * style::kDisabledAlpha);
    style::drawText(text, r, font(), colour.get(), mAlignment);
}

// The selection behind the text, or the caret, one line high.
void NSTextField::drawEditing(std::string_view text, const NSRect& r) const {
    NSGraphicsContext* c = NSGraphicsContext::currentContext();
    const NSFont* f = font();
    if (!c || !f) return;
    const double x = style::textStartX(text, r, f, mAlignment);
    // If ascender and descender add up to 13.3 in a field 22 high, both candidates are 18, and the
    // mark starts 2 points above the bottom of r.
    const double lineHeight = std::min(r.size.height - 4, std::ceil(f->ascender() + f->descender()) + 4);
    const double y = r.origin.y + (r.size.height - lineHeight) / 2;
    NSRect mark;
    style::Rgba colour = style::kFocusRing;
    if (mAllSelected && !text.empty()) {
        mark = NSMakeRect(std::floor(x) - 1, y, std::ceil(f->widthOfString(text)) + 2, lineHeight);
        colour = style::kSelection;
    } else {
        // mCaret counts bytes of the UTF-8 text, not characters, and one beyond the end is taken
        // as the end. An empty text with everything selected also comes here and shows a caret.
        const double at = x + f->widthOfString(text.substr(0, std::min(mCaret, text.size())));
        mark = NSMakeRect(std::round(at), y, 1, lineHeight);
    }
    const NSRect d = c->deviceRect(mark);
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    cairo_rectangle(cr, d.origin.x, d.origin.y, d.size.width, d.size.height);
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
    cairo_fill(cr);
    cairo_restore(cr);
}

void NSTextField::inspectState(NSDictionary* state) const {
    NSControl::inspectState(state);
    state->setObject(mText.get(), "text");
    state->setObject(NSNumber::numberWithBool(mEditable).get(), "editable");
}

const char* NSTextField::className() const { return "NSTextField"; }
