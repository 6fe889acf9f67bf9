// The beep counts, and the assertion handler logs its report, then raises.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace appkit_test;

namespace {

// Drives NSAssertionHandler and Beep through their public calls and compares what reaches the
// captured log, the exception and the hook. Panel only supplies the class name that a report
// prints for its object. The current handler and the beep hook are shared by the whole process, so
// a test that replaces one puts the default or the earlier one back before it ends. A Log::Capture
// has to exist before the failure is raised, because the report is read from its lines.
class Panel : public NSView {
public:
    const char* className() const override { return "LumoStrobeTunerCocoaUIView"; }
};

TEST(DiagnosticsTest, AssertionFailureLogsOneLineThenThrows) {
    Log::Capture log;
    Ref<Panel> panel = NSView::create<Panel>(NSZeroRect);
    try {
        NSAssertionHandler::currentHandler()->handleFailureInMethod(
            "iaTuningChanged:", panel.get(), "CocoaUI/LumoStrobeTunerCocoaUIView", 426,
            "[LumoStrobeTunerCocoaUIView iaTuningChanged:]");
        // FAIL ends the test here, so a handler that returns instead of raising is reported once
        // and the log checks below do not run.
        FAIL() << "the standard handler raises";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), "NSInternalInconsistencyException");
        EXPECT_STREQ(e.what(), "[LumoStrobeTunerCocoaUIView iaTuningChanged:]");
    }
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              "*** Assertion failure in -[LumoStrobeTunerCocoaUIView iaTuningChanged:], "
              "CocoaUI/LumoStrobeTunerCocoaUIView:426 [LumoStrobeTunerCocoaUIView iaTuningChanged:]");
}

TEST(DiagnosticsTest, NSStringArgumentsAndANullObjectAreReported) {
    Log::Capture log;
    Ref<NSString> file = NSString::stringWithUTF8String("CocoaUI/LumoStrobeTunerCocoaUIView");
    Ref<NSString> description = NSString::stringWithUTF8String("[X _addListeners] AUListenerCreate()");
    EXPECT_THROW(NSAssertionHandler::currentHandler()->handleFailureInMethod("_addListeners", nullptr, file.get(), 464,
                                                                               description.get()),
                 NSException);
    ASSERT_EQ(log.lines().size(), 1u);
    // With no object there is no className to ask for, so (null) takes its place; the rest keeps
    // the layout of the test above.
    EXPECT_EQ(log.lines()[0],
              "*** Assertion failure in -[(null) _addListeners], CocoaUI/LumoStrobeTunerCocoaUIView:464 "
              "[X _addListeners] AUListenerCreate()");
}

// Stores the failure and returns, which replaces both the log line and the exception of the
// standard handler.
class RecordingHandler : public NSAssertionHandler {
public:
    std::vector<NSAssertionFailure> failures;
protected:
    void handleFailure(const NSAssertionFailure& f) override { failures.push_back(f); }
};

TEST(DiagnosticsTest, TheHandlerCanBeReplacedAndRestored) {
    auto recorder = make<RecordingHandler>();
    NSAssertionHandler::setCurrentHandler(recorder.get());
    EXPECT_EQ(NSAssertionHandler::currentHandler(), recorder.get());
    Ref<Panel> panel = NSView::create<Panel>(NSZeroRect);
    Log::Capture log;
    EXPECT_NO_THROW(NSAssertionHandler::currentHandler()->handleFailureInMethod("iaTonicChanged:", panel.get(),
                                                                                "F", 438, "D"));
    // Null brings back a handler that raises, as the last check shows. The recorder is still held
    // by this test, so its failures can be read afterwards.
    NSAssertionHandler::setCurrentHandler(nullptr);
    ASSERT_EQ(recorder->failures.size(), 1u);
    EXPECT_EQ(recorder->failures[0].method, "-[LumoStrobeTunerCocoaUIView iaTonicChanged:]");
    EXPECT_EQ(recorder->failures[0].line, 438);
    EXPECT_TRUE(log.lines().empty()) << "the replacement decides what is logged";
    EXPECT_NE(NSAssertionHandler::currentHandler(), recorder.get());
    EXPECT_THROW(NSAssertionHandler::currentHandler()->handleFailureInFunction("f", "F", 1, "D"), NSException);
}

TEST(DiagnosticsTest, BeepsAreCountedFromAnyThreadAndReachTheHook) {
    const uint64_t before = Beep::count();
    std::atomic<int> heard{0};  // relaxed: a tally read after the join
    Beep::Hook previous = Beep::setHook([&] { heard.fetch_add(1, std::memory_order_relaxed); });
    NSBeep();
    std::thread other([] { NSBeep(); NSBeep(); });
    other.join();
    // The hook refers to a local variable, so it must be gone before the test returns. The NSBeep
    // after it is counted but not heard: 4 against 3.
    Beep::setHook(previous);
    NSBeep();
    EXPECT_EQ(Beep::count(), before + 4);
    EXPECT_EQ(heard.load(), 3);
}

}  // namespace
