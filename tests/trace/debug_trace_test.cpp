// The library's trace object, driven through the trace-control exports.
#include "trace/debug_trace.h"

#include <array>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/module_path.h"
#include "trace/log_folder.h"
#include "trace/trace.h"

namespace KHFramework::Debug {
namespace {

using namespace kelcam2;
using namespace kelcam2::test;

constexpr std::uint64_t kAllOptions =
    TraceOptionTimestamp | TraceOptionTimestampDiff | TraceOptionPrefix | TraceOptionNewline;

void forward(const char* moduleName, int channel, int level, int userLevel, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    moduleTrace().trace(moduleName, channel, level, userLevel, format, arguments);
    va_end(arguments);
}

class Trace : public LogFolder {
protected:
    Trace() {
        moduleTrace().setLevelMask(0xFF);
        moduleTrace().setOptions(TraceOptionNewline);
        KHTLTraceRegisterCallback(forward);
        KHTLTraceActivateOutputToDebugger(0);
    }
    ~Trace() override { KHTLTraceEnable(0); }

    void traceTo(const std::string& name) {
        KHTLTraceActivateOutputToFile(1, platform::pathToText(folder / name).c_str());
        EXPECT_EQ(KHTLTraceEnable(1), 1);
    }

    std::string logOf(const std::function<void()>& action) {
        traceTo("t.log");
        action();
        EXPECT_EQ(KHTLTraceEnable(0), 1);
        return read("t.log");
    }
};

TEST_F(Trace, BuildsTheLineFromTheOptionsThatAreOn) {
    const auto line = [&] { return logOf([] { traceInfo("Device; %s", "called"); }); };
    EXPECT_EQ(line(), "Inf; Device; called\n");
    KHTLTraceActivateOutputOptionPrefix(2);
    KHTLTraceActivateOutputOptionTimestampDiff(1);
    EXPECT_EQ(line(), "kelcam2_gige; Inf; Device; called\n");

    KHTLTraceActivateOutputOptionPrefix(0);
    KHTLTraceActivateOutputOptionTimestamp(1);
    // The time since the previous line depends on what ran before in this process, and so does the
    // number of digits of its seconds.
    const std::string shape = shapeOf(line());
    const std::size_t stamp = shape.find("; ") + 2;
    EXPECT_EQ(shape.substr(0, stamp) + "9" + shape.substr(std::min(shape.find(',', stamp), shape.size())),
              "99.99.9999 99:99:99,999999; 9,999999; Inf; Device; called\n");

    KHTLTraceActivateOutputOptionTimestampDiff(0);
    EXPECT_EQ(shapeOf(line()), "99.99.9999 99:99:99,999999; Inf; Device; called\n");
    moduleTrace().setOptions(0);
    EXPECT_EQ(line(), "Inf; Device; called");
}

std::atomic<std::int64_t> tickMs{5000};

void traceInto(CDebugTrace& trace, std::int64_t level, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    trace.trace("", 0, level, 0, format, arguments);
    va_end(arguments);
}

TEST_F(Trace, GivesTheTimeSinceThePreviousLineThatCarriedOne) {
    CDebugTrace trace(TraceOutputFile, [] { return tickMs.load(); });
    trace.setLevelMask(TraceMaskError | TraceMaskWarning);
    trace.setFilePath(folder / "t.log");
    trace.enable(true);
    const std::uint64_t withDifference = TraceOptionTimestamp | TraceOptionTimestampDiff | TraceOptionNewline;
    const struct {
        std::int64_t elapsedMs;
        std::uint64_t options;
        std::int64_t level;
    } steps[] = {
        {0, withDifference, TraceMaskError},
        {1234, withDifference, TraceMaskError},
        // Neither a line that does not pass nor one without the time stamp starts the time anew.
        {10, withDifference, TraceMaskInformation},
        {20, TraceOptionTimestampDiff | TraceOptionNewline, TraceMaskError},
        {61'000, withDifference, TraceMaskWarning},
        {0, withDifference, TraceMaskError},
    };
    // Each line has its number, so that none is a repeat that the writer holds back.
    int number = 0;
    for (const auto& [elapsedMs, options, level] : steps) {
        tickMs += elapsedMs;
        trace.setOptions(options);
        traceInto(trace, level, "%d", ++number);
    }
    trace.enable(false);

    // The time stamp is the local time, so only its shape counts.
    const auto withoutTimestamp = [](const std::string& line) {
        constexpr std::size_t kLength = sizeof "19.12.2026 12:57:49,123000; " - 1;
        return shapeOf(line.substr(0, kLength)) == "99.99.9999 99:99:99,999999; " ? line.substr(kLength)
                                                                                  : line;
    };
    std::istringstream log(read("t.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        lines.push_back(withoutTimestamp(line));
    }
    EXPECT_THAT(lines, testing::ElementsAre("0,000000; Err; 1", "1,234000; Err; 2", "Err; 4",
                                            "61,030000; Wrn; 5", "0,000000; Err; 6"));
}

TEST_F(Trace, CutsALineThatDoesNotFit) {
    const auto line = [&](std::size_t size) {
        return logOf([&] { traceError("%s", std::string(size, 'x')); });
    };
    EXPECT_EQ(line(8185), "Err; " + std::string(8185, 'x') + "\n");
    EXPECT_EQ(line(20000), "Err; " + std::string(8186, 'x'));
}

TEST_F(Trace, PassesTheLevelsOfTheMaskOnChannelZero) {
    const auto levels = [&] {
        return logOf([] {
            for (const int level : {0, 1, 2, 4, 8}) {
                forward("", 0, level, 0, "%d", level);
                forward("", 1, level, 0, "another channel");
            }
        });
    };
    EXPECT_EQ(levels(), "Err; 0\nErr; 1\nWrn; 2\nInf; 4\n8\n");
    KHTLTraceActivateMaskError(0);
    EXPECT_EQ(levels(), "Wrn; 0\nWrn; 2\nInf; 4\n8\n");
    KHTLTraceActivateMaskWarning(0);
    EXPECT_EQ(levels(), "Inf; 0\nInf; 4\n8\n");
    KHTLTraceActivateMaskInformation(0);
    KHTLTraceActivateMaskWarning(1);
    EXPECT_EQ(levels(), "Wrn; 0\nWrn; 2\n8\n");
}

TEST_F(Trace, FollowsTheFileOutputAndIgnoresABadPath) {
    traceTo("first.log");
    traceInfo("one");
    ASSERT_TRUE(comesToHold("first.log", "one"));

    KHTLTraceActivateOutputToFile(0, nullptr);
    std::string overLong = platform::pathToText(folder / "");
    overLong.resize(260, 'x');
    for (const char* path : {static_cast<const char*>(nullptr), "", overLong.c_str()}) {
        KHTLTraceActivateOutputToFile(1, path);
        traceInfo("no output");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

    // A folder name that no ANSI code page holds.
    const std::filesystem::path foreign = folder.path() / u8"\u65e5\u0416";
    create_directory(foreign);
    moduleTrace().setFilePath(foreign / "second.log");
    moduleTrace().activateOutput(TraceOutputFile);
    traceInfo("two");
    KHTLTraceEnable(0);
    traceInfo("disabled");
    KHTLTraceEnable(0);
    EXPECT_EQ(read("first.log"), "Inf; one\n");
    EXPECT_THAT(readFile(foreign / "second.log"), testing::AnyOf("Inf; two\n", "Inf; two\r\n"));
}

TEST_F(Trace, CanBeSwitchedWhileOtherThreadsKeepTracing) {
    const auto chatter = [](const std::stop_token& stop) {
        for (int number = 0; !stop.stop_requested(); ++number) {
            traceInfo("%d", number);
        }
    };
    const std::jthread one(chatter);
    const std::jthread two(chatter);
    for (int round = 0; round < 10; ++round) {
        EXPECT_THAT(logOf([&] { ASSERT_TRUE(comesToHold("t.log", "\n")); }), testing::EndsWith("\n"));
        // No writer is left to bring the log back.
        ASSERT_TRUE(remove(folder / "t.log"));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(exists("t.log"));
    }
}

TEST_F(Trace, KeepsEveryLineOfSeveralThreadsInOrderThroughRotations) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 3;
    constexpr int kLinesPerRound = 700;
    // A volume this small gives parts of 10 MiB, a little less than a round.
    mountVolume("v", 200);
    const std::string padding(4000, '.');
    moduleTrace().setOptions(kAllOptions);
    traceTo("v/t.log");

    for (int round = 0; round < kRounds; ++round) {
        std::array<std::jthread, kThreads> threads;
        for (int thread = 0; thread < kThreads; ++thread) {
            threads[thread] = std::jthread([&, thread] {
                for (int line = 0; line < kLinesPerRound; ++line) {
                    traceInfo("#%d %d %s", thread, round * kLinesPerRound + line, padding);
                }
            });
        }
        threads = {};
        // A rotation that found the compressor busy is made up for with the next line.
        ASSERT_TRUE(eventually([&] {
            traceInfo("waiting");
            return exists("v/t.00" + std::to_string(round + 1) + ".log.zip");
        }));
    }
    KHTLTraceEnable(0);

    std::istringstream all(unzip("v/t.003.log.zip") + unzip("v/t.002.log.zip") + unzip("v/t.001.log.zip") +
                           read("v/t.log"));
    std::array<int, kThreads> next{};
    while (all.ignore(std::numeric_limits<std::streamsize>::max(), '#').good()) {
        int thread = 0;
        int number = 0;
        std::string rest;
        all >> thread >> number >> rest;
        ASSERT_EQ(number, next.at(thread)++) << "thread " << thread;
        ASSERT_EQ(rest, padding);
    }
    EXPECT_THAT(next, testing::Each(kRounds * kLinesPerRound));
}

} // namespace
} // namespace KHFramework::Debug
