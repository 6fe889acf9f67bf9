// The panel class driven directly, without its bundle or interface file:
// the paths a host cannot reach from outside (ids the listener never
// registers, failed calls, rebinding, a listener that outlives its panel).
#include <gtest/gtest.h>

#include <vector>

#include "HostedUnit.h"
#include "TunerComponent.h"
#include "UnitProperties.h"
#include "VirtualMainThread.h"
#include "LumoStrobeTunerCocoaUI.h"
#include "LumoStrobeTunerCocoaUIView.h"
#include "PanelBlockQueue.h"
#include "TunerUnitProperties.h"
#include "Tavi_StrobeView.h"
#include "Tavi_TuningMeterView.h"

namespace lumo::test {
namespace {

using Panel = LumoStrobeTunerCocoaUIView;

void setUpProcess() { becomeMainThreadOnVirtualClock(500.0); }

// A panel with every outlet connected to a control of its own.
struct DirectPanel {
    Ref<Panel> panel;

    DirectPanel() {
        setUpProcess();
        panel = NSView::create<Panel>(NSMakeRect(0, 0, 600, 400));
        for (NSTextField** field : {&panel->uiActualPitchText, &panel->uiIdealPitchText, &panel->uiDiffPitchText,
                                    &panel->uiCentText, &panel->uiNoteText, &panel->uiAccidentalText,
                                    &panel->uiOctaveText, &panel->uiTransposeText, &panel->uiReferencePitchText})
            *field = add<NSTextField>();
        for (NSImageView** light : {&panel->mLevel0, &panel->mLevel1, &panel->mLevel2, &panel->mLevel3,
                                    &panel->mLevel4, &panel->mLevel5, &panel->mLevel6, &panel->mLevel7,
                                    &panel->mFlatDot, &panel->mInTuneDot, &panel->mSharpDot})
            *light = add<NSImageView>();
        panel->mStrobeView = add<Tavi_StrobeView>();
        panel->mTuningMeterView = add<Tavi_TuningMeterView>();
        panel->uiTuningPopUpButton = add<NSPopUpButton>();
        panel->uiTuningPopUpButton->addItemWithTitle("Equal");
        panel->uiTuningPopUpButton->addItemWithTitle("-");
        panel->mTonicPopUpButton = add<NSPopUpButton>();
        panel->mTransposePopUpButton = add<NSPopUpButton>();
        for (int i = kTunerTransposeLowest; i <= kTunerTransposeHighest; ++i)
            panel->mTransposePopUpButton->addItemWithTitle(std::to_string(i));
        panel->uiReferencePitchStepper = add<NSStepper>();
        panel->uiReferencePitchStepper->setMinValue(kTunerReferencePitchLowestHz);
        panel->uiReferencePitchStepper->setMaxValue(kTunerReferencePitchHighestHz);
        panel->uiReferencePitchStepper->setDoubleValue(kTunerReferencePitchDefaultHz);
    }

    template <class T>
    T* add() {
        Ref<T> view = NSView::create<T>(NSMakeRect(0, 0, 80, 20));
        panel->addSubview(view.get());
        return view.get();
    }
};

// Records each assertion report, then raises as the standard handler does.
class RecordingHandler : public NSAssertionHandler {
public:
    std::vector<NSAssertionFailure> failures;

protected:
    void handleFailure(const NSAssertionFailure& failure) override {
        failures.push_back(failure);
        throw NSException("NSInternalInconsistencyException", failure.description);
    }
};

class PanelAssertions : public ::testing::Test {
protected:
    void SetUp() override {
        handler = make<RecordingHandler>();
        NSAssertionHandler::setCurrentHandler(handler.get());
    }
    void TearDown() override { NSAssertionHandler::setCurrentHandler(nullptr); }
    Ref<RecordingHandler> handler;
};

struct ActionCase {
    const char* selector;
    long line;
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.selector; }

class PanelActionAssertion : public PanelAssertions, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(PanelActionAssertion, FailedWriteOfAnUnboundPanelIsReported) {
    const ActionCase& c = GetParam();
    DirectPanel p;
    p.panel->updateTonicMenu();
    p.panel->uiReferencePitchText->setFloatValue(445.0f);
    NSControl* sender = p.panel->uiTuningPopUpButton;
    const std::string selector = c.selector;
    if (selector == "iaReferencePitchChanged:" || selector == "iaReferencePitchUpDown:") sender = p.panel->uiReferencePitchText;
    EXPECT_THROW(ClassRegistry::sendAction(selector, p.panel.get(), sender), NSException);
    ASSERT_EQ(handler->failures.size(), 1u);
    const NSAssertionFailure& f = handler->failures[0];
    EXPECT_EQ(f.method, "-[LumoStrobeTunerCocoaUIView " + selector + "]");
    EXPECT_EQ(f.file, "CocoaUI/LumoStrobeTunerCocoaUIView");
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(f.description, "[LumoStrobeTunerCocoaUIView " + selector + "]");
}

INSTANTIATE_TEST_SUITE_P(Lines, PanelActionAssertion,
                         ::testing::Values(ActionCase{"iaReferencePitchUpDown:", 382},
                                           ActionCase{"iaReferencePitchChanged:", 414},
                                           ActionCase{"iaTuningChanged:", 426}, ActionCase{"iaTonicChanged:", 438},
                                           ActionCase{"iaTransposeChanged:", 451}));

TEST_F(PanelAssertions, ListenerWithoutAUnitIsReported) {
    DirectPanel p;
    EXPECT_THROW(p.panel->_addListeners(), NSException);
    ASSERT_EQ(handler->failures.size(), 1u);
    EXPECT_EQ(handler->failures[0].line, 470);
    EXPECT_EQ(handler->failures[0].description,
              "[LumoStrobeTunerCocoaUIView _addListeners] AUListenerAddParameter()");

    EXPECT_THROW(p.panel->_synchronizeUIWithParameterValues(), NSException);
    ASSERT_EQ(handler->failures.size(), 2u);
    EXPECT_EQ(handler->failures[1].method, "-[LumoStrobeTunerCocoaUIView _synchronizeUIWithParameterValues]");
    EXPECT_EQ(handler->failures[1].line, 509);
    EXPECT_EQ(handler->failures[1].description,
              "[LumoStrobeTunerCocoaUIView synchronizeUIWithParameterValues] (x.1)");
}

TEST(PanelDirect, NotificationForAnIdAboveThreeChangesNothing) {
    DirectPanel p;
    const AudioUnitParameter unknown{nullptr, 4, kAudioUnitScope_Global, 0};
    p.panel->_parameterListener(nullptr, &unknown, 7.0f);
    EXPECT_EQ(p.panel->mTonicPopUpButton->numberOfItems(), 0) << "no tonic menu rebuild";
    EXPECT_EQ(p.panel->uiNoteText->text(), "") << "no note display";
    EXPECT_EQ(p.panel->mTuning, 0);
    EXPECT_EQ(p.panel->mTonic, 0);

    const AudioUnitParameter tonic{nullptr, kTunerParam_Tonic, kAudioUnitScope_Global, 0};
    p.panel->_parameterListener(nullptr, &tonic, 7.0f);
    EXPECT_EQ(p.panel->mTonic, 7);
    EXPECT_EQ(p.panel->mTonicPopUpButton->numberOfItems(), 12);
    EXPECT_EQ(p.panel->uiNoteText->text(), "A");
}

TEST(PanelDirect, FactoryWithoutItsInterfaceFileLogsAndGivesNoView) {
    setUpProcess();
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
                return static_cast<Float32>(0.5 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(frame) / 44100.0));
            });
    }
};

template <class T>
T property(AudioUnit unit, AudioUnitPropertyID id) {
    T value{};
    (void)getGlobalProperty(unit, id, value);
    return value;
}

TEST(PanelDirect, RebindingClearsTheFirstUnitsCaptureLink) {
    Units units;
    {
        DirectPanel p;
        p.panel->setAU(units.a.unit());
        EXPECT_EQ(property<CaptureCallback>(units.a.unit(), kTunerUnitProperty_CaptureCallback), &PanelCaptureCallback);
        EXPECT_EQ(property<void*>(units.a.unit(), kTunerUnitProperty_CaptureContext), p.panel.get());

        p.panel->setAU(units.b.unit());
        EXPECT_EQ(property<CaptureCallback>(units.a.unit(), kTunerUnitProperty_CaptureCallback), nullptr);
        EXPECT_EQ(property<void*>(units.a.unit(), kTunerUnitProperty_CaptureContext), nullptr);
        EXPECT_EQ(property<void*>(units.b.unit(), kTunerUnitProperty_CaptureContext), p.panel.get());

        units.a.renderFrames(4 * 3207, 512);
        NSRunLoop::mainRunLoop()->runUntilIdle();
        EXPECT_EQ(p.panel->mBlockCount, 0u) << "the first unit no longer reaches the panel";
        units.b.renderFrames(2 * 3207, 512);
        NSRunLoop::mainRunLoop()->runUntilIdle();
        EXPECT_EQ(p.panel->mBlockCount, 2u);
        // The tuning items were read once, on the first binding.
        EXPECT_EQ(p.panel->uiTuningPopUpButton->numberOfItems(), 2 + p.panel->mTemperamentCount);
    }
    // Freed: the link of the unit it served last is cleared too.
    EXPECT_EQ(property<CaptureCallback>(units.b.unit(), kTunerUnitProperty_CaptureCallback), nullptr);
    EXPECT_EQ(property<void*>(units.b.unit(), kTunerUnitProperty_CaptureContext), nullptr);
    AutoreleasePool::drainCurrent();
}

TEST(PanelDirect, ListenerThatSurvivesAFailedRemovalCallsNobodyAfterThePanelIsGone) {
    Units units;
    AUParameterListenerRef survivor = nullptr;
    {
        DirectPanel p;
        p.panel->setAU(units.a.unit());
        NSRunLoop::mainRunLoop()->runUntilIdle();
        survivor = p.panel->mParameterListener;
        // Behind the panel's back: its removal of the tuning record will fail.
        ASSERT_EQ(AUListenerRemoveParameter(survivor, nullptr, &p.panel->parameter[1]), noErr);
    }
    // The listener still holds the tonic record; its delivery must not reach
    // the freed panel (AddressSanitizer would see it).
    const AudioUnitParameter tonic{units.a.unit(), kTunerParam_Tonic, kAudioUnitScope_Global, 0};
    ASSERT_EQ(AUParameterSet(nullptr, nullptr, &tonic, 4.0f, 0), noErr);
    NSRunLoop::mainRunLoop()->runOnce();
    Clock::advance(0.05);
    NSRunLoop::mainRunLoop()->runUntilIdle();
    EXPECT_EQ(AUListenerDispose(survivor), noErr);
    AutoreleasePool::drainCurrent();
}

TEST(PanelDirect, TuningItemOneMeansEqualTemperament) {
    Units units;
    DirectPanel p;
    p.panel->setAU(units.a.unit());
    NSPopUpButton* tuning = p.panel->uiTuningPopUpButton;
    // Without its bundle the panel has the built-in Pythagorean item only.
    const std::pair<NSInteger, Float32> cases[] = {{2, 1.0f}, {1, 0.0f}, {2, 1.0f}, {0, 0.0f}};
    for (const auto& [index, sent] : cases) {
        tuning->selectItemAtIndex(index);
        ASSERT_TRUE(ClassRegistry::sendAction("iaTuningChanged:", p.panel.get(), tuning));
        Float32 value = -1.0f;
        AudioUnitGetParameter(units.a.unit(), kTunerParam_Tuning, kAudioUnitScope_Global, 0, &value);
        EXPECT_EQ(value, sent) << "item " << index;
        EXPECT_EQ(p.panel->mTuning, static_cast<int32_t>(sent));
    }
}

TEST(PanelDirect, BindingSizesTheHandOffForTheUnitsBlock) {
    Units units;
    DirectPanel p;
    p.panel->setAU(units.a.unit());
    ASSERT_TRUE(p.panel->mBlockQueue);
    // Room for the block of the highest common rate, 192 kHz.
    EXPECT_GE(p.panel->mBlockQueue->slotFrames(), 13963u);
    EXPECT_GE(p.panel->mBlockQueue->slotCount(), 14u) << "a second of blocks";
}

}  // namespace
}  // namespace lumo::test
