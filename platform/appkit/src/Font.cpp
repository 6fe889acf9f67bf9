/*
 * Finds font faces through fontconfig, scales them with cairo, and measures and draws UTF-8 text.
 * fontWithName() takes a face from the cache in lookUpFace() and builds one scaled font from it;
 * metrics, glyph checks and drawing all use that font, so text takes the room it was measured for.
 * Drawing goes to the current graphics context, with the baseline point turned into device
 * coordinates first.
 */
#include "appkit/Font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <strings.h>
#include <vector>

namespace {

struct FaceEntry {
    cairo_font_face_t* face = nullptr;  // nullptr: no such family
    std::string family, file;
};

// Faces live for the process: fontconfig matching is slow, and the panel asks
// for the same two faces again and again.
FaceEntry lookUpFace(const std::string& family, bool bold) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, bool>, FaceEntry> cache;
    std::lock_guard lock(mutex);
    auto key = std::make_pair(family, bold);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    FaceEntry entry;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    // Applies the configured rules and then fills in the properties still unset; FcFontMatch
    // expects both to have been done.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match) {
        FcChar8* matchedFamily = nullptr;
        FcChar8* file = nullptr;
        // FcFontMatch returns the nearest font it has even for an unknown family, so the name is
        // compared to refuse a substitute. Case does not matter: "dejavu sans" finds "DejaVu
        // Sans".
        if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
            strcasecmp(reinterpret_cast<const char*>(matchedFamily), family.c_str()) == 0) {
            entry.family = reinterpret_cast<const char*>(matchedFamily);
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
                entry.file = reinterpret_cast<const char*>(file);
            entry.face = cairo_ft_font_face_create_for_pattern(match);
        }
        // The family and file strings belong to this pattern, so they had to be copied into the
        // entry before it goes.
        FcPatternDestroy(match);
    }
    // Failures are stored too, so a missing family is searched for once for each weight and not on
    // every request.
    cache.emplace(key, entry);
    return entry;
}

// Glyph positions are relative to a baseline start of 0, 0. Text that cairo cannot convert, such
// as invalid UTF-8, gives an empty list.
std::vector<cairo_glyph_t> glyphsOf(cairo_scaled_font_t* font, std::string_view text) {
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    std::vector<cairo_glyph_t> out;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS) {
        out.assign(glyphs, glyphs + count);
    }
    cairo_glyph_free(glyphs);
    return out;
}

}  // namespace

const cairo_font_options_t* NSFont::fontOptions() {
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_subpixel_order(o, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
        // Rounds advances and font extents to whole device units, so letter spacing stays even at
        // small sizes.
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
        return o;
    }();
    return options;
}

Ref<NSFont> NSFont::fontWithName(std::string_view family, CGFloat size, bool bold) {
    // The negated test turns away NaN as well as zero and negative sizes; isfinite() is there for
    // infinity.
    if (!(size > 0) || !std::isfinite(size)) return nullptr;
    FaceEntry e = lookUpFace(std::string(family), bold);
    if (!e.face) return nullptr;
    auto font = Ref<NSFont>::adopt(new NSFont());
    // The font holds its own reference, dropped in the destructor, while the cache keeps the face
    // for later fonts.
    font->mFace = cairo_font_face_reference(e.face);
    font->mSize = size;
    font->mBold = bold;
    font->mFamily = e.family;
    font->mFile = e.file;
    cairo_matrix_t fontMatrix, ctm;
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_init_identity(&ctm);
    font->mScaled = cairo_scaled_font_create(font->mFace, &fontMatrix, &ctm, fontOptions());
    // Returning here releases the font, and its destructor frees the scaled font and the face.
    if (cairo_scaled_font_status(font->mScaled) != CAIRO_STATUS_SUCCESS) return nullptr;
    return font;
}

Ref<NSFont> NSFont::systemFontOfSize(CGFloat size) { return fontWithName("DejaVu Sans", size, false); }
Ref<NSFont> NSFont::boldSystemFontOfSize(CGFloat size) { return fontWithName("DejaVu Sans", size, true); }

NSFont::~NSFont() {
    if (mScaled) cairo_scaled_font_destroy(mScaled);
    if (mFace) cairo_font_face_destroy(mFace);
}

bool NSFont::hasGlyphsForString(std::string_view utf8) const {
    // Glyph index 0 is the font's "missing glyph". An empty string has none and gives true.
    for (const cairo_glyph_t& g : glyphsOf(mScaled, utf8))
        if (g.index == 0) return false;
    return true;
}

CGFloat NSFont::ascender() const {
    cairo_font_extents_t e;
    cairo_scaled_font_extents(mScaled, &e);
    return e.ascent;
}

// A positive distance below the baseline, so the line height is ascender() + descender().
CGFloat NSFont::descender() const {
    cairo_font_extents_t e;
    cairo_scaled_font_extents(mScaled, &e);
    return e.descent;
}

CGFloat NSFont::widthOfString(std::string_view utf8) const {
    // Copied because cairo wants a null-terminated string here and a string_view need not be one.
    const std::string text(utf8);
    cairo_text_extents_t e;
    cairo_scaled_font_text_extents(mScaled, text.c_str(), &e);
    // The advance, not the inked width, so trailing spaces count and the result is where following
    // text would start.
    return e.x_advance;
}

void NSFont::drawString(std::string_view utf8, NSPoint baselineLeft, const NSColor* colour) const {
    NSGraphicsContext* c = NSGraphicsContext::currentContext();
    if (!c || utf8.empty()) return;
    const NSColor* col = colour ? colour : NSColor::textColor();
    const NSPoint d = c->devicePoint(baselineLeft);
    std::vector<cairo_glyph_t> glyphs = glyphsOf(mScaled, utf8);
    // The glyphs were laid out from 0, 0; moving each by the device point puts the first on the
    // baseline start.
    for (cairo_glyph_t& g : glyphs) {
        g.x += d.x;
        g.y += d.y;
    }
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    cairo_set_scaled_font(cr, mScaled);
    cairo_set_source_rgba(cr, col->redComponent(), col->greenComponent(), col->blueComponent(), col->alphaComponent());
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_restore(cr);
}

const char* NSFont::className() const { return "NSFont"; }
