// The panel class driven directly, without its bundle or interface file:
// the paths a host cannot reach from outside (ids the listener never
// registers, failed calls, rebinding, a listener that outlives its panel).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "HostedUnit.h"
#include "TunerComponent.h"
#include "UnitProperties.h"
#include "VirtualMainThread.h"
#include "LumoStrobeTunerCocoaUI.h"
#include "LumoStrobeTunerCocoaUIView.h"
#include "TunerUnitProperties.h"
#include "Tavi_StrobeView.h"
#include "Tavi_TuningMeterView.h"
#include "link/AudioUnitTunerLink.h"

namespace lumo::test {
namespace {

using Panel = LumoStrobeTunerCocoaUIView;

// Runs again for each DirectPanel and in the factory test, so one process goes through it many
// times.
void setUpProcess() { becomeMainThreadOnVirtualClock(500.0); }

// A panel with every outlet connected to a control of its own, through the
// class registry as the interface file connects them.
struct DirectPanel {
    // Owns the controls too: connect() keeps no reference of its own once a control is a subview.
    Ref<Panel> panel;

    // Thread and clock are set up before the first view exists. The tonic menu is left empty on
    // purpose, which lets a test tell from its item count whether the panel rebuilt it.
    DirectPanel() {
        setUpProcess();
        panel = NSView::create<Panel>(NSMakeRect(0, 0, 600, 400));
        for (const char* field : {"uiActualPitchText", "uiIdealPitchText", "uiDiffPitchText", "uiCentText",
                                  "uiNoteText", "uiAccidentalText", "uiOctaveText", "uiTransposeText",
                                  "uiReferencePitchText"})
            connect<NSTextField>(field);
        for (const char* light : {"mLevel0", "mLevel1", "mLevel2", "mLevel3", "mLevel4", "mLevel5", "mLevel6",
                                  "mLevel7", "mFlatDot", "mInTuneDot", "mSharpDot"})
            connect<NSImageView>(light);
        connect<Tavi_StrobeView>("mStrobeView");
        connect<Tavi_TuningMeterView>("mTuningMeterView");
        // Two fixed items, at indexes 0 and 1. Tunings read from a unit on binding follow from
        // index 2, so the count afterwards is 2 plus the number of temperaments.
        connect<NSPopUpButton>("uiTuningPopUpButton")->addItemWithTitle("Equal");
        outlet<NSPopUpButton>("uiTuningPopUpButton")->addItemWithTitle("-");
        connect<NSPopUpButton>("mTonicPopUpButton");
        NSPopUpButton* transpose = connect<NSPopUpButton>("mTransposePopUpButton");
        // Items go in from lowest to highest, so a value's index is the value minus the lowest
        // one. With a lowest of -11, a transposition of +3 sits at index 14.
        for (int i = kTunerTransposeLowest; i <= kTunerTransposeHighest; ++i)
            transpose->addItemWithTitle(std::to_string(i));
        NSStepper* stepper = connect<NSStepper>("uiReferencePitchStepper");
        stepper->setMinValue(kTunerReferencePitchLowestHz);
        stepper->setMaxValue(kTunerReferencePitchHighestHz);
        stepper->setDoubleValue(kTunerReferencePitchDefaultHz);
    }

    // A new control of type T, in the panel and connected to `name`.
    template <class T>
    T* connect(const char* name) {
        Ref<T> view = NSView::create<T>(NSMakeRect(0, 0, 80, 20));
        panel->addSubview(view.get());
        // A name the panel class does not declare as an outlet records a failure under that name.
        // The null check then lets the constructor carry on, so one wrong name does not hide the
        // others.
        const ClassDescription::Outlet* o = ClassRegistry::classOf(panel.get())->outlet(name);
        EXPECT_NE(o, nullptr) << name;
        if (o != nullptr) o->set(panel.get(), view.get());
        // The local Ref ends with this call. From then on the stored and the returned pointer rely
        // on the panel's hold on its subview.
        controls[name] = view.get();
        return view.get();
    }
    // T may be a base of the connected class, as when a text field or pop-up is fetched as
    // NSControl. A name that was never connected makes at() throw.
    template <class T>
    T* outlet(const std::string& name) const {
        return as<T>(controls.at(name));
    }

    // The panel's model as inspection reports it.
    double number(const char* key) const {
        // Inspects the panel anew on each call, so a value read before a run loop pass says
        // nothing about the state after it. The key must be one that inspection reports, because
        // the result is dereferenced directly.
        return as<NSNumber>(inspectView(panel.get())->objectForKey(key))->doubleValue();
    }

    // Binds the panel to `unit`; answers its link, owned by the panel.
    AudioUnitTunerLink* bind(AudioUnit unit) {
        auto link = std::make_unique<AudioUnitTunerLink>(unit);
        // Taken before the move, which leaves the unique_ptr empty. The pointer is good until the
        // next bind() or the end of the panel.
        AudioUnitTunerLink* raw = link.get();
        panel->setLink(std::move(link));
        return raw;
    }

    // Lets a test deliver a notification as a plain call, with no listener, interval or run loop
    // in between.
    TunerLinkClient& client() { return *panel; }

    // Non-owning; valid only as long as the panel keeps these subviews.
    std::map<std::string, NSView*> controls;
};

// Records each assertion report, then raises as the standard handler does.
class RecordingHandler : public NSAssertionHandler {
public:
    std::vector<NSAssertionFailure> failures;

protected:
    void handleFailure(const NSAssertionFailure& failure) override {
        // Recorded before the throw, so the report can still be examined after EXPECT_THROW has
        // swallowed the exception.
        failures.push_back(failure);
        throw NSException("NSInternalInconsistencyException", failure.description);
    }
};

// Installs a fresh recording handler for each test. TearDown resets the current handler while the
// fixture still holds its Ref, so no later test can report to a destroyed one.
class PanelAssertions : public ::testing::Test {
protected:
    void SetUp() override {
        handler = make<RecordingHandler>();
        NSAssertionHandler::setCurrentHandler(handler.get());
    }
    void TearDown() override { NSAssertionHandler::setCurrentHandler(nullptr); }
    Ref<RecordingHandler> handler;
};

// An action selector and the line number that its failure report must carry.
struct ActionCase {
    const char* selector;
    long line;
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.selector; }

class PanelActionAssertion : public PanelAssertions, public ::testing::WithParamInterface<ActionCase> {};

// The panel is never given a link, so the parameter write behind each action has no unit to go to
// and fails. The handler turns that failure into an exception, which must come out through the
// action dispatch.
TEST_P(PanelActionAssertion, FailedWriteOfAnUnboundPanelIsReported) {
    const ActionCase& c = GetParam();
    DirectPanel p;
    p.panel->updateTonicMenu();
    // The two reference pitch actions get this field as their sender and so find 445 in it.
    p.outlet<NSTextField>("uiReferencePitchText")->setFloatValue(445.0f);
    // Sender for the tuning, tonic and transpose actions alike.
    NSControl* sender = p.outlet<NSControl>("uiTuningPopUpButton");
    const std::string selector = c.selector;
    if (selector == "iaReferencePitchChanged:" || selector == "iaReferencePitchUpDown:")
        sender = p.outlet<NSControl>("uiReferencePitchText");
    EXPECT_THROW(ClassRegistry::sendAction(selector, p.panel.get(), sender), NSException);
    // Fatal on a mismatch, because the next line reads element 0.
    ASSERT_EQ(handler->failures.size(), 1u);
    const NSAssertionFailure& f = handler->failures[0];
    // The method has a leading dash and the description has none: iaTonicChanged: is reported as
    // "-[LumoStrobeTunerCocoaUIView iaTonicChanged:]" and described by the same text from the
    // bracket on.
    EXPECT_EQ(f.method, "-[LumoStrobeTunerCocoaUIView " + selector + "]");
    EXPECT_EQ(f.file, "CocoaUI/LumoStrobeTunerCocoaUIView");
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(f.description, "[LumoStrobeTunerCocoaUIView " + selector + "]");
}

// The numbers differ from action to action, so a report raised on behalf of the wrong action fails
// here too.
INSTANTIATE_TEST_SUITE_P(Lines, PanelActionAssertion,
                         ::testing::Values(ActionCase{"iaReferencePitchUpDown:", 382},
                                           ActionCase{"iaReferencePitchChanged:", 414},
                                           ActionCase{"iaTuningChanged:", 426}, ActionCase{"iaTonicChanged:", 438},
                                           ActionCase{"iaTransposeChanged:", 451}));

TEST_F(PanelAssertions, ListenerWithoutAUnitIsReported) {
    DirectPanel p;
    // This link stays on the stack and is not handed to the panel, which only serves as its
    // client. That way each of its steps can be called and can fail by itself.
    AudioUnitTunerLink link(nullptr);
    EXPECT_THROW(link.addListeners(p.client()), NSException);
    // One report only: the exception from the first failed registration ends the call before
    // another is tried.
    ASSERT_EQ(handler->failures.size(), 1u);
    EXPECT_EQ(handler->failures[0].line, 470);
    EXPECT_EQ(handler->failures[0].description,
              "[LumoStrobeTunerCocoaUIView _addListeners] AUListenerAddParameter()");

    // The same handler keeps collecting, so this second report is found at index 1. Its method
    // name has an underscore that its description lacks, and both are compared as they stand.
    EXPECT_THROW(link.synchronizeParameters(p.panel.get()), NSException);
    ASSERT_EQ(handler->failures.size(), 2u);
    EXPECT_EQ(handler->failures[1].method, "-[LumoStrobeTunerCocoaUIView _synchronizeUIWithParameterValues]");
    EXPECT_EQ(handler->failures[1].line, 509);
    EXPECT_EQ(handler->failures[1].description,
              "[LumoStrobeTunerCocoaUIView synchronizeUIWithParameterValues] (x.1)");
}

TEST(PanelDirect, NotificationForAnIdAboveThreeChangesNothing) {
    DirectPanel p;
    NSPopUpButton* tonicMenu = p.outlet<NSPopUpButton>("mTonicPopUpButton");
    p.client().parameterChanged(4, 7.0f);
    // DirectPanel leaves this menu empty, so any item in it would come from a rebuild.
    EXPECT_EQ(tonicMenu->numberOfItems(), 0) << "no tonic menu rebuild";
    EXPECT_EQ(p.outlet<NSTextField>("uiNoteText")->text(), "") << "no note display";
    EXPECT_EQ(p.number("tuning"), 0);
    EXPECT_EQ(p.number("tonic"), 0);

    // The counterpart with a known id: the same call now fills the menu and shows a note. Without
    // it, a panel that ignored every notification would pass the checks above.
    p.client().parameterChanged(kTunerParam_Tonic, 7.0f);
    EXPECT_EQ(p.number("tonic"), 7);
    EXPECT_EQ(tonicMenu->numberOfItems(), 12);
    EXPECT_EQ(p.outlet<NSTextField>("uiNoteText")->text(), "A");
}

TEST(PanelDirect, FactoryWithoutItsInterfaceFileLogsAndGivesNoView) {
    setUpProcess();
    // Has to exist before the factory is asked for a view, so that the message falls within the
    // capture.
    Log::Capture log;
    Ref<LumoStrobeTunerCocoaUI> factory = make<LumoStrobeTunerCocoaUI>();
    EXPECT_EQ(factory->uiViewForAudioUnit(nullptr, NSMakeSize(0, 0)), nullptr);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Unable to load nib for view."}));
    EXPECT_EQ(factory->uiFreshlyLoadedView, nullptr);
}

// Two units from the built component, for binding tests.
struct Units {
    HostedUnit a, b;
    Units() : a(tunerComponent(), Entry::Factory), b(tunerComponent(), Entry::Factory) {
        for (HostedUnit* u : {&a, &b})
            u->configure(MakeFloat32Format(44100.0, 1), [](UInt32, UInt64 frame) {
                // Computed from the frame number alone, so the tone runs on without a jump from
                // slice to slice, and both units hear the same 440 Hz.
                return static_cast<Float32>(0.5 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(frame) / 44100.0));
            });
    }
};

template <class T>
T property(AudioUnit unit, AudioUnitPropertyID id) {
    // Starts zeroed, so a read that writes nothing gives null for the pointer types asked for
    // here.
    T value{};
    (void)getGlobalProperty(unit, id, value);
    return value;
}

TEST(PanelDirect, RebindingClearsTheFirstUnitsCaptureLink) {
    // Declared outside the inner block so that both units outlive the panel and can still be asked
    // for their properties after it has gone.
    Units units;
    {
        DirectPanel p;
        const AudioUnitTunerLink* first = p.bind(units.a.unit());
        EXPECT_NE(property<CaptureCallback>(units.a.unit(), kTunerUnitProperty_CaptureCallback), nullptr);
        // The capture context is the link object itself, so comparing addresses shows which link a
        // unit reports to.
        EXPECT_EQ(property<void*>(units.a.unit(), kTunerUnitProperty_CaptureContext), first);

        const AudioUnitTunerLink* second = p.bind(units.b.unit());
        EXPECT_EQ(property<CaptureCallback>(units.a.unit(), kTunerUnitProperty_CaptureCallback), nullptr);
        EXPECT_EQ(property<void*>(units.a.unit(), kTunerUnitProperty_CaptureContext), nullptr);
        EXPECT_NE(property<CaptureCallback>(units.b.unit(), kTunerUnitProperty_CaptureCallback), nullptr);
        EXPECT_EQ(property<void*>(units.b.unit(), kTunerUnitProperty_CaptureContext), second);

        // The first unit renders twice as many frames as the second does below, yet adds nothing
        // to the count. The 2 * 3207 frames of the second unit then give exactly two blocks.
        units.a.renderFrames(4 * 3207, 512);
        NSRunLoop::mainRunLoop()->runUntilIdle();
        EXPECT_EQ(p.number("blocks"), 0) << "the first unit no longer reaches the panel";
        units.b.renderFrames(2 * 3207, 512);
        NSRunLoop::mainRunLoop()->runUntilIdle();
        EXPECT_EQ(p.number("blocks"), 2);
        // The tuning items were read once, on the first binding.
        EXPECT_EQ(p.outlet<NSPopUpButton>("uiTuningPopUpButton")->numberOfItems(), 2 + p.number("temperamentCount"));
    }
    // Freed: the link of the unit it served last is cleared too.
    EXPECT_EQ(property<CaptureCallback>(units.b.unit(), kTunerUnitProperty_CaptureCallback), nullptr);
    EXPECT_EQ(property<void*>(units.b.unit(), kTunerUnitProperty_CaptureContext), nullptr);
    // Lets go of autoreleased objects here, so that none of them carries over into the next test.
    AutoreleasePool::drainCurrent();
}

TEST(PanelDirect, ListenerThatSurvivesAFailedRemovalCallsNobodyAfterThePanelIsGone) {
    Units units;
    AUParameterListenerRef survivor = nullptr;
    {
        DirectPanel p;
        const AudioUnitTunerLink* link = p.bind(units.a.unit());
        // Whatever the binding has queued is delivered while the panel still exists, so that only
        // the change made further down is pending later.
        NSRunLoop::mainRunLoop()->runUntilIdle();
        // Copied out now, because the link goes away together with the panel.
        survivor = link->listener();
        // Behind the panel's back: its removal of the tuning record will fail.
        ASSERT_EQ(AUListenerRemoveParameter(survivor, nullptr, &link->parameterRecord(1)), noErr);
    }
    // The listener still holds the tonic record; its delivery must not reach
    // the freed panel (AddressSanitizer would see it).
    const AudioUnitParameter tonic{units.a.unit(), kTunerParam_Tonic, kAudioUnitScope_Global, 0};
    // With no sending listener named, no listener is left out of the notification, so the survivor
    // gets it as well.
    ASSERT_EQ(AUParameterSet(nullptr, nullptr, &tonic, 4.0f, 0), noErr);
    // Two rounds with the clock moved in between, so a delivery that waits for the listener's
    // interval happens within the test and not after it.
    NSRunLoop::mainRunLoop()->runOnce();
    Clock::advance(0.05);
    NSRunLoop::mainRunLoop()->runUntilIdle();
    // The panel left the listener undisposed, so the test has to do it; noErr shows that the
    // reference was still good.
    EXPECT_EQ(AUListenerDispose(survivor), noErr);
    AutoreleasePool::drainCurrent();
}

TEST(PanelDirect, TuningItemOneMeansEqualTemperament) {
    Units units;
    DirectPanel p;
    p.bind(units.a.unit());
    NSPopUpButton* tuning = p.outlet<NSPopUpButton>("uiTuningPopUpButton");
    // Without its bundle the panel has the built-in Pythagorean item only.
    const std::pair<NSInteger, Float32> cases[] = {{2, 1.0f}, {1, 0.0f}, {2, 1.0f}, {0, 0.0f}};
    // Item 2 sends 1, while items 0 and 1 both send 0. Going back to item 2 in between makes the
    // first zero a real change and not a leftover.
    for (const auto& [index, sent] : cases) {
        tuning->selectItemAtIndex(index);
        ASSERT_TRUE(ClassRegistry::sendAction("iaTuningChanged:", p.panel.get(), tuning));
        // Neither 0 nor 1, so a read that fails cannot match an expected value.
        Float32 value = -1.0f;
        AudioUnitGetParameter(units.a.unit(), kTunerParam_Tuning, kAudioUnitScope_Global, 0, &value);
        EXPECT_EQ(value, sent) << "item " << index;
        EXPECT_EQ(p.number("tuning"), sent);
    }
}

TEST(PanelDirect, BindingSizesTheHandOffForTheUnitsBlock) {
    Units units;
    DirectPanel p;
    p.bind(units.a.unit());
    // Room for the block of the highest common rate, 192 kHz.
    EXPECT_GE(p.number("blockSlotFrames"), 13963);
    // At 13963 frames a block, 14 blocks hold 195482 frames, just over a second at 192 kHz; 13
    // blocks would hold 181519 and fall short.
    EXPECT_GE(p.number("blockSlots"), 14) << "a second of blocks";
}

}  // namespace
}  // namespace lumo::test
