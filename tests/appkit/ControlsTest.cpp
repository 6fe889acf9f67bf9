// Controls: values set from code never send the action; what a person does
// (the user* methods) sends it once, with the control as sender.
#include "CommaLocale.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace appkit_test;

namespace {

// Keeps the sender of each action in order, so a test can check both how many were sent and from
// whom. The pointers are not retained and serve for identity.
class ActionRecorder : public NSObject {
public:
    std::vector<NSObject*> senders;
    void changed(NSObject* sender) { senders.push_back(sender); }
};

// The initialiser runs during static initialisation, before the tests, and ties the selector
// string to the C++ method; the controls name their action by that string.
const bool registered = [] {
    ClassRegistry::registerClass<ActionRecorder>("ControlsTestRecorder", "NSObject").action("changed:", &ActionRecorder::changed);
    return true;
}();

// Callers declare the recorder before the control: locals are destroyed in reverse order, so the
// control's reference goes first and the target outlives it.
template <class T>
Ref<T> wired(ActionRecorder* target) {
    Ref<T> control = NSView::create<T>(NSMakeRect(0, 0, 100, 24));
    control->setTarget(target);
    control->setAction("changed:");
    return control;
}

TEST(ControlsTest, TextFieldSetFromCodeSendsNoAction) {
    ActionRecorder target;
    auto field = wired<NSTextField>(&target);
    field->setEditable(true);
    field->setStringValue("A");
    field->setFloatValue(440.0f);
    field->setIntValue(4);
    // The cast picks the NSString overload for a null string.
    field->setStringValue(static_cast<const NSString*>(nullptr));
    EXPECT_TRUE(target.senders.empty());
}

TEST(ControlsTest, TextFieldTypedTextSendsTheActionWithTheFieldAsSender) {
    ActionRecorder target;
    auto field = wired<NSTextField>(&target);
    field->setEditable(true);
    ASSERT_TRUE(field->userSetStringValue("445.5"));
    ASSERT_EQ(target.senders.size(), 1u);
    EXPECT_EQ(target.senders[0], field.get());
    EXPECT_EQ(field->text(), "445.5");
    EXPECT_EQ(field->floatValue(), 445.5f);
}

TEST(ControlsTest, LabelsAndDisabledFieldsCannotBeTyped) {
    ActionRecorder target;
    auto label = wired<NSTextField>(&target);
    EXPECT_FALSE(label->userSetStringValue("x"));
    // This field is editable, which leaves being disabled as the reason for the refusal; the label
    // above was not made editable.
    auto field = wired<NSTextField>(&target);
    field->setEditable(true);
    field->setEnabled(false);
    EXPECT_FALSE(field->userSetStringValue("x"));
    EXPECT_TRUE(target.senders.empty());
    EXPECT_EQ(field->text(), "");
}

// A fractionDigits of -1 stands for no fixed count: 440 shows as 440 and 499.9 as 499.9, with no
// padding.
struct FormatCase {
    int fractionDigits;
    float value;
    const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.value << " with " << c.fractionDigits << " digits"; }

class TextFieldFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TextFieldFormatTest, ShowsNumbersWithThePointWhateverTheLocale) {
    const FormatCase& c = GetParam();
    CommaLocale locale;  // where the machine has one
    auto field = NSView::create<NSTextField>(NSMakeRect(0, 0, 80, 20));
    field->setFractionDigits(c.fractionDigits);
    field->setFloatValue(c.value);
    EXPECT_EQ(field->text(), c.text) << (locale.active() ? "under de_DE" : "under C");
    // The number is kept apart from its text: 440.06 shows as 440.1 yet reads back as 440.06.
    EXPECT_EQ(field->floatValue(), c.value) << "read back as set";
}

// 2.5 is an exact tie and goes to the even digit, 2.
INSTANTIATE_TEST_SUITE_P(Numbers, TextFieldFormatTest,
                         ::testing::Values(FormatCase{1, 440.0f, "440.0"}, FormatCase{1, 499.9f, "499.9"},
                                           FormatCase{1, 349.0f, "349.0"}, FormatCase{1, 440.06f, "440.1"},
                                           FormatCase{-1, 440.0f, "440"}, FormatCase{-1, 499.9f, "499.9"},
                                           FormatCase{0, 2.5f, "2"}));

TEST(ControlsTest, TypedTextIsReadTheLocaleFreeWay) {
    auto field = NSView::create<NSTextField>(NSMakeRect(0, 0, 80, 20));
    field->setEditable(true);
    // Leading spaces are skipped and reading stops at the first character that is not part of the
    // number; text with no number reads as 0.
    field->userSetStringValue("  441.5Hz");
    EXPECT_EQ(field->floatValue(), 441.5f);
    field->userSetStringValue("abc");
    EXPECT_EQ(field->floatValue(), 0.0f);
    field->setIntValue(-3);
    EXPECT_EQ(field->text(), "-3");
    EXPECT_EQ(field->intValue(), -3);
}

TEST(ControlsTest, StepperClampsValuesFromCodeAndSendsNothing) {
    ActionRecorder target;
    auto stepper = wired<NSStepper>(&target);
    stepper->setMinValue(349);
    stepper->setMaxValue(499.9);
    stepper->setIncrement(0.1);
    stepper->setFloatValue(440.0f);
    EXPECT_EQ(stepper->floatValue(), 440.0f);
    stepper->setDoubleValue(500);
    EXPECT_EQ(stepper->doubleValue(), 499.9);
    stepper->setDoubleValue(100);
    EXPECT_EQ(stepper->doubleValue(), 349.0);
    // NaN compares false with both limits and must not be stored; 349 is the minimum and also the
    // value held just before.
    stepper->setDoubleValue(NAN);
    EXPECT_EQ(stepper->doubleValue(), 349.0);
    EXPECT_TRUE(target.senders.empty());
}

TEST(ControlsTest, StepperArrowsMoveByTheIncrementStopAtTheEndsAndSend) {
    ActionRecorder target;
    auto stepper = wired<NSStepper>(&target);
    stepper->setMinValue(349);
    stepper->setMaxValue(499.9);
    stepper->setIncrement(0.1);
    stepper->setDoubleValue(440);
    ASSERT_TRUE(stepper->userIncrement());
    // 0.1 has no exact binary form, so steps in double can drift; comparing as float hides the
    // tiny error left by 440 + 0.1 - 0.1 - 0.1.
    EXPECT_EQ(stepper->floatValue(), 440.1f);
    ASSERT_TRUE(stepper->userDecrement());
    ASSERT_TRUE(stepper->userDecrement());
    EXPECT_EQ(stepper->floatValue(), 439.9f);
    EXPECT_EQ(target.senders.size(), 3u);
    EXPECT_EQ(target.senders[0], stepper.get());

    // 499.85 + 0.1 would be 499.95 and 349.05 - 0.1 would be 348.95; both stop at the limit. The
    // count above was taken before these clicks: three clicks, and nothing for setDoubleValue.
    stepper->setDoubleValue(499.85);
    stepper->userIncrement();
    EXPECT_EQ(stepper->doubleValue(), 499.9) << "stops at the maximum";
    stepper->setDoubleValue(349.05);
    stepper->userDecrement();
    EXPECT_EQ(stepper->doubleValue(), 349.0) << "stops at the minimum";
}

TEST(ControlsTest, StepperWrapsWhenAskedAndIgnoresClicksWhenDisabled) {
    ActionRecorder target;
    auto stepper = wired<NSStepper>(&target);
    stepper->setMinValue(0);
    stepper->setMaxValue(10);
    stepper->setValueWraps(true);
    stepper->setDoubleValue(10);
    // With wrapping, a step past one end lands on the other: up from 10 gives 0, down from 0 gives
    // 10. Both clicks send and the disabled one does not, which makes two.
    stepper->userIncrement();
    EXPECT_EQ(stepper->doubleValue(), 0);
    stepper->userDecrement();
    EXPECT_EQ(stepper->doubleValue(), 10);
    stepper->setEnabled(false);
    EXPECT_FALSE(stepper->userIncrement());
    EXPECT_EQ(stepper->doubleValue(), 10);
    EXPECT_EQ(target.senders.size(), 2u);
}

TEST(ControlsTest, PopUpFromCodeSendsNoActionAndKeepsIndexesStable) {
    ActionRecorder target;
    auto popUp = wired<NSPopUpButton>(&target);
    EXPECT_EQ(popUp->indexOfSelectedItem(), -1);
    popUp->addItemWithTitle("Equal Temperament");
    EXPECT_EQ(popUp->indexOfSelectedItem(), 0) << "the first item of an empty pop-up is selected";
    // The temporary reference ends with this statement, so the pop-up has to hold its own. The
    // separator takes index 1, which puts the two Pythagorean items at 2 and 3.
    popUp->addItem(NSMenuItem::separatorItem().get());
    popUp->addItemWithTitle("Pythagorean");
    popUp->addItemWithTitle("Pythagorean");
    EXPECT_EQ(popUp->numberOfItems(), 4) << "a repeated title is a new item";
    popUp->selectItemAtIndex(2);
    EXPECT_EQ(popUp->indexOfSelectedItem(), 2);
    EXPECT_EQ(popUp->titleOfSelectedItem()->UTF8String(), "Pythagorean");
    // Valid indexes are 0 to 3; 7 clears the selection instead of keeping 2.
    popUp->selectItemAtIndex(7);
    EXPECT_EQ(popUp->indexOfSelectedItem(), -1) << "an index outside the items selects nothing";
    EXPECT_EQ(popUp->itemAtIndex(4), nullptr);
    EXPECT_EQ(popUp->itemAtIndex(-1), nullptr);
    popUp->removeAllItems();
    EXPECT_EQ(popUp->numberOfItems(), 0);
    EXPECT_EQ(popUp->indexOfSelectedItem(), -1);
    EXPECT_TRUE(target.senders.empty());
}

TEST(ControlsTest, PopUpChoiceByAPersonSendsEvenForTheSameItem) {
    ActionRecorder target;
    auto popUp = wired<NSPopUpButton>(&target);
    popUp->addItemWithTitle("C");
    popUp->addItemWithTitle("D");
    // The second choice leaves the selection as it is but still sends, so a target must cope with
    // repeats.
    ASSERT_TRUE(popUp->userSelectItemAtIndex(1));
    ASSERT_TRUE(popUp->userSelectItemAtIndex(1));
    EXPECT_EQ(popUp->indexOfSelectedItem(), 1);
    ASSERT_EQ(target.senders.size(), 2u);
    EXPECT_EQ(target.senders[1], popUp.get());
}

TEST(ControlsTest, PopUpRefusesWhatAPersonCannotChoose) {
    ActionRecorder target;
    auto popUp = wired<NSPopUpButton>(&target);
    popUp->addItemWithTitle("Equal Temperament");
    popUp->addItem(NSMenuItem::separatorItem().get());
    auto off = NSMenuItem::itemWithTitle("Off");
    off->setEnabled(false);
    popUp->addItem(off.get());
    EXPECT_FALSE(popUp->userSelectItemAtIndex(1)) << "separator";
    EXPECT_FALSE(popUp->userSelectItemAtIndex(2)) << "disabled item";
    EXPECT_FALSE(popUp->userSelectItemAtIndex(3)) << "no such item";
    EXPECT_FALSE(popUp->userSelectItemAtIndex(-1));
    // Disabled last, as the refusals above would otherwise prove nothing about their items. Item 0
    // can be chosen in an enabled pop-up, so it is the one to try here.
    popUp->setEnabled(false);
    EXPECT_FALSE(popUp->userSelectItemAtIndex(0)) << "disabled pop-up";
    EXPECT_TRUE(target.senders.empty());
    EXPECT_EQ(popUp->indexOfSelectedItem(), 0);
}

TEST(ControlsTest, MenuItemsCarryToolTips) {
    EXPECT_TRUE(NSMenuItem::instancesRespondToSelector("setToolTip:"));
    // The colon is part of a selector's name and marks its argument, so without it this is another
    // method.
    EXPECT_FALSE(NSMenuItem::instancesRespondToSelector("setToolTip"));
    auto item = NSMenuItem::itemWithTitle("Pythagorean");
    EXPECT_EQ(item->toolTip(), nullptr);
    item->setToolTip("cents = (0.000)");
    EXPECT_EQ(item->toolTip()->UTF8String(), "cents = (0.000)");
    item->setToolTip(static_cast<const NSString*>(nullptr));
    EXPECT_EQ(item->toolTip(), nullptr);
}

TEST(ControlsTest, ImageViewHoldsItsImage) {
    auto view = NSView::create<NSImageView>(NSMakeRect(0, 0, 16, 16));
    Ref<NSImage> image = solidImage(16, 16, 0, 1, 0, 1);
    // The count is compared with its starting value, so the test does not depend on how many
    // references solidImage leaves. Setting null gives the view's reference back.
    const int32_t before = image->retainCount();
    view->setImage(image.get());
    EXPECT_EQ(view->image(), image.get());
    EXPECT_EQ(image->retainCount(), before + 1) << "the view retains the image";
    view->setImage(static_cast<NSImage*>(nullptr));
    EXPECT_EQ(image->retainCount(), before);
}

TEST(ControlsTest, ActionToATargetWithoutThatMethodIsNotSent) {
    ActionRecorder target;
    auto popUp = wired<NSPopUpButton>(&target);
    // Replaces the `changed:` set by wired with a selector the recorder has not registered. Choice
    // and delivery report separately: userSelectItemAtIndex returns true for the choice,
    // sendAction false for the undelivered action.
    popUp->setAction("noSuchAction:");
    popUp->addItemWithTitle("C");
    EXPECT_TRUE(popUp->userSelectItemAtIndex(0)) << "the choice itself is made";
    EXPECT_FALSE(popUp->sendAction());
    EXPECT_TRUE(target.senders.empty());
}

}  // namespace
