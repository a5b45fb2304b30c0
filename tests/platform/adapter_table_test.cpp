#include "platform/adapter_table.h"

#include <gmock/gmock.h>

#include "support/camera/constants.h"

namespace kelcam2::platform {
namespace {

using testing::Contains;
using testing::FieldsAre;

TEST(AdapterTable, ListsTheEthernetAdapterWithItsAddressButNotTheLoopback) {
    const auto adapters = ethernetAdapters();
    ASSERT_TRUE(adapters);
    ASSERT_EQ(adapters->size(), 1U);
    const AdapterInfo& adapter = adapters->front();
    EXPECT_THAT(adapter.name, testing::AnyOf("host0", testing::StartsWith("{")));
    EXPECT_EQ(adapter.description, "host0");
    EXPECT_EQ(adapter.friendlyName, "host0");
    EXPECT_EQ(adapter.mtu, 9000U);
    EXPECT_EQ(adapter.mac[0] & 0x03, 0x02) << "a veth has a locally administered unicast address";
    EXPECT_THAT(ipv4Addresses(), Contains(FieldsAre(adapter.index, test::cam::kHost, test::cam::kMask)));
}

} // namespace
} // namespace kelcam2::platform
