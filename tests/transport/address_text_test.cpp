#include "transport/address_text.h"

#include <gtest/gtest.h>

namespace kelcam2 {
namespace {

TEST(AddressText, AnyTextGivesAnAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"192.168.1.10", "192.168.1.10"},
        {"1.2.3", "1.2.3.0"},
        {"10", "10.0.0.0"},
        {"1.300.1.1", "1.44.1.1"},
        {"1.2.3.4.5", "1.2.3.4"},
        {"cam 7.x1", "7.1.0.0"},
        {"", "0.0.0.0"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ipToString(stringToIp(text)), expected) << text;
    }
}

TEST(AddressText, TheFirstMacByteIsTheMostSignificant) {
    const MacAddress mac{0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    EXPECT_EQ(formatMac(mac), "02_1a_2b_3c_4d_5e");
    EXPECT_EQ(macToNumber(mac), 0x021A2B3C4D5EU);
    EXPECT_EQ(macFromNumber(0x021A2B3C4D5E), mac);
}

} // namespace
} // namespace kelcam2
