// Fonts: DejaVu Sans is found through fontconfig, and every sign the panel
// shows has a glyph of its own (cairo has no fallback: glyph 0 draws nothing).
#include "NamedCase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace appkit_test;

namespace {

// Asks the system font, in both weights, whether it can draw a table of signs, then checks failed
// lookups, metrics that scale with the size, and ink in an image. GlyphTest gets a weight and a
// GlyphCase from Combine; the plain tests share no state with it. Where a font is used, an ASSERT
// comes first, because a failed lookup gives an empty Ref.
struct GlyphCase : lumo::test::NamedCase {
    const char* text;
    bool has;
};

class GlyphTest : public ::testing::TestWithParam<std::tuple<bool, GlyphCase>> {};

TEST_P(GlyphTest, PanelSignsHaveGlyphs) {
    const auto& [bold, c] = GetParam();
    Ref<NSFont> font = bold ? NSFont::boldSystemFontOfSize(20) : NSFont::systemFontOfSize(20);
    ASSERT_TRUE(font) << "DejaVu Sans must be installed (fonts-dejavu-core)";
    EXPECT_EQ(font->familyName(), "DejaVu Sans");
    EXPECT_EQ(font->isBold(), bold);
    EXPECT_EQ(font->hasGlyphsForString(c.text), c.has) << c.text;
}

// Combine crosses two weights with seven signs, so fourteen tests run, named like Bold_MusicSharp.
// The row that expects false shows that the query can say no.
INSTANTIATE_TEST_SUITE_P(
    Signs, GlyphTest,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(GlyphCase{"MusicSharp", "\u266F", true},
                                         GlyphCase{"MusicFlat", "\u266D", true},
                                         GlyphCase{"PlusMinus", "\u00B1", true},
                                         GlyphCase{"MinusOnTheMeterScale", "\u2212", true},
                                         GlyphCase{"TransposeTitle", "C = A#/Bb (-2) 440.0Hz", true},
                                         GlyphCase{"DividerItem", "\u2014", true},
                                         GlyphCase{"MusicalNoteEmojiIsNotInDejaVu", "\U0001F3B5", false})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) ? "Bold_" : "Regular_") + std::get<1>(info.param).name;
    });

TEST(FontTest, AnUnknownFamilyGivesNoFontRatherThanASubstitute) {
    EXPECT_FALSE(NSFont::fontWithName("No Such Family Anywhere", 12));
    EXPECT_FALSE(NSFont::fontWithName("DejaVu Sans", 0));
    // NaN needs its own line: a check such as size <= 0 is false for it and would let it through.
    EXPECT_FALSE(NSFont::fontWithName("DejaVu Sans", NAN));
}

TEST(FontTest, MetricsGrowWithTheSize) {
    Ref<NSFont> small = NSFont::systemFontOfSize(10);
    Ref<NSFont> large = NSFont::systemFontOfSize(40);
    ASSERT_TRUE(small && large);
    EXPECT_GT(large->ascender(), small->ascender());
    EXPECT_GT(large->widthOfString("A4"), small->widthOfString("A4"));
    // From 10 to 40 points the width should grow fourfold; the margin of 3 leaves room for
    // advances rounded at the small size.
    EXPECT_NEAR(large->widthOfString("A4"), 4 * small->widthOfString("A4"), 3);
    EXPECT_EQ(small->widthOfString(""), 0);
}

TEST(FontTest, TextDrawsInsideTheFocusedImageAtTheBaseline) {
    Ref<NSFont> font = NSFont::boldSystemFontOfSize(30);
    ASSERT_TRUE(font);
    Ref<NSImage> image = NSImage::initWithSize(NSMakeSize(60, 60));
    // drawString takes no target, so the image must hold the focus while the text is drawn.
    image->lockFocus();
    font->drawString("\u266F", NSMakePoint(10, 20), NSColor::whiteColor());
    image->unlockFocus();
    // Alpha above 128 counts pixels more than half covered; fainter edge pixels stay out of both
    // counts.
    int inked = 0, belowBaseline = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (alphaOf(image->pixelAt(x, y)) > 128) {
                ++inked;
                if (y < 20 - font->descender()) ++belowBaseline;
            }
    EXPECT_GT(inked, 40) << "the sharp sign is drawn";
    EXPECT_EQ(belowBaseline, 0) << "nothing lands below the descender line";
}

}  // namespace
