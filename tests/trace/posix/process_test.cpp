// What can be seen only from outside the process: its standard error, and an unload, which has no way back.
#include <gmock/gmock.h>

#include "platform/lifetime.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "trace/compress_thread.h"
#include "trace/debug_trace.h"

namespace KHFramework::Debug {
namespace {

using namespace kelcam2::test;

void traceError(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    moduleTrace().trace("module", 0, TraceMaskError, 0, format, arguments);
    va_end(arguments);
}

TEST(Trace, GoesToTheDebuggerOnceItIsEnabled) {
    testing::internal::CaptureStderr();
    traceError("disabled");
    moduleTrace().enable(true);
    traceError("%d", 1);
    moduleTrace().deactivateOutput(TraceOutputDebugger);
    traceError("no output");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "module; Err; 1");
}

[[noreturn]] void unloadWhilePacking(const LogFiles& files) {
    {
        CDbgTraceCompressThread compressor;
        compressor.pack(files);
        if (eventually([&] { return exists(files.archive(1)); })) {
            kelcam2::platform::beginUnload();
        }
    }
    std::_Exit(EXIT_SUCCESS);
}

TEST(CompressorDeathTest, GivesUpItsPartAtAnUnload) {
    const TempFolder folder;
    const LogFiles files(folder / "t.log");
    writeFile(files.part(1), "");
    resize_file(files.part(1), 4'000'000'000); // sparse, and many seconds of work

    EXPECT_EXIT(unloadWhilePacking(files), testing::ExitedWithCode(EXIT_SUCCESS), "");
    EXPECT_TRUE(files.hasPart(1));
    EXPECT_FALSE(exists(files.archive(1)) || exists(files.compressionErrors()));
}

} // namespace
} // namespace KHFramework::Debug
