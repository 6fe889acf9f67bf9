#pragma once
// Text fields: a label (not editable) or an entry field (editable). With a
// number format (fractionDigits >= 0) numbers set from code are shown with that
// many decimals and read back as set; otherwise they are shown in the shortest
// form ("%g"). Text is read as a number the locale-independent way (a point).
// [main thread], like every view.
#include "appkit/Control.h"

class NSTextField : public NSControl {
public:
    NSString* stringValue() const { return mText.get(); }  // never nullptr
    const std::string& text() const { return mText->UTF8String(); }
    void setStringValue(const NSString* s);  // nullptr: empty
    void setStringValue(const Ref<NSString>& s) { setStringValue(s.get()); }
    void setStringValue(std::string_view utf8);
    void setFloatValue(float v);
    void setDoubleValue(double v);
    void setIntValue(int v);
    float floatValue() const;
    double doubleValue() const;
    int intValue() const;

    // -1: no number format; n >= 0: "%.<n>f".
    void setFractionDigits(int digits);
    int fractionDigits() const { return mFractionDigits; }

    void setEditable(bool editable);
    bool isEditable() const { return mEditable; }
    void setTextColor(const NSColor* colour);
    NSColor* textColor() const;
    // Editable fields draw a field box; labels draw only their text.
    void setDrawsBackground(bool draws);
    bool drawsBackground() const { return mDrawsBackground; }

    // The person typed `text` and committed it (Return): the field takes the
    // text and sends its action. false (nothing changes) when the field is not
    // editable or not enabled.
    bool userSetStringValue(std::string_view text);

    // While a person edits the field (a window's field editor sets it): a
    // focus ring and either the caret before byte `caret` of the text or,
    // with `allSelected`, the whole text selected. Main thread.
    void setEditingState(bool editing, size_t caret = 0, bool allSelected = false);
    bool isBeingEdited() const { return mEditing; }

    void drawRect(const NSRect& dirtyRect) override;
    void inspectState(NSDictionary* state) const override;  // adds "text", "editable"
    const char* className() const override;

private:
    void setText(Ref<NSString> s, bool numeric, double number);
    void drawEditing(std::string_view text, const NSRect& r) const;
    Ref<NSString> mText = make<NSString>(std::string());
    bool mHasNumber = false;  // last set from code as a number
    double mNumber = 0;
    int mFractionDigits = -1;
    bool mEditable = false;
    bool mDrawsBackground = false;
    bool mEditing = false, mAllSelected = false;
    size_t mCaret = 0;
    Ref<NSColor> mTextColor;
};
