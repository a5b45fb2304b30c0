#include "platform/win32/address_rows.h"

#include <gmock/gmock.h>

#include <vector>

#include "support/camera/constants.h"

namespace kelcam2::platform {
namespace {

using test::cam::ip;
using test::cam::kMask;

TEST(AddressRows, LeaveOutTheAddressesThatCannotBeBound) {
    struct Case {
        unsigned short type;
        bool usable;
    };
    const std::vector<Case> cases{
        {MIB_IPADDR_PRIMARY, true},
        {MIB_IPADDR_PRIMARY | MIB_IPADDR_DYNAMIC, true},
        {0, true}, // an address besides the primary one
        {MIB_IPADDR_PRIMARY | MIB_IPADDR_DISCONNECTED, false},
        {MIB_IPADDR_DYNAMIC | MIB_IPADDR_DELETED, false},
        {MIB_IPADDR_PRIMARY | MIB_IPADDR_TRANSIENT, false},
    };
    std::vector<MIB_IPADDRROW> rows;
    std::vector<AddressInfo> usable;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto index = static_cast<DWORD>(i + 1);
        const Ipv4 address = ip(10, 0, 0, static_cast<std::uint8_t>(index));
        rows.push_back(
            {.dwAddr = htonl(address), .dwIndex = index, .dwMask = htonl(kMask), .wType = cases[i].type});
        if (cases[i].usable) {
            usable.push_back({index, address, kMask});
        }
    }

    EXPECT_EQ(usableAddresses(rows), usable);
}

} // namespace
} // namespace kelcam2::platform
