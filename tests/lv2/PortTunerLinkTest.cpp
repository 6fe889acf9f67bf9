// The panel on the LV2 UI's link: the real panel bundle, opened through its
// factory with a PortTunerLink, driven as an LV2 host drives the UI (port
// events, capture blocks, the run loop's passes) and read through inspection.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "PanelHost.h"
#include "appkit/ClassRegistry.h"
#include "PortTunerLink.h"
#include "TunerPorts.h"
#include "TunerUnitProperties.h"
#include "VirtualMainThread.h"
#include "link/TunerLinkViewFactory.h"

namespace lumo::test {
namespace {

using lv2::PortTunerLink;

struct Write {
    uint32_t port;
    float value;
};

// What the host's write_function received.
void recordWrite(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    auto* writes = static_cast<std::vector<Write>*>(controller);
    if (format == 0 && size == sizeof(float)) writes->push_back({port, *static_cast<const float*>(buffer)});
}

// A panel opened from the built bundle on a link of its own.
struct LinkedPanel {
    std::vector<Write> writes;
    PortTunerLink* link = nullptr;  // owned by the panel
    std::unique_ptr<host::PanelHost> host;
    std::unique_ptr<PortTunerLink> pending;

    explicit LinkedPanel(double sampleRateHz) {
        becomeMainThreadOnVirtualClock(1000.0);
        pending = std::make_unique<PortTunerLink>(&recordWrite, &writes, sampleRateHz);
        link = pending.get();
    }
    // The panel takes the link; until then port events and blocks reach only the link.
    void open() {
        const host::PanelLocation location = host::loadPanelBundleAt(LUMO_PANEL_PATH, kTunerUnitPanelFactoryClass);
        host = std::make_unique<host::PanelHost>(location, [this](NSObject* factory) -> NSView* {
            auto* linkFactory = dynamic_cast<TunerLinkViewFactory*>(factory);
            return linkFactory != nullptr ? linkFactory->uiViewForLink(std::move(pending)) : nullptr;
        });
    }
    ~LinkedPanel() {
        host.reset();
        NSRunLoop::mainRunLoop()->runUntilIdle();
    }
    void pass() { NSRunLoop::mainRunLoop()->runOnce(NSDefaultRunLoopMode); }
    double number(const char* key) const {
        const Ref<NSDictionary> state = inspectView(host->panelView());
        const NSNumber* n = as<NSNumber>(state->objectForKey(key));
        return n != nullptr ? n->doubleValue() : -1.0e300;
    }
    std::string text(const char* identifier) const {
        const Ref<NSDictionary> state = inspectView(host->viewNamed(identifier));
        const NSString* s = as<NSString>(state->objectForKey("text"));
        return s != nullptr ? s->UTF8String() : "<none>";
    }
};

TEST(PortTunerLink, HostValuesHeldBeforeBindingReachThePanelAfterItsResetOnTheFirstPass) {
    LinkedPanel p(48000.0);
    p.link->portEvent(lv2::kPortReference, 445.0f);
    p.link->portEvent(lv2::kPortTranspose, 3.0f);
    p.open();
    // The binding's display reset works with the creation defaults.
    EXPECT_EQ(p.number("referencePitch"), 440.0);
    EXPECT_EQ(p.number("transpose"), 0);
    p.pass();
    EXPECT_EQ(p.number("referencePitch"), 445.0);
    EXPECT_EQ(p.number("transpose"), 3);
    EXPECT_TRUE(p.writes.empty()) << "nothing the host sent goes back to it";
}

TEST(PortTunerLink, PortEventsReachThePanelOnTheNextPassWithTheLatestValue) {
    LinkedPanel p(48000.0);
    p.open();
    p.pass();
    p.link->portEvent(lv2::kPortTonic, 4.0f);
    p.link->portEvent(lv2::kPortTonic, 7.0f);
    p.link->portEvent(lv2::kPortFrequency, 99.0f);  // an output port: not a parameter
    EXPECT_EQ(p.number("tonic"), 0) << "not before the run loop's pass";
    p.pass();
    EXPECT_EQ(p.number("tonic"), 7);
    EXPECT_EQ(p.link->portValue(lv2::kPortFrequency), 0.0f);
    EXPECT_TRUE(p.writes.empty());
}

TEST(PortTunerLink, APanelActionGoesOutOnceAndItsEchoChangesNothing) {
    LinkedPanel p(48000.0);
    p.open();
    p.pass();
    auto* transpose = as<NSPopUpButton>(p.host->viewNamed("mTransposePopUpButton"));
    ASSERT_NE(transpose, nullptr);
    transpose->selectItemAtIndex(3 - kTunerTransposeLowest);
    ASSERT_TRUE(ClassRegistry::sendAction("iaTransposeChanged:", p.host->panelView(), transpose));
    ASSERT_EQ(p.writes.size(), 1u);
    EXPECT_EQ(p.writes[0].port, lv2::kPortTranspose);
    EXPECT_EQ(p.writes[0].value, 3.0f);
    EXPECT_EQ(p.number("transpose"), 3);
    p.pass();
    EXPECT_EQ(p.text("uiTransposeText"), "C = D#/Eb (+3)");
    // The host sends the value back: no change, no write.
    p.link->portEvent(lv2::kPortTranspose, 3.0f);
    p.pass();
    EXPECT_EQ(p.writes.size(), 1u);
    EXPECT_EQ(p.number("transpose"), 3);
}

// A scale the host gave, titled: the tuning menu names it, selected, while it
// is in use and the Tuning port moves underneath; a temperament chosen there
// takes it back (the link tells the UI) and the menu is as it was.
TEST(PortTunerLink, TheScalesTitleInTheTuningMenuAndATemperamentChosenThereDropsIt) {
    LinkedPanel p(48000.0);
    int dropped = 0;
    p.link->onScaleDropped([&dropped] { ++dropped; });
    p.open();
    p.pass();
    auto* tuning = as<NSPopUpButton>(p.host->viewNamed("uiTuningPopUpButton"));
    ASSERT_NE(tuning, nullptr);
    const NSInteger items = tuning->numberOfItems();
    Ref<NSDictionary> files = NSDictionary::dictionary();
    files->setObject(make<NSString>("five\n5\n240.0\n480.0\n720.0\n960.0\n2/1\n").get(), "scale");
    files->setObject(make<NSString>("five.scl").get(), "scaleFile");
    files->setObject(make<NSString>("five").get(), "title");
    ASSERT_TRUE(ClassRegistry::sendAction("setScale:", p.host->panelView(), files.get()));
    ASSERT_EQ(tuning->numberOfItems(), items + 1);
    EXPECT_EQ(tuning->indexOfSelectedItem(), items);
    EXPECT_EQ(std::string(tuning->titleOfSelectedItem()->UTF8String()), "five");
    p.link->portEvent(lv2::kPortTuning, 3.0f);
    p.pass();
    EXPECT_EQ(tuning->indexOfSelectedItem(), items);
    EXPECT_EQ(p.number("degrees"), 5);

    // The scale's own item keeps it.
    ASSERT_TRUE(tuning->userSelectItemAtIndex(items));
    EXPECT_EQ(dropped, 0);
    EXPECT_TRUE(p.writes.empty());

    ASSERT_TRUE(tuning->userSelectItemAtIndex(TunerMenuItemOfTuning(5)));
    EXPECT_EQ(dropped, 1);
    ASSERT_EQ(p.writes.size(), 1u);
    EXPECT_EQ(p.writes[0].port, lv2::kPortTuning);
    EXPECT_EQ(p.writes[0].value, 5.0f);
    EXPECT_EQ(tuning->numberOfItems(), items);
    EXPECT_EQ(tuning->indexOfSelectedItem(), TunerMenuItemOfTuning(5));
    EXPECT_EQ(p.number("degrees"), -1.0e300);
}

class PortTunerLinkRates : public ::testing::TestWithParam<double> {};

// A block of a steady tone, as the plug-in sends it to the UI.
std::vector<float> toneBlock(double sampleRateHz, double frequencyHz, uint64_t firstFrame) {
    std::vector<float> block(TunerCaptureBlockLength(sampleRateHz));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * frequencyHz * double(firstFrame + i) / sampleRateHz));
    return block;
}

TEST_P(PortTunerLinkRates, CaptureBlocksReachThePanelOnlyWhileItIsLinked) {
    const double rate = GetParam();
    LinkedPanel p(rate);
    std::vector<float> early = toneBlock(rate, 445.0, 0);
    p.link->captureBlockArrived(early.data(), uint32_t(early.size()));  // no panel yet: dropped
    p.open();
    p.pass();
    EXPECT_EQ(p.number("blocks"), 0);
    uint64_t frame = early.size();
    for (int i = 0; i < 3; ++i) {
        std::vector<float> block = toneBlock(rate, 445.0, frame);
        frame += block.size();
        // On the UI's thread a block is read before the call returns.
        p.link->captureBlockArrived(block.data(), uint32_t(block.size()));
        EXPECT_EQ(p.number("blocks"), i + 1);
    }
    EXPECT_EQ(p.number("sampleRate"), static_cast<float>(rate));
    EXPECT_NEAR(p.number("frequency"), 445.0, 0.5);
    EXPECT_EQ(p.text("uiNoteText"), "A");
}

INSTANTIATE_TEST_SUITE_P(Rates, PortTunerLinkRates, ::testing::Values(44100.0, 48000.0, 96000.0, 192000.0),
                         [](const auto& info) { return std::to_string(int(info.param)); });

}  // namespace
}  // namespace lumo::test
