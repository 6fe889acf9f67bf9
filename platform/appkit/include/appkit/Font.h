#pragma once
// Fonts through fontconfig and cairo. The panel's texts use DejaVu Sans, which
// has the music sharp and flat signs; cairo does no fallback, so a character the
// font lacks draws as nothing (glyph 0). Text is drawn with fixed font options
// (grey antialiasing, slight hinting) so pictures are the same on every machine
// with the same fonts. Fonts are made and measured on [any thread]; drawing
// happens on the [main thread].
#include "appkit/Graphics.h"

class NSFont : public NSObject {
public:
    static Ref<NSFont> systemFontOfSize(CGFloat size);      // DejaVu Sans
    static Ref<NSFont> boldSystemFontOfSize(CGFloat size);  // DejaVu Sans Bold
    // nullptr when fontconfig has no font of that family (no substitute is taken).
    static Ref<NSFont> fontWithName(std::string_view family, CGFloat size, bool bold = false);

    CGFloat pointSize() const { return mSize; }
    bool isBold() const { return mBold; }
    const std::string& familyName() const { return mFamily; }  // as matched
    const std::string& filePath() const { return mFile; }

    // True when every character of the text has a glyph other than glyph 0.
    bool hasGlyphsForString(std::string_view utf8) const;
    CGFloat ascender() const;   // above the baseline, positive
    CGFloat descender() const;  // below the baseline, positive
    CGFloat widthOfString(std::string_view utf8) const;  // advance

    // Draws with the baseline's left end at `baselineLeft`, in the current
    // context's coordinates, blended over what is there.
    void drawString(std::string_view utf8, NSPoint baselineLeft, const NSColor* colour) const;

    cairo_font_face_t* cairoFontFace() const { return mFace; }
    static const cairo_font_options_t* fontOptions();

    const char* className() const override;
    ~NSFont() override;

private:
    NSFont() = default;
    cairo_font_face_t* mFace = nullptr;
    cairo_scaled_font_t* mScaled = nullptr;
    CGFloat mSize = 0;
    bool mBold = false;
    std::string mFamily, mFile;
};
