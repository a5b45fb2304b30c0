/*
 * Checks that formatString keeps long texts whole and prints integers of 32 and 64 bits and
 * pointers correctly.
 */
#include "platform/text.h"

#include <gmock/gmock.h>

#include <cstdint>

namespace kelcam2 {
namespace {

TEST(FormatString, TakesTextsOfAnyLengthAndIntegersOfBothWidths) {
    // Were the argument itself taken as a format, its percent signs would be read as conversions.
    const std::string longText(5000, '%');
    EXPECT_EQ(formatString("%s.", longText), longText + ".");
    EXPECT_EQ(formatString("%d %u 0x%llx %s", -1001, 0xFFFFFFFFU, std::uint64_t{0x123456789A}, "end"),
              "-1001 4294967295 0x123456789a end");
}

TEST(FormatString, ShowsThePrefixOfAPointerOnce) {
    const std::string text = formatString("handle 0x%p", reinterpret_cast<void*>(0x1234));
    EXPECT_THAT(text, testing::AnyOf("handle 0x1234", "handle 0x0000000000001234"));
}

} // namespace
} // namespace kelcam2
