// The panel bundle's front door: the factory found by the name property 31
// gives, and the rule for GarageBand 1.x.
#include <gtest/gtest.h>

#include "NamedCase.h"
#include "PanelSession.h"

namespace lumo::test {
namespace {

// Checks what a host gets from the panel bundle: a factory and view of the expected classes, a
// view tied to the unit it was made for, and the view's lifetime after the host lets go. The first
// two tests use a session's own panel. The host rule test instead puts a made-up main bundle in
// place, creates the factory by class name and counts the view's owners.
TEST(PanelFactory, IsFoundByTheNameThatTheUnitGives) {
    PanelSession session;
    ASSERT_NE(session.factory(), nullptr);
    EXPECT_STREQ(session.factory()->className(), "LumoStrobeTunerCocoaUI");
    ASSERT_NE(session.viewFactory(), nullptr);
    EXPECT_EQ(session.viewFactory()->interfaceVersion(), 0u);
    EXPECT_EQ(session.factory()->description(), "Lumo Strobe Tuner Cocoa UI");
    ASSERT_NE(session.panel(), nullptr);
    EXPECT_STREQ(session.panel()->className(), "LumoStrobeTunerCocoaUIView");
    const ClassDescription* panelClass = ClassRegistry::classNamed("LumoStrobeTunerCocoaUIView");
    ASSERT_NE(panelClass, nullptr);
    EXPECT_TRUE(panelClass->isSubclassOf("NSView"));
    for (const char* action : {"iaReferencePitchUpDown:", "iaReferencePitchChanged:", "iaTuningChanged:",
                               "iaTonicChanged:", "iaTransposeChanged:"})
        EXPECT_TRUE(panelClass->instancesRespondToSelector(action)) << action;
}

TEST(PanelFactory, EachViewIsBoundToItsOwnUnit) {
    PanelSession first;
    PanelSession second;
    second.automate(kTunerParam_Transpose, 5.0f);
    // Both sessions settle, not just the automated one, so a change that wrongly reached the first
    // panel would show before its transpose is read.
    for (PanelSession* s : {&first, &second}) s->settle();
    EXPECT_EQ(first.number("transpose"), 0.0);
    EXPECT_EQ(second.number("transpose"), 5.0);
}

// Who holds a panel once the host has let go of it.
struct HostRuleCase : NamedCase {
    const char* identifier;
    const char* version;
    bool keptForever;
};

class PanelHostRule : public ::testing::TestWithParam<HostRuleCase> {};

TEST_P(PanelHostRule, GarageBandOneKeepsEveryPanelAlive) {
    const HostRuleCase& c = GetParam();
    PanelSession session(PanelSession::Options{44100.0, 1, false});

    ASSERT_EQ(session.loadPanelBundle(), "LumoStrobeTunerCocoaUI");
    NSBundle* previous = NSBundle::mainBundle();
    Ref<NSDictionary> info = NSDictionary::dictionary();
    info->setObject(make<NSString>(std::string(c.identifier)).get(), "CFBundleIdentifier");
    info->setObject(make<NSString>(std::string(c.version)).get(), "CFBundleVersion");
    // The main bundle is process-wide, so the made-up host must be in place before the factory is
    // created and asked for its view.
    NSBundle::setMainBundle(NSBundle::bundleWithInfo(std::string("/nonexistent/") + c.name + ".app", info.get()));

    Ref<NSObject> factory = ClassRegistry::createObject("LumoStrobeTunerCocoaUI");
    auto* ui = dynamic_cast<AUCocoaUIBase*>(factory.get());
    ASSERT_NE(ui, nullptr);
    Ref<NSView> view;
    {
        // The inner pool drains at the end of this block and drops any autoreleased reference. The
        // view is retained before that, so it survives, and the count checked below holds lasting
        // owners only.
        AutoreleasePool pool;
        view = Ref<NSView>::retain(ui->uiViewForAudioUnit(session.unit(), NSMakeSize(400, 300)));
    }
    // Put back before the view is checked, so a failure there doesn't leave later tests running
    // under the made-up host.
    NSBundle::setMainBundle(previous);
    ASSERT_TRUE(view);
    // Ours, plus the process-wide list's for GarageBand 1.x.
    EXPECT_EQ(view->retainCount(), c.keptForever ? 2 : 1);
}

// Version "10.4" also starts with the character 1, so a rule that looked only at the first
// character would keep that panel too and give a count of 2 instead of 1.
INSTANTIATE_TEST_SUITE_P(Hosts, PanelHostRule,
                         ::testing::Values(HostRuleCase{"GarageBand1", "com.apple.garageband", "1.2", true},
                                           HostRuleCase{"GarageBand10", "com.apple.garageband", "10.4", false},
                                           HostRuleCase{"OtherHost", "org.example.host", "1.0", false}),
                         [](const ::testing::TestParamInfo<HostRuleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumo::test
