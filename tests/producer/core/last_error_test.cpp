#include "producer/core/last_error.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

namespace kelcam2 {
namespace {

std::pair<GC_ERROR, std::string> lastError() {
    std::array<char, 128> message{};
    size_t size = message.size();
    GC_ERROR code = GC_ERR_SUCCESS;
    EXPECT_EQ(getLastError(&code, message.data(), &size), GC_ERR_SUCCESS);
    return {code, message.data()};
}

// A mark names a failed call only where the call left no last error, and never across a clearing.
TEST(LastErrorMark, NamesOnlyAFailureThatLeftNoLastErrorBehindNoClearing) {
    const auto older = std::pair(GC_ERR_NOT_IMPLEMENTED, std::string("Unknown Event not implemented."));
    const struct {
        const char* what;
        void (*during)();
        GC_ERROR result;
        std::pair<GC_ERROR, std::string> left;
    } cases[] = {
        {"a failure without a text",
         [] {},
         GC_ERR_TIMEOUT,
         {GC_ERR_TIMEOUT, "Wait failed with GC_ERR_TIMEOUT"}},
        {"a failure with a text", [] { setLastError(GC_ERR_IO, "gone"); }, GC_ERR_IO, {GC_ERR_IO, "gone"}},
        {"another code than it returns",
         [] { setLastError(GC_ERR_INVALID_PARAMETER, "Resource in use"); },
         GC_ERR_RESOURCE_IN_USE,
         {GC_ERR_INVALID_PARAMETER, "Resource in use"}},
        {"a code without a name", [] {}, GC_ERR_CUSTOM_ID, {GC_ERR_CUSTOM_ID, "Wait failed with -10000"}},
        {"success", [] {}, GC_ERR_SUCCESS, older},
        {"a clearing", clearAllLastErrors, GC_ERR_ABORT, {GC_ERR_SUCCESS, "No Error"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        setLastError(older.first, older.second);
        const LastErrorMark mark;
        test.during();
        EXPECT_EQ(mark.named("Wait", test.result), test.result);
        EXPECT_EQ(lastError(), test.left);
    }
    clearAllLastErrors();
}

} // namespace
} // namespace kelcam2
