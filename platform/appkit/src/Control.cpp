/*
 * Holds the target, action, font, alignment and enabled state of a control, and marks it for
 * redrawing when a setter changes how it looks. sendAction() leaves it to ClassRegistry to find
 * the handler from the target's class.
 */
#include "appkit/Control.h"

#include "appkit/ClassRegistry.h"

bool NSControl::sendAction() {
    if (!mTarget || mAction.empty()) return false;
    Ref<NSControl> keep = Ref<NSControl>::retain(this);  // the action may remove us
    return ClassRegistry::sendAction(mAction, mTarget, this);
}

void NSControl::setEnabled(bool enabled) {
    if (enabled == mEnabled) return;
    mEnabled = enabled;
    setNeedsDisplay(true);
}

void NSControl::setFont(NSFont* font) {
    mFont = Ref<NSFont>::retain(font);
    setNeedsDisplay(true);
}

// An unset font is filled in with the 13-point system font on first use, even through this const
// getter.
NSFont* NSControl::font() const {
    if (!mFont) mFont = NSFont::systemFontOfSize(13);
    return mFont.get();
}

void NSControl::setAlignment(NSTextAlignment a) {
    if (a == mAlignment) return;
    mAlignment = a;
    setNeedsDisplay(true);
}

void NSControl::inspectState(NSDictionary* state) const {
    NSView::inspectState(state);
    state->setObject(NSNumber::numberWithBool(mEnabled).get(), "enabled");
    if (!mAction.empty()) state->setObject(NSString::stringWithUTF8String(mAction.c_str()).get(), "action");
}

const char* NSControl::className() const { return "NSControl"; }
