// The panel's setTuningMeter: and updateCentText:: a deviation in semitones
// becomes whole cents, the three lights, the cents text and the meter.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "DisplayFixture.h"
#include "LumoStrobeTunerCocoaUIView.h"
#include "NamedCase.h"
#include "Tavi_TuningMeterView.h"

using namespace displays_test;

namespace {

// The panel's light images, each of its own colour, in a bundle the panel
// loads them from as it loads its artwork.
struct DotImageRow {
    const char* name;
    // shown() recognises an image by this value and returns the first matching row, so no two rows
    // may share a colour.
    uint32_t colour;
};
// The top byte of each colour is full alpha. An opaque colour reads back from a premultiplied
// surface as the same number, which lets shown() compare pixels with this table directly.
constexpr DotImageRow kDotImages[] = {{"gray24x24", 0xFF808080u},
                                      {"red24x24", 0xFFFF0000u},
                                      {"gray28x28", 0xFF707070u},
                                      {"green28x28", 0xFF00FF00u},
                                      {"blue28x28", 0xFF0000FFu}};

// Built on the first call and never deleted, so the folder outlives each panel that loads from it,
// whatever order the tests run in.
ResourceFolder& dotImages() {
    static ResourceFolder* folder = [] {
        auto* f = new ResourceFolder();
        for (const DotImageRow& row : kDotImages) f->addImage(row.name, makeSolidImage(4, 4, row.colour).get());
        return f;
    }();
    return *folder;
}

// Connects the panel's outlet `name` as the interface file does.
void connect(LumoStrobeTunerCocoaUIView* panel, const char* name, NSView* view) {
    const ClassDescription::Outlet* outlet = ClassRegistry::classOf(panel)->outlet(name);
    // A fatal assertion returns from connect() only. The caller carries on after a wrong name,
    // with that outlet not set and the name in the failure message.
    ASSERT_NE(outlet, nullptr) << name;
    outlet->set(panel, view);
}

// Reads the value from the inspection dictionary rather than from a getter. The dictionary is a
// temporary that lives until the end of the full expression, so the number has to be taken from it
// within the same statement.
int32_t displayCentOf(const LumoStrobeTunerCocoaUIView* panel) {
    return as<NSNumber>(inspectView(panel)->objectForKey("displayCent"))->intValue();
}

// A panel with its lights, cents text and meter, as the interface file
// would connect them, and light images of its own.
struct PanelRig {
    PanelRig() {
        displayResources();
        {
            // The scope covers the creation of the panel alone. The meter and the other views
            // below are made after it has ended.
            MainBundleScope scope(dotImages().bundle());
            panel = NSView::create<LumoStrobeTunerCocoaUIView>(NSMakeRect(0, 0, 640, 320));
        }
        flat = NSView::create<NSImageView>(NSMakeRect(0, 0, 24, 24));
        inTune = NSView::create<NSImageView>(NSMakeRect(30, 0, 28, 28));
        sharp = NSView::create<NSImageView>(NSMakeRect(60, 0, 24, 24));
        centText = NSView::create<NSTextField>(NSMakeRect(0, 40, 60, 20));
        meter = NSView::create<Tavi_TuningMeterView>(NSMakeRect(0, 80, kMeterWidth, kMeterHeight));
        // From here on the panel reaches these views through its outlets, while the rig keeps its
        // own references so that the tests can look at what the panel did to them.
        connect(panel.get(), "mFlatDot", flat.get());
        connect(panel.get(), "mInTuneDot", inTune.get());
        connect(panel.get(), "mSharpDot", sharp.get());
        connect(panel.get(), "uiCentText", centText.get());
        connect(panel.get(), "mTuningMeterView", meter.get());
    }
    Ref<LumoStrobeTunerCocoaUIView> panel;
    Ref<NSImageView> flat, inTune, sharp;
    Ref<NSTextField> centText;
    Ref<Tavi_TuningMeterView> meter;
};

// The name of the light image shown, told by its colour.
std::string shown(const NSImageView* light) {
    const NSImage* image = light->image();
    // A light that was never set is told apart from one showing a wrong image, which gives
    // "(another image)" below.
    if (image == nullptr) return "(none)";
    cairo_surface_t* surface = const_cast<NSImage*>(image)->surface();
    // Cairo requires a flush before the pixel memory is read directly; without it, pending drawing
    // might not have reached the buffer.
    cairo_surface_flush(surface);
    // The first pixel stands for the whole image, which holds only because the images in the table
    // are of one solid colour.
    const uint32_t colour = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    for (const DotImageRow& row : kDotImages)
        if (row.colour == colour) return row.name;
    return "(another image)";
}

std::string needleOf(const Tavi_TuningMeterView* meter) {
    return as<NSString>(inspectView(meter)->objectForKey("needle"))->UTF8String();
}

}  // namespace

struct DeviationCase : lumo::test::NamedCase {
    float semitones;
    // Expected both as the panel's displayCent and, converted to float, as the meter's value.
    int32_t cents;
    const char* text;
    // The three lights are given as image names from kDotImages, in the order in-tune, flat,
    // sharp.
    const char* inTune;
    const char* flat;
    const char* sharp;
    const char* needle;
};

class PanelTuningMeter : public ::testing::TestWithParam<DeviationCase> {};

// Each case gets a new panel, whose displayCent starts at -100, so even the cases that come to 0
// cents count as a change and write the text and the meter.
TEST_P(PanelTuningMeter, ShowsWholeCentsOnLightsTextAndNeedle) {
    const DeviationCase& c = GetParam();
    PanelRig rig;
    rig.panel->setTuningMeter(c.semitones);
    EXPECT_EQ(displayCentOf(rig.panel.get()), c.cents);
    EXPECT_EQ(rig.centText->text(), c.text);
    EXPECT_EQ(shown(rig.inTune.get()), c.inTune);
    EXPECT_EQ(shown(rig.flat.get()), c.flat);
    EXPECT_EQ(shown(rig.sharp.get()), c.sharp);
    // The meter receives the truncated cents, not the raw deviation: 0.485 semitones is 48.5 cents
    // but arrives as 48, which is why the needle in that case is still "tuningneedle", while 49
    // already gives "outtuneneedle".
    EXPECT_EQ(rig.meter->cent(), static_cast<float>(c.cents));
    EXPECT_EQ(needleOf(rig.meter.get()), c.needle);
}

// The rows sit on either side of the limits. The middle light is green at 3 cents and blue at 28.
// A side light turns red by the sign of the whole cents, even inside the in-tune band: -3 lights
// both green and the flat side.
INSTANTIATE_TEST_SUITE_P(
    Deviations, PanelTuningMeter,
    ::testing::Values(
        // 0.03 as float is 0.0299999993: 2 cents, not 3.
        DeviationCase{"twoSharp", 0.03f, 2, "+2", "green28x28", "gray24x24", "red24x24", "intuneneedle"},
        // The in-tune band includes 3; the in-tune needle does not.
        DeviationCase{"threeFlat", -0.035f, -3, "-3", "green28x28", "red24x24", "gray24x24", "tuningneedle"},
        // 0.2899999917 truncates to 28.
        DeviationCase{"truncated", 0.29f, 28, "+28", "blue28x28", "gray24x24", "red24x24", "tuningneedle"},
        DeviationCase{"offTheScaleSharp", 0.49f, 49, "+49", "blue28x28", "gray24x24", "red24x24", "outtuneneedle"},
        DeviationCase{"offTheScaleFlat", -0.5f, -50, "-50", "blue28x28", "red24x24", "gray24x24", "outtuneneedle"},
        DeviationCase{"scaleEndSharp", 0.485f, 48, "+48", "blue28x28", "gray24x24", "red24x24", "tuningneedle"},
        DeviationCase{"scaleEndFlat", -0.485f, -48, "-48", "blue28x28", "red24x24", "gray24x24", "tuningneedle"},
        // Toward zero: -0.9 cents is 0, and 0 leaves both side lights dark.
        DeviationCase{"almostFlat", -0.009f, 0, "\u00B10", "green28x28", "gray24x24", "gray24x24", "intuneneedle"},
        DeviationCase{"exact", 0.0f, 0, "\u00B10", "green28x28", "gray24x24", "gray24x24", "intuneneedle"}),
    lumo::test::CaseName());

TEST(PanelTuningMeter, SameWholeCentsLeaveTextAndMeterButSetTheLightsAgain) {
    PanelRig rig;
    // The window hosts the meter alone, so its needsDisplay() tells whether the meter asked for a
    // redraw and says nothing about the panel or its lights.
    HostWindow host(rig.meter.get());
    rig.panel->setTuningMeter(0.03f);
    // Drawing once clears the request made by the first value; otherwise the check for no redraw
    // below could not hold.
    host.display();
    const NSImage* gray = rig.flat->image();
    // The text and two lights are overwritten behind the panel's back, so that the next call shows
    // which of them it writes again. The text must keep the marker and the lights must lose
    // theirs.
    rig.centText->setStringValue("untouched");
    rig.flat->setImage(makeSolidImage(4, 4, 0xFF0000FFu));
    rig.inTune->setImage(nullptr);

    rig.panel->setTuningMeter(0.025f);  // 2.5 cents: still 2
    EXPECT_EQ(rig.centText->text(), "untouched");
    EXPECT_FALSE(host.needsDisplay()) << "the meter keeps its value";
    EXPECT_EQ(shown(rig.flat.get()), "gray24x24");
    EXPECT_EQ(shown(rig.inTune.get()), "green28x28");
    EXPECT_EQ(rig.flat->image(), gray) << "the panel's own image, not a copy";

    // One whole cent away from the stored 2 is enough, and here the sign changes too. Truncation
    // toward zero makes it -1, where rounding down would give -2.
    rig.panel->setTuningMeter(-0.015f);  // -1.5 cents: -1
    EXPECT_EQ(rig.centText->text(), "-1");
    EXPECT_TRUE(host.needsDisplay());
    EXPECT_EQ(rig.meter->cent(), -1.0f);
}

TEST(PanelTuningMeter, ANewPanelShowsAnyFirstValueButMinusOneHundred) {
    PanelRig rig;
    // -100 is the starting value that new cents are compared with. Passing exactly -100 therefore
    // looks like no change, and neither the text nor the meter is touched.
    EXPECT_EQ(displayCentOf(rig.panel.get()), -100);
    rig.centText->setStringValue("untouched");
    rig.panel->updateCentText(-100);
    EXPECT_EQ(rig.centText->text(), "untouched");
    EXPECT_EQ(rig.meter->cent(), 0.0f);

    // What binding does first: 0.0 replaces the initial -100.
    rig.panel->setTuningMeter(0.0f);
    EXPECT_EQ(rig.centText->text(), "\u00B10");
    EXPECT_EQ(displayCentOf(rig.panel.get()), 0);
    EXPECT_EQ(shown(rig.inTune.get()), "green28x28");
}

TEST(PanelTuningMeter, UpdateCentTextGivesTheMeterTheCentsAsFloat) {
    PanelRig rig;
    // Calls the lower step directly, with whole cents, past the conversion and the lights that
    // setTuningMeter adds.
    rig.panel->updateCentText(-37);
    EXPECT_EQ(rig.centText->text(), "-37");
    EXPECT_EQ(rig.meter->cent(), -37.0f);
    EXPECT_EQ(displayCentOf(rig.panel.get()), -37);
    EXPECT_EQ(shown(rig.flat.get()), "(none)") << "updateCentText leaves the lights alone";
}

TEST(PanelTuningMeter, UnconnectedOutletsAreSkipped) {
    displayResources();
    Ref<LumoStrobeTunerCocoaUIView> panel =
        NSView::create<LumoStrobeTunerCocoaUIView>(NSMakeRect(0, 0, 640, 320));
    // Each outlet is set to null through the same setter that connects a view, so setTuningMeter
    // finds neither lights, text nor meter.
    for (const char* name : {"mFlatDot", "mInTuneDot", "mSharpDot", "uiCentText", "mTuningMeterView"})
        connect(panel.get(), name, nullptr);
    panel->setTuningMeter(0.2f);
    // The cents are stored even though there is nothing to show them on: 0.2 semitones gives 20.
    EXPECT_EQ(displayCentOf(panel.get()), 20);
}
