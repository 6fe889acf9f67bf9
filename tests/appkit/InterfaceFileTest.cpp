// The shipped interface file and artwork, as built into the panel bundle:
// every outlet and action connected, identifiers equal to outlet names, the
// controls as the panel expects them, the artwork's geometry matching the
// views, and a picture of the whole panel (panel.png in the test folder).
#include "NamedCase.h"
#include "StandIns.h"
#include "TestSupport.h"
#include "TunerUnitProperties.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace appkit_test;

namespace {

const char* const kOutlets[] = {
    "uiActualPitchText", "uiIdealPitchText", "uiDiffPitchText", "uiCentText", "uiNoteText", "uiAccidentalText",
    "uiOctaveText", "uiTransposeText", "mLevel0", "mLevel1", "mLevel2", "mLevel3", "mLevel4", "mLevel5", "mLevel6",
    "mLevel7", "mFlatDot", "mInTuneDot", "mSharpDot", "mStrobeView", "mTuningMeterView", "uiTuningPopUpButton",
    "mTonicPopUpButton", "uiReferencePitchText", "uiReferencePitchStepper", "mTransposePopUpButton"};

// The static local opens the bundle at the first call and keeps it for the rest of the process, so
// tests must not release or alter it.
NSBundle* panelBundle() {
    static NSBundle* b = NSBundle::bundleWithInfo(LUMO_PANEL_BUNDLE_DIR, nullptr);
    return b;
}

// panel is a plain pointer without a reference of its own; the array in top keeps the loaded view
// alive for the length of a test.
class InterfaceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerStandIns();
        setStandInBundle(panelBundle());
        std::string error;
        ASSERT_TRUE(loadNibNamed(panelBundle(), "LumoStrobeTunerUI", &factory, &top, &error)) << error;
        panel = factory.uiFreshlyLoadedView;
        ASSERT_NE(panel, nullptr);
    }
    // Searches by identifier and not through the outlets, which gives the connection tests a
    // second, independent way to reach a view.
    NSView* view(const char* id) { return panel->viewWithIdentifier(id); }

    StandInFactory factory;
    Ref<NSArray> top;
    StandInPanel* panel = nullptr;
};

TEST_F(InterfaceFileTest, HoldsOnePanelViewConnectedToTheOwner) {
    ASSERT_EQ(top->count(), 1u);
    EXPECT_EQ(top->objectAtIndex(0), panel);
    EXPECT_EQ(panel->identifier(), "uiFreshlyLoadedView");
    // as<> yields null for an object of another class, so these two lines pin the class of each
    // custom view as well as its connection.
    EXPECT_EQ(as<StandInStrobe>(panel->mStrobeView) != nullptr, true);
    EXPECT_EQ(as<StandInMeter>(panel->mTuningMeterView) != nullptr, true);
}

// The loop checks that each listed name exists as an identifier and has an entry in the inspected
// state. It would not notice two outlets swapped in the file, which is why the comparisons after
// it tie each name to its own member. A new outlet needs an entry in kOutlets and a comparison
// here.
TEST_F(InterfaceFileTest, EveryOutletIsConnectedToTheViewOfThatIdentifier) {
    Ref<NSDictionary> state = inspectViewTree(panel);
    for (const char* name : kOutlets) {
        SCOPED_TRACE(name);
        NSView* v = view(name);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(dictionaryForKey(state.get(), name));
    }
    EXPECT_EQ(view("uiNoteText"), panel->uiNoteText);
    EXPECT_EQ(view("uiActualPitchText"), panel->uiActualPitchText);
    EXPECT_EQ(view("uiIdealPitchText"), panel->uiIdealPitchText);
    EXPECT_EQ(view("uiDiffPitchText"), panel->uiDiffPitchText);
    EXPECT_EQ(view("uiCentText"), panel->uiCentText);
    EXPECT_EQ(view("uiAccidentalText"), panel->uiAccidentalText);
    EXPECT_EQ(view("uiOctaveText"), panel->uiOctaveText);
    EXPECT_EQ(view("uiTransposeText"), panel->uiTransposeText);
    EXPECT_EQ(view("uiReferencePitchText"), panel->uiReferencePitchText);
    EXPECT_EQ(view("uiReferencePitchStepper"), panel->uiReferencePitchStepper);
    EXPECT_EQ(view("uiTuningPopUpButton"), panel->uiTuningPopUpButton);
    EXPECT_EQ(view("mTonicPopUpButton"), panel->mTonicPopUpButton);
    EXPECT_EQ(view("mTransposePopUpButton"), panel->mTransposePopUpButton);
    EXPECT_EQ(view("mFlatDot"), panel->mFlatDot);
    EXPECT_EQ(view("mInTuneDot"), panel->mInTuneDot);
    EXPECT_EQ(view("mSharpDot"), panel->mSharpDot);
    EXPECT_EQ(view("mStrobeView"), panel->mStrobeView);
    EXPECT_EQ(view("mTuningMeterView"), panel->mTuningMeterView);
    // The level outlets live in an array, so their names are built: i = 3 looks up mLevel3 and
    // expects mLevel[3].
    for (int i = 0; i < 8; ++i) EXPECT_EQ(view(("mLevel" + std::to_string(i)).c_str()), panel->mLevel[i]) << i;
}

// y grows upwards, so a higher index must stand higher. The comparison is strict: two lights at
// the same height fail too.
TEST_F(InterfaceFileTest, LevelLightsRunFromBottomToTop) {
    for (int i = 1; i < 8; ++i) EXPECT_GT(panel->mLevel[i]->frame().origin.y, panel->mLevel[i - 1]->frame().origin.y);
}

TEST_F(InterfaceFileTest, EachControlSendsItsActionToThePanel) {
    struct Case {
        NSControl* control;
        const char* action;
    };
    // The order of these rows is the order of the user gestures below, because the recorded
    // actions are compared with them index by index. Move a row and its gesture together.
    const Case cases[] = {{panel->uiReferencePitchStepper, "iaReferencePitchUpDown:"},
                          {panel->uiReferencePitchText, "iaReferencePitchChanged:"},
                          {panel->uiTuningPopUpButton, "iaTuningChanged:"},
                          {panel->mTonicPopUpButton, "iaTonicChanged:"},
                          {panel->mTransposePopUpButton, "iaTransposeChanged:"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->action(), c.action);
        EXPECT_EQ(c.control->target(), panel);
    }
    panel->uiReferencePitchStepper->userIncrement();
    panel->uiReferencePitchText->userSetStringValue("441.0");
    panel->uiTuningPopUpButton->userSelectItemAtIndex(0);
    // The tonic menu comes from the file without items, so it gets one, and is enabled, before the
    // user can choose from it.
    panel->mTonicPopUpButton->addItemWithTitle("C (261.6Hz)");
    panel->mTonicPopUpButton->setEnabled(true);
    panel->mTonicPopUpButton->userSelectItemAtIndex(0);
    panel->mTransposePopUpButton->userSelectItemAtIndex(9);
    // Five gestures must give exactly five records: adding an item or enabling a control may not
    // send an action. The check is fatal because the loop indexes the vector.
    ASSERT_EQ(panel->actions.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(panel->actions[i].first, cases[i].action);
        EXPECT_EQ(panel->actions[i].second, cases[i].control);
    }
}

TEST_F(InterfaceFileTest, ControlsAreSetUpAsThePanelExpects) {
    NSPopUpButton* tuning = panel->uiTuningPopUpButton;
    // The interface file keeps its own copy of the menu layout and the ranges
    // the unit publishes; here they are held to agree.
    ASSERT_EQ(tuning->numberOfItems(), kTuningMenuFixedItems) << "equal temperament and the divider; temperaments follow";
    EXPECT_FALSE(tuning->itemAtIndex(0)->isSeparatorItem());
    EXPECT_TRUE(tuning->itemAtIndex(kTuningMenuDividerItem)->isSeparatorItem());
    EXPECT_EQ(tuning->indexOfSelectedItem(), 0);

    EXPECT_EQ(panel->mTonicPopUpButton->numberOfItems(), 0) << "the panel builds the tonic menu";

    NSPopUpButton* transpose = panel->mTransposePopUpButton;
    // The range includes both ends and zero, hence the + 1.
    ASSERT_EQ(transpose->numberOfItems(), kTunerTransposeHighest - kTunerTransposeLowest + 1);
    // Index 0 stands for the lowest transposition, so the negated lowest value is the index of
    // zero: with −11 as the lowest, item 11.
    EXPECT_EQ(transpose->indexOfSelectedItem(), -kTunerTransposeLowest) << "no transposition";
    // Index i means i − 11 semitones: each title begins with that number.
    for (int i = 0; i < transpose->numberOfItems(); ++i) {
        const int t = i + kTunerTransposeLowest;
        // Index 9 gives t = −2 and the expected start \"−2\", index 11 gives \"0\", index 12 gives
        // \"+1\". The minus is U+2212, not the ASCII hyphen, so a title typed with a hyphen fails.
        const std::string expected = t < 0 ? "\u2212" + std::to_string(-t) : t > 0 ? "+" + std::to_string(t) : "0";
        const std::string title = transpose->itemAtIndex(i)->title()->UTF8String();
        EXPECT_EQ(title.substr(0, expected.size()), expected) << title;
        // The number must end the title or be followed by a space. Without this, a title starting
        // with \"−11\" would pass where \"−1\" is expected. Sizes are in bytes, and the three-byte
        // minus counts the same on both sides.
        EXPECT_TRUE(title.size() == expected.size() || title[expected.size()] == ' ') << title;
    }
    EXPECT_NE(std::string(transpose->itemAtIndex(9)->title()->UTF8String()).find("B\u266D"), std::string::npos)
        << "-2 is for B-flat instruments";

    NSStepper* stepper = panel->uiReferencePitchStepper;
    EXPECT_EQ(stepper->minValue(), kTunerReferencePitchLowestHz);
    EXPECT_EQ(stepper->maxValue(), kTunerReferencePitchHighestHz);
    // An exact comparison of doubles: a step that had passed through a float would not equal 0.1.
    EXPECT_EQ(stepper->increment(), 0.1);
    EXPECT_FALSE(stepper->valueWraps());
    EXPECT_EQ(stepper->doubleValue(), kTunerReferencePitchDefaultHz);

    NSTextField* reference = panel->uiReferencePitchText;
    EXPECT_TRUE(reference->isEditable());
    EXPECT_EQ(reference->fractionDigits(), 1);
    EXPECT_EQ(reference->text(), "440.0");
    // As a float, 499.9 is slightly less, about 499.89999; the field must round it to its one
    // decimal place and not cut it off.
    reference->setFloatValue(499.9f);
    EXPECT_EQ(reference->text(), "499.9");

    for (NSTextField* label : {panel->uiNoteText, panel->uiCentText, panel->uiActualPitchText, panel->uiOctaveText})
        EXPECT_FALSE(label->isEditable());
}

TEST_F(InterfaceFileTest, EveryTranspositionTitleFitsBesideThePopUpsArrows) {
    NSPopUpButton* transpose = panel->mTransposePopUpButton;
    // The title is drawn from 8 points in and stops 22 points before the right edge.
    const double room = transpose->frame().size.width - 30;
    // Width and glyphs are asked of the pop-up's own font, so a larger font, a narrower frame or a
    // longer title in the interface file shows up here.
    for (NSInteger i = 0; i < transpose->numberOfItems(); ++i) {
        const std::string title = transpose->itemAtIndex(i)->title()->UTF8String();
        EXPECT_LE(transpose->font()->widthOfString(title), room) << title;
        EXPECT_TRUE(transpose->font()->hasGlyphsForString(title)) << title;
    }
}

// Asks the fonts the interface file gave these fields, not the system font. Each field is tried
// with the whole set of signs, even those it may seldom show.
TEST_F(InterfaceFileTest, TheSignsThePanelShowsHaveGlyphsInItsFonts) {
    for (NSTextField* f : {panel->uiAccidentalText, panel->uiCentText, panel->uiDiffPitchText})
        EXPECT_TRUE(f->font()->hasGlyphsForString("\u266F\u266D\u00B1+-0123456789.Hz"));
}

// The name doubles as the resource's file name without its extension, so a new row must use the
// exact spelling found in the bundle.
struct ArtworkCase : lumo::test::NamedCase {
    int width, height;
};

class ArtworkTest : public ::testing::TestWithParam<ArtworkCase> {};

TEST_P(ArtworkTest, EveryImageIsInTheBundleWithItsSize) {
    const ArtworkCase& c = GetParam();
    const std::string path = panelBundle()->pathForResource(c.name, "tiff");
    // An empty path means the resource was not found; the test stops here instead of trying to
    // load from it.
    ASSERT_FALSE(path.empty()) << c.name;
    Ref<NSImage> image = NSImage::initWithContentsOfFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name(), c.name);
    EXPECT_EQ(image->size(), NSMakeSize(c.width, c.height));
}

INSTANTIATE_TEST_SUITE_P(
    Images, ArtworkTest,
    ::testing::Values(ArtworkCase{"gray16x16", 16, 16}, ArtworkCase{"green16x16", 16, 16},
                      ArtworkCase{"red16x16", 16, 16}, ArtworkCase{"yellow16x16", 16, 16},
                      ArtworkCase{"gray24x24", 24, 24}, ArtworkCase{"red24x24", 24, 24},
                      ArtworkCase{"gray28x28", 28, 28}, ArtworkCase{"green28x28", 28, 28},
                      ArtworkCase{"blue28x28", 28, 28}, ArtworkCase{"strobeviewbackground", 688, 88},
                      ArtworkCase{"strobeviewbar", 688, 80}, ArtworkCase{"tuningmeter", 404, 100},
                      ArtworkCase{"tuningscale", 404, 100}, ArtworkCase{"tuningneedle", 10, 64},
                      ArtworkCase{"intuneneedle", 10, 64}, ArtworkCase{"outtuneneedle", 10, 64}),
    lumo::test::CaseName());

Ref<NSImage> artwork(const char* name) {
    return NSImage::initWithContentsOfFile(panelBundle()->pathForResource(name, "tiff"));
}

struct LightCase : lumo::test::NamedCase {
    int dominant;  // 0 red, 1 green, 2 blue, 3 red and green (yellow), -1 none (gray)
};

class LightColourTest : public ::testing::TestWithParam<LightCase> {};

TEST_P(LightColourTest, LooksLikeItsName) {
    const LightCase& c = GetParam();
    Ref<NSImage> image = artwork(c.name);
    ASSERT_TRUE(image);
    const int w = image->pixelsWide();
    // Just below the centre, away from the highlight.
    const uint32_t p = image->pixelAt(w / 2, w / 2 - 2);
    const int r = redOf(p), g = greenOf(p), b = blueOf(p);
    EXPECT_EQ(alphaOf(p), 255) << "the lens is opaque";
    // The tests are ratios, not exact colours, so the artwork can be retouched. Green and blue
    // must only exceed each other but be twice the red: (60, 150, 200) passes as blue. Yellow also
    // needs green above half the red, so (220, 100, 20) fails as too orange.
    switch (c.dominant) {
        case 0: EXPECT_TRUE(r > 2 * g && r > 2 * b) << r << " " << g << " " << b; break;
        case 1: EXPECT_TRUE(g > 2 * r && g > b) << r << " " << g << " " << b; break;
        case 2: EXPECT_TRUE(b > 2 * r && b > g) << r << " " << g << " " << b; break;
        case 3: EXPECT_TRUE(r > 2 * b && g > 2 * b && g > r / 2) << r << " " << g << " " << b; break;
        // Gray, listed as -1, lands here: the brightest channel stays below 90 and the channels
        // lie within 24 of each other, as in (70, 72, 80).
        default: EXPECT_TRUE(std::max({r, g, b}) < 90 && std::max({r, g, b}) - std::min({r, g, b}) < 24)
                     << "dark and grey: " << r << " " << g << " " << b;
    }
    // Comparing the whole pixel with 0 demands empty colour channels as well as zero alpha.
    EXPECT_EQ(image->pixelAt(0, 0), 0u) << "round: the corners are transparent";
}

INSTANTIATE_TEST_SUITE_P(Lights, LightColourTest,
                         ::testing::Values(LightCase{"gray16x16", -1}, LightCase{"green16x16", 1},
                                           LightCase{"red16x16", 0}, LightCase{"yellow16x16", 3},
                                           LightCase{"gray24x24", -1}, LightCase{"red24x24", 0},
                                           LightCase{"gray28x28", -1}, LightCase{"green28x28", 1},
                                           LightCase{"blue28x28", 2}),
                         lumo::test::CaseName());

TEST_F(InterfaceFileTest, ArtworkGeometryFitsTheViews) {
    Ref<NSImage> background = artwork("strobeviewbackground"), bar = artwork("strobeviewbar");
    ASSERT_TRUE(background && bar);
    const NSSize strobe = panel->mStrobeView->frame().size;
    EXPECT_EQ(background->size(), strobe);
    EXPECT_GE(bar->size().width, strobe.width) << "the bar is a texture at least as wide as the view";
    // With the listed artwork: 88 - 8 = 80.
    EXPECT_EQ(bar->size().height, strobe.height - 8) << "4-point margins below and above the bars";

    const NSSize meter = panel->mTuningMeterView->frame().size;
    // 50 cents are 200 points, so the scale runs from 2 to 402 and leaves 2 points at either end.
    EXPECT_GE(meter.width, 404) << "+-50 cents at 4 points per cent around 202";
    EXPECT_EQ(artwork("tuningmeter")->size(), meter);
    EXPECT_EQ(artwork("tuningscale")->size(), meter);
    for (const char* n : {"tuningneedle", "intuneneedle", "outtuneneedle"}) {
        Ref<NSImage> needle = artwork(n);
        // At 6 cents flat a needle 10 wide starts at 202 - 24 - 5 = 173. A width of 11 would put
        // it at 172.5, between two pixels, and blur its edges.
        EXPECT_EQ(std::fmod(needle->size().width, 2.0), 0.0) << n << ": an even width puts 202 + 4c - w/2 on a whole point";
        EXPECT_EQ(needle->size(), artwork("tuningneedle")->size()) << "one shape for the three needles";
        EXPECT_LE(needle->size().height + 3, meter.height);
    }
    // The major ticks of the scale stand on whole points 4 per cent from 202.
    Ref<NSImage> scale = artwork("tuningscale");
    for (int c : {-50, -20, 0, 30, 50}) {
        // c = -50 gives x = 2, c = 0 gives 202 and c = 50 gives 402. A tick covers the columns x -
        // 1 and x, so it is centred on the edge between them; column x + 2 must be nearly clear
        // again.
        const int x = 202 + 4 * c;
        EXPECT_GT(alphaOf(scale->pixelAt(x, 66)), 200) << c;
        EXPECT_GT(alphaOf(scale->pixelAt(x - 1, 66)), 200) << c;
        EXPECT_LT(alphaOf(scale->pixelAt(x + 2, 66)), 40) << c;
    }
    // The strobe glass leaves the bezel at the 2-point left and 4-point bottom margins.
    EXPECT_NE(background->pixelAt(0, 40), background->pixelAt(2, 40));
    EXPECT_NE(background->pixelAt(100, 3), background->pixelAt(100, 4));
}

// The panel as a person would see it: a B-flat instrument (transposition -2)
// playing a concert A-flat 3 six cents flat, which it reads as B-flat 3; a
// strobe pattern, a moderate level with its hold marker.
void showAPlayedNote(StandInPanel* p, NSBundle* bundle) {
    auto image = [&](const char* n) { return NSImage::initWithContentsOfFile(bundle->pathForResource(n, "tiff")); };
    p->uiNoteText->setStringValue("B");
    p->uiAccidentalText->setStringValue("\u266D");
    p->uiOctaveText->setIntValue(3);
    p->uiCentText->setStringValue("-6");
    // The readings are fixed strings that nothing computes, so they have to agree by hand: 206.9 -
    // 207.7 = -0.8.
    p->uiActualPitchText->setStringValue("206.9Hz");
    p->uiIdealPitchText->setStringValue("207.7Hz");
    p->uiDiffPitchText->setStringValue("-0.8Hz");
    p->uiTransposeText->setStringValue("C = A#/Bb (-2)");
    // Item 9 means 9 - 11 = -2, matching the text above.
    p->mTransposePopUpButton->selectItemAtIndex(9);
    Ref<NSImage> green = image("green16x16"), gray = image("gray16x16"), yellow = image("yellow16x16");
    // Lights 0 to 3 are green, 5 is the yellow hold marker, and 4, 6 and 7 stay gray. The pixel
    // check in the test below relies on 0 being lit and 7 dark.
    for (int i = 0; i < 8; ++i) p->mLevel[i]->setImage(i < 4 ? green.get() : i == 5 ? yellow.get() : gray.get());
    Ref<NSImage> red24 = image("red24x24"), gray24 = image("gray24x24"), blue28 = image("blue28x28");
    p->mFlatDot->setImage(red24.get());
    p->mSharpDot->setImage(gray24.get());
    p->mInTuneDot->setImage(blue28.get());
    // Must match the cent text, and the test below looks for the needle at this value.
    as<StandInMeter>(p->mTuningMeterView)->cent = -6;
    auto* strobe = as<StandInStrobe>(p->mStrobeView);
    // Two periods across the view, as the strobe shows them.
    for (int x = 0; x < 688; ++x) strobe->columns.push_back(std::sin(2 * M_PI * (x + 60) / 344.0));
    for (const char* t : {"Pythagorean", "Werckmeister III", "Vallotti"}) p->uiTuningPopUpButton->addItemWithTitle(t);
    const char* tonics[] = {"C (261.6Hz)", "C#/Db (277.2Hz)", "D (293.7Hz)", "D#/Eb (311.1Hz)", "E (329.6Hz)",
                            "F (349.2Hz)", "F#/Gb (370.0Hz)", "G (392.0Hz)", "G#/Ab (415.3Hz)", "A (440.0Hz)",
                            "A#/Bb (466.2Hz)", "B (493.9Hz)"};
    for (const char* t : tonics) p->mTonicPopUpButton->addItemWithTitle(t);
    p->mTonicPopUpButton->selectItemAtIndex(0);
}

TEST_F(InterfaceFileTest, WholePanelDrawsAndSavesAsPng) {
    // The window takes the panel's size, because the checks below use frames inside the panel
    // directly as pixel positions in the snapshot.
    Ref<NSWindow> window = NSWindow::windowWithContentSize(panel->frame().size);
    ASSERT_TRUE(window);
    // The values must be in place before display() draws them; the PNG and the snapshot are taken
    // after it.
    showAPlayedNote(panel, panelBundle());
    window->setContentView(panel);
    window->display();
    const std::string path = std::string(LUMO_TEST_OUTPUT_DIR) + "/panel.png";
    std::string error;
    // The picture is written before any pixel is checked, so a failing check still leaves an image
    // to look at.
    ASSERT_TRUE(window->writePNG(path, &error)) << error;

    Ref<NSImage> shot = window->snapshot();
    // The needle: 6 cents flat stands at 202 - 24 in the meter.
    const NSRect meter = panel->mTuningMeterView->frame();
    // 6 cents at 4 points each are 24, which puts the needle 178 points from the meter's left
    // edge.
    const int needleX = static_cast<int>(meter.origin.x) + 202 - 24;
    const uint32_t onNeedle = shot->pixelAt(needleX, static_cast<int>(meter.origin.y) + 30);
    // The needle is 10 wide and reaches 5 to each side, so 12 columns to the right is clear of it.
    // Brightness sums three channels up to 765; a lead of 200 is more than shading would give.
    const uint32_t besideNeedle = shot->pixelAt(needleX + 12, static_cast<int>(meter.origin.y) + 30);
    auto brightness = [](uint32_t p) { return redOf(p) + greenOf(p) + blueOf(p); };
    EXPECT_GT(brightness(onNeedle), brightness(besideNeedle) + 200) << "the needle stands there";
    // A lit level light differs from a dark one.
    const NSRect lit = panel->mLevel[0]->frame(), dark = panel->mLevel[7]->frame();
    // Both lights are read at the same relative spot, so a difference comes from their images and
    // not from the shading within one light.
    EXPECT_NE(shot->pixelAt(static_cast<int>(NSMidX(lit)), static_cast<int>(NSMidY(lit)) - 2),
              shot->pixelAt(static_cast<int>(NSMidX(dark)), static_cast<int>(NSMidY(dark)) - 2));
    // The panel's background is opaque everywhere.
    EXPECT_EQ(alphaOf(shot->pixelAt(1, 1)), 255);
}

}  // namespace
