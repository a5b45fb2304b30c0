#include "producer/core/return_param.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "producer/core/last_error.h"

namespace kelcam2 {
namespace {

using namespace std::string_literals;

using Answer = std::function<GC_ERROR(const InfoReply&)>;

constexpr const char* kTooSmall = "The 'destination size' is to small.";
constexpr std::nullopt_t kNoBuffer = std::nullopt;

Answer text(const std::string& value) {
    return [value](const InfoReply& reply) { return SetReturnParam(reply, value); };
}

Answer list(const std::vector<std::string>& values) {
    return [values](const InfoReply& reply) { return SetReturnParam(reply, values); };
}

GC_ERROR word(const InfoReply& reply) {
    return SetReturnParam(reply, INFO_DATATYPE_UINT32, textBytes("abcd"));
}

GC_ERROR rawBytes(const InfoReply& reply) {
    return copyReturnBuffer(reply.buffer, reply.size, textBytes("abcd"));
}

std::string lastErrorText() {
    std::array<char, 128> message{};
    size_t size = message.size();
    GC_ERROR code = GC_ERR_SUCCESS;
    EXPECT_EQ(getLastError(&code, message.data(), &size), GC_ERR_SUCCESS);
    return message.data();
}

TEST(ReturnParam, AnswersSizeQueriesAndNeverWritesPastTheDestination) {
    const struct {
        const char* what;
        Answer answer;
        std::optional<size_t> room;
        GC_ERROR result;
        size_t size;
        std::string memory; // eight dots before the call
        const char* error = "No Error";
    } cases[] = {
        {"size of a text", text("abc"), kNoBuffer, GC_ERR_SUCCESS, 4, "........"},
        {"text that just fits", text("abc"), 4, GC_ERR_SUCCESS, 4, "abc\0...."s},
        {"text with room to spare", text("abc"), 6, GC_ERR_SUCCESS, 4, "abc\0...."s},
        {"no room for the NUL", text("abc"), 3, GC_ERR_BUFFER_TOO_SMALL, 3, "........", kTooSmall},
        {"size of an empty text", text(""), kNoBuffer, GC_ERR_NO_DATA, 0, "........", "No data to work on."},
        {"empty text", text(""), 4, GC_ERR_SUCCESS, 1, "\0......."s},

        {"size of a list", list({"a", "bc"}), kNoBuffer, GC_ERR_SUCCESS, 6, "........"},
        {"list", list({"a", "bc"}), 7, GC_ERR_SUCCESS, 6, "a\0bc\0\0\0."s},
        {"no room for the list's end", list({"a", "bc"}), 5, GC_ERR_INVALID_BUFFER, 5, "........", kTooSmall},
        {"empty list", list({}), 4, GC_ERR_SUCCESS, 0, "........"},
        {"empty list, no room", list({}), 0, GC_ERR_INVALID_BUFFER, 0, "........",
         "The 'destination size' is 0."},

        {"size of a value", word, kNoBuffer, GC_ERR_SUCCESS, 4, "........"},
        {"value with room to spare", word, 6, GC_ERR_SUCCESS, 4, "abcd\0\0.."s},
        {"no room for the value", word, 3, GC_ERR_BUFFER_TOO_SMALL, 3, "........", kTooSmall},

        {"bytes with room to spare", rawBytes, 6, GC_ERR_SUCCESS, 4, "abcd\0\0.."s},
        {"the first bytes", rawBytes, 3, GC_ERR_SUCCESS, 3, "abc....."},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.what);
        clearAllLastErrors();
        std::string memory = "........";
        size_t size = expected.room.value_or(0);
        EXPECT_EQ(expected.answer({nullptr, expected.room ? memory.data() : nullptr, &size}),
                  expected.result);
        EXPECT_EQ(size, expected.size);
        EXPECT_EQ(memory, expected.memory);
        EXPECT_EQ(lastErrorText(), expected.error);
    }
}

TEST(ReturnParam, TellsTheTypeAndNeedsASize) {
    const std::pair<Answer, INFO_DATATYPE> forms[] = {{text("abc"), INFO_DATATYPE_STRING},
                                                      {list({"a"}), INFO_DATATYPE_STRINGLIST},
                                                      {word, INFO_DATATYPE_UINT32},
                                                      {rawBytes, INFO_DATATYPE_UNKNOWN}};
    for (const auto& [answer, expectedType] : forms) {
        clearAllLastErrors();
        INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
        EXPECT_EQ(answer({&type, nullptr, nullptr}), GC_ERR_INVALID_PARAMETER);
        EXPECT_EQ(lastErrorText(), "The pointer to 'destination size' parameter is NULL.");
        size_t size = 0;
        EXPECT_EQ(answer({&type, nullptr, &size}), GC_ERR_SUCCESS);
        EXPECT_EQ(type, expectedType);
    }
}

} // namespace
} // namespace kelcam2
