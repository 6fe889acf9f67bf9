// Inspection: by identifier, each view's state as a property-list dictionary;
// and the class registry that creates objects and sends actions by name.
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace appkit_test;

namespace {

// Builds a small tree of controls, turns it into one dictionary keyed by identifier and checks the
// entries of each kind of view. The same dictionary form is then written as property-list text and
// parsed back. This custom view serves both halves: its extra entry shows that subclasses can
// extend the state, and its registered name is used to create it through ClassRegistry. The last
// test sends an action by name and checks that the sender's type is respected.
class Gauge : public NSView {
public:
    int value = 7;
    // Calls the base first and adds to the same dictionary, so the entries common to all views are
    // kept beside the new one.
    void inspectState(NSDictionary* state) const override {
        NSView::inspectState(state);
        state->setObject(NSNumber::numberWithInt(value).get(), "value");
    }
};

// Runs while the program's globals are initialised, so the name is known before a test of either
// suite starts, whichever tests are selected.
const bool registered = [] {
    ClassRegistry::registerClass<Gauge>("InspectionTestGauge", "NSView");
    return true;
}();

// A missing key gives NAN, which compares unequal to every number, itself included. The caller's
// EXPECT_EQ then fails cleanly instead of a null pointer being followed.
double numberAt(NSDictionary* d, const char* key) {
    NSNumber* n = numberForKey(d, key);
    return n ? n->doubleValue() : NAN;
}

TEST(InspectionTest, EachViewReportsItsStateByIdentifier) {
    auto root = NSView::create<NSView>(NSMakeRect(0, 0, 300, 200));
    root->setIdentifier("panel");
    auto text = NSView::create<NSTextField>(NSMakeRect(1, 2, 30, 40));
    text->setIdentifier("uiNoteText");
    text->setStringValue("A");
    auto light = NSView::create<NSImageView>(NSMakeRect(0, 0, 16, 16));
    light->setIdentifier("mLevel0");
    Ref<NSImage> gray = solidImage(16, 16, 0.2, 0.2, 0.2, 1);
    gray->setName("gray16x16");
    light->setImage(gray.get());
    auto dark = NSView::create<NSImageView>(NSMakeRect(0, 20, 16, 16));
    dark->setIdentifier("mLevel1");
    // This view gets no image, so its entry is expected to hold an empty image name; being hidden
    // must not drop it from the result.
    dark->setHidden(true);
    auto popUp = NSView::create<NSPopUpButton>(NSMakeRect(0, 0, 100, 20));
    popUp->setIdentifier("uiTuningPopUpButton");
    popUp->addItemWithTitle("Equal Temperament");
    // The separator takes up index 1. That is why "Pythagorean" is item 2 and why three titles are
    // expected below.
    popUp->addItem(NSMenuItem::separatorItem().get());
    popUp->addItemWithTitle("Pythagorean");
    popUp->itemAtIndex(2)->setToolTip("cents = (…)");
    popUp->selectItemAtIndex(2);
    popUp->setEnabled(false);
    auto stepper = NSView::create<NSStepper>(NSMakeRect(0, 0, 19, 28));
    stepper->setIdentifier("uiReferencePitchStepper");
    stepper->setMinValue(349);
    stepper->setMaxValue(499.9);
    stepper->setIncrement(0.1);
    stepper->setDoubleValue(440);
    auto gauge = NSView::create<Gauge>(NSMakeRect(0, 0, 10, 10));
    gauge->setIdentifier("gauge");
    auto unnamed = NSView::create<NSView>(NSMakeRect(0, 0, 10, 10));
    for (NSView* v : std::initializer_list<NSView*>{text.get(), light.get(), dark.get(), popUp.get(), stepper.get(), unnamed.get()})
        root->addSubview(v);
    // The gauge hangs below the view without identifier, so it is found only if the walk goes on
    // through views that it does not list.
    unnamed->addSubview(gauge.get());

    Ref<NSDictionary> all = inspectViewTree(root.get());
    // Seven are the root, the text, two image views, the pop-up, the stepper and the gauge.
    EXPECT_EQ(all->count(), 7u) << "the view without identifier is left out, not its subview";

    NSDictionary* t = dictionaryForKey(all.get(), "uiNoteText");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(stringForKey(t, "class")->UTF8String(), "NSTextField");
    EXPECT_EQ(stringForKey(t, "text")->UTF8String(), "A");
    NSArray* frame = arrayForKey(t, "frame");
    // The frame is stored as x, y, width, height: for (1, 2, 30, 40), index 1 holds 2 and index 3
    // holds 40. The assertion guards the element accesses that follow.
    ASSERT_TRUE(frame && frame->count() == 4);
    EXPECT_EQ(as<NSNumber>(frame->objectAtIndex(1))->doubleValue(), 2);
    EXPECT_EQ(as<NSNumber>(frame->objectAtIndex(3))->doubleValue(), 40);

    EXPECT_EQ(stringForKey(dictionaryForKey(all.get(), "mLevel0"), "image")->UTF8String(), "gray16x16");
    NSDictionary* d = dictionaryForKey(all.get(), "mLevel1");
    EXPECT_EQ(stringForKey(d, "image")->UTF8String(), "");
    EXPECT_TRUE(numberForKey(d, "hidden")->boolValue());

    NSDictionary* p = dictionaryForKey(all.get(), "uiTuningPopUpButton");
    EXPECT_EQ(numberAt(p, "selected"), 2);
    EXPECT_FALSE(numberForKey(p, "enabled")->boolValue());
    NSArray* titles = arrayForKey(p, "titles");
    ASSERT_EQ(titles->count(), 3u);
    EXPECT_EQ(as<NSString>(titles->objectAtIndex(2))->UTF8String(), "Pythagorean");
    NSArray* tips = arrayForKey(p, "toolTips");
    ASSERT_EQ(tips->count(), 3u);
    // Items without a tool tip still get an empty string, so toolTips and titles can be read with
    // the same index.
    EXPECT_EQ(as<NSString>(tips->objectAtIndex(0))->UTF8String(), "");
    EXPECT_EQ(as<NSString>(tips->objectAtIndex(2))->UTF8String(), "cents = (…)");

    NSDictionary* s = dictionaryForKey(all.get(), "uiReferencePitchStepper");
    EXPECT_EQ(numberAt(s, "value"), 440);
    EXPECT_EQ(numberAt(s, "min"), 349);
    // Compared exactly, without a tolerance: the double has to pass through the dictionary
    // unrounded.
    EXPECT_EQ(numberAt(s, "max"), 499.9);
    EXPECT_EQ(numberAt(s, "increment"), 0.1);

    NSDictionary* g = dictionaryForKey(all.get(), "gauge");
    EXPECT_EQ(stringForKey(g, "class")->UTF8String(), "InspectionTestGauge") << "the registered name";
    EXPECT_EQ(numberAt(g, "value"), 7) << "custom views add their own state";

    // The lookup too has to reach through the unnamed parent.
    EXPECT_EQ(root->viewWithIdentifier("gauge"), gauge.get());
    EXPECT_EQ(root->viewWithIdentifier("nothing"), nullptr);
}

TEST(InspectionTest, TheStateIsAPropertyListThatWritesAndReadsBack) {
    auto root = NSView::create<NSTextField>(NSMakeRect(0, 0, 10, 10));
    root->setIdentifier("uiCentText");
    root->setStringValue("\u00B10");
    Ref<NSDictionary> all = inspectViewTree(root.get());
    const std::string text = PropertyList::write(all.get());
    Ref<NSObject> back = PropertyList::parse(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(all.get())) << text;
}

TEST(ClassRegistryTest, CreatesRegisteredClassesByName) {
    Ref<NSView> v = ClassRegistry::createView("InspectionTestGauge", NSMakeRect(1, 2, 3, 4));
    ASSERT_TRUE(v);
    // A plain NSView with the right frame would pass the other checks; the cast proves that a
    // Gauge was made.
    EXPECT_NE(as<Gauge>(v.get()), nullptr);
    EXPECT_EQ(v->frame(), NSMakeRect(1, 2, 3, 4));
    EXPECT_FALSE(ClassRegistry::createView("InspectionTestGauge", NSMakeRect(0, 0, -1, 1))) << "init yields nothing";
    EXPECT_FALSE(ClassRegistry::createView("NoSuchClass", NSZeroRect));
    EXPECT_FALSE(ClassRegistry::createObject("NoSuchClass"));
    EXPECT_TRUE(ClassRegistry::createObject("NSObject"));
    EXPECT_TRUE(ClassRegistry::classNamed("NSTextField")->isSubclassOf("NSView"));
    EXPECT_FALSE(ClassRegistry::classNamed("NSTextField")->isSubclassOf("NSStepper"));
    // Looks up the class from the object, through a pointer whose static type is just NSView.
    EXPECT_EQ(ClassRegistry::classOf(v.get())->name(), "InspectionTestGauge");
}

class Target : public NSObject {
public:
    int calls = 0;
    // The parameter type is the rule under test: the registered action accepts a sender only if it
    // is an NSPopUpButton.
    void onlyPopUps(NSPopUpButton*) { ++calls; }
};

TEST(ClassRegistryTest, ActionsCheckTheSendersKind) {
    // Registered inside the test and unregistered at its end, so that the name does not stay in
    // the registry for later tests.
    ClassRegistry::registerClass<Target>("RegistryTestTarget", "NSObject").action("choose:", &Target::onlyPopUps);
    Target t;
    auto popUp = NSView::create<NSPopUpButton>(NSZeroRect);
    auto field = NSView::create<NSTextField>(NSZeroRect);
    EXPECT_TRUE(ClassRegistry::respondsToSelector(&t, "choose:"));
    EXPECT_FALSE(ClassRegistry::respondsToSelector(&t, "other:"));
    EXPECT_TRUE(ClassRegistry::sendAction("choose:", &t, popUp.get()));
    // The text field fails the type check: the send reports false and the method is not entered,
    // so calls stays at 1.
    EXPECT_FALSE(ClassRegistry::sendAction("choose:", &t, field.get()));
    EXPECT_EQ(t.calls, 1);
    EXPECT_TRUE(ClassRegistry::unregisterClass("RegistryTestTarget"));
    EXPECT_FALSE(ClassRegistry::unregisterClass("RegistryTestTarget"));
    EXPECT_EQ(ClassRegistry::classNamed("RegistryTestTarget"), nullptr);
}

}  // namespace
