/*
 * Checks that log calls format their message and hand it to one replaceable, process-wide sink.
 * setSink returns the previous sink, and the tests install their own, log, then put the old one
 * back. The remaining cases cover scoped capture, logging from inside a sink, the default output
 * to stderr, and swapping sinks while another thread logs.
 */
#include "foundation/Log.h"

#include "TestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <vector>

namespace {

TEST(Log, SinkReceivesTheFormattedMessage) {
    std::vector<std::string> got;
    Log::Sink old = Log::setSink([&](const std::string& m) { got.push_back(m); });
    NSLog("*** Invalid Temperament Pitch Table. ***");
    NSLog("value %.1f and %d", 2.5, 7);
    NSLogString("Unable to load nib for view.");
    // The sink refers to the local vector, so it is replaced before ASSERT_EQ, which can leave the
    // function early.
    Log::setSink(old);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "*** Invalid Temperament Pitch Table. ***");
    EXPECT_EQ(got[1], "value 2.5 and 7");
    EXPECT_EQ(got[2], "Unable to load nib for view.");
}

TEST(Log, CaptureKeepsTheLinesWhileItLivesThenPutsTheSinkBack) {
    std::vector<std::string> outer;
    Log::Sink old = Log::setSink([&](const std::string& m) { outer.push_back(m); });
    {
        // Takes over from the outer sink until the block ends, so "inside" never reaches outer and
        // "after" does.
        Log::Capture capture;
        NSLogString("inside");
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"inside"});
    }
    NSLogString("after");
    Log::setSink(old);
    EXPECT_EQ(outer, std::vector<std::string>{"after"});
}

TEST(Log, FormatsIgnoreTheLocale) {
    REQUIRE_COMMA_LOCALE(locale);
    std::string got;
    Log::Sink old = Log::setSink([&](const std::string& m) { got = m; });
    NSLog("%.3f", 1.5);
    Log::setSink(old);
    EXPECT_EQ(got, "1.500");
}

TEST(Log, ASinkMayLog) {
    std::vector<std::string> got;
    Log::Sink old = Log::setSink([&](const std::string& m) {
        got.push_back(m);
        // The size check stops the recursion after one nested call. A plain mutex held while the
        // sink runs would deadlock here.
        if (got.size() == 1) NSLogString("again");
    });
    NSLogString("first");
    Log::setSink(old);
    EXPECT_EQ(got, (std::vector<std::string>{"first", "again"}));
}

// The default sink, seen through a pipe in place of stderr.
TEST(Log, DefaultSinkWritesOneLineWithTheProgramName) {
    // An empty function selects the default sink.
    Log::Sink old = Log::setSink({});
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Keeps the real stderr so it can be put back before any result is checked.
    const int savedStderr = ::dup(STDERR_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    NSLog("hello %s", "there");
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    ::close(fds[1]);
    // Both write ends, fds[1] and its copy on stderr, are closed by now, so read reaches the end
    // of the data instead of blocking.
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    Log::setSink(old);
    EXPECT_EQ(out, std::string(program_invocation_short_name) + ": hello there\n");
}

TEST(Log, SettingTheSinkWhileOthersLogIsSafe) {
    std::atomic<int> count{0};  // relaxed: a tally read after the join
    Log::Sink old = Log::setSink([&](const std::string&) { count.fetch_add(1, std::memory_order_relaxed); });
    std::thread logger([] {
        for (int i = 0; i < 2000; ++i) NSLogString("x");
    });
    // Every replacement adds to the same counter, so a total of 2000 means no message was lost or
    // delivered twice during a swap.
    for (int i = 0; i < 200; ++i) Log::setSink([&](const std::string&) { count.fetch_add(1, std::memory_order_relaxed); });
    // Joining comes before the old sink returns; otherwise late messages would miss the counter.
    logger.join();
    Log::setSink(old);
    EXPECT_EQ(count.load(), 2000);
}

}  // namespace
