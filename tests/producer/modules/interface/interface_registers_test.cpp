#include "support/consumer_fixture.h"
#include "support/test_network.h"

namespace kelcam2::test {
namespace {

enum Register : std::uint64_t {
    kSubnetSelector = 0x20060000,
    kSubnetAddress = 0x20070000,
    kSubnetMask = 0x20080000,
    kUpdateList = 0x20090000,
    kDeviceSelector = 0x200A0000,
    kDeviceCount = 0x200B0000,
    kDeviceId = 0x200C0000,
    kDeviceVendor = 0x200D0000,
    kDeviceModel = 0x200E0000,
    kDeviceAccess = 0x200F0000,
    kDeviceAddress = 0x20100000,
    kDeviceMask = 0x20110000,
    kDeviceMac = 0x20120000,
    kGlobalDiscovery = 0x20150000,
    kSubnetCount = 0x201D0000,
    kSwitchoverKey = 0x201E0000,
    kMacToForce = 0x40090000,
    kForcedAddress = 0x400A0000,
    kForcedMask = 0x400B0000,
    kForcedGateway = 0x400C0000,
    kForceIp = 0x400D0000,
};

class InterfacePort : public ConsumerTest {
protected:
    bool updatesUntil(Register address, std::uint32_t value) {
        return eventually([&] {
            write(port_, kUpdateList, 1);
            return read(port_, address) == value;
        });
    }

    IF_HANDLE port_ = openInterface();
};

TEST_F(InterfacePort, ShowsTheAdaptersSubnetsAndChoosesTheBroadcast) {
    const TestCamera camera;
    TestNetwork network;
    network.addHostAddress(cam::ip(10, 1, 0, 1), cam::ip(255, 255, 0, 0));
    ASSERT_TRUE(updatesUntil(kSubnetCount, 2));
    write<std::uint8_t>(port_, kSubnetSelector, 1);
    EXPECT_EQ(read(port_, kSubnetAddress), cam::ip(10, 1, 0, 1));
    EXPECT_EQ(read(port_, kSubnetMask), cam::ip(255, 255, 0, 0));
    write(port_, kSubnetSelector, 2);
    EXPECT_EQ(read(port_, kSubnetAddress), 0U);

    for (const auto& [global, destination] :
         {std::pair(1U, cam::kBroadcast), std::pair(0U, cam::kHost | 0xFF)}) {
        write(port_, kGlobalDiscovery, global);
        write(port_, kUpdateList, 1);
        EXPECT_TRUE(eventually([&, expected = destination] {
            const auto heard = camera.commands(cam::kDiscovery);
            return !heard.empty() && heard.back().destination == expected;
        }));
    }

    ASSERT_EQ(IFClose(port_), GC_ERR_SUCCESS);
    EXPECT_TRUE(
        failed(tryRead(port_, kSubnetCount), GC_ERR_INVALID_HANDLE, "Interface module is not opened."));
}

TEST_F(InterfacePort, ShowsTheSelectedDevice) {
    std::uint32_t untouched = 7;
    EXPECT_EQ(tryRead(port_, kDeviceAddress, untouched), GC_ERR_SUCCESS);
    EXPECT_EQ(untouched, 7U);
    EXPECT_TRUE(failed(tryRead(port_, kDeviceId), GC_ERR_ACCESS_DENIED, "No devices."));
    EXPECT_EQ(tryWrite<std::uint16_t>(port_, kSwitchoverKey, 1), GC_ERR_ACCESS_DENIED);

    const TestCamera first;
    const TestCamera second(
        {.mask = cam::ip(255, 255, 255, 128), .manufacturer = "Maker", .model = "Second"});
    ASSERT_TRUE(updatesUntil(kDeviceCount, 2));
    write(port_, kDeviceSelector, deviceIds(port_).at(0) == deviceId(second) ? 0 : 1);
    EXPECT_EQ(readText(port_, kDeviceId), deviceId(second));
    EXPECT_EQ(readText(port_, kDeviceVendor), "Maker");
    EXPECT_EQ(readText(port_, kDeviceModel), "Second");
    EXPECT_EQ(read(port_, kDeviceAddress), second.address());
    EXPECT_EQ(read(port_, kDeviceMask), second.options().mask);
    EXPECT_EQ(read<std::uint64_t>(port_, kDeviceMac), second.mac());

    EXPECT_EQ(read<int>(port_, kDeviceAccess), DEVICE_ACCESS_STATUS_NOACCESS);
    DEV_HANDLE device = openDevice(second);
    EXPECT_EQ(read<int>(port_, kDeviceAccess), DEVICE_ACCESS_STATUS_READWRITE);
    ASSERT_EQ(DevClose(device), GC_ERR_SUCCESS);
    EXPECT_EQ(read<int>(port_, kDeviceAccess), DEVICE_ACCESS_STATUS_READONLY);

    write(port_, kDeviceSelector, 2);
    EXPECT_EQ(tryRead(port_, kDeviceAddress), GC_ERR_ACCESS_DENIED);
}

TEST_F(InterfacePort, ForceIpFetchesACameraFromAForeignSubnet) {
    TestCamera camera({.address = cam::ip(10, 9, 8, 7), .mask = cam::ip(255, 0, 0, 0)});
    write<std::uint64_t>(port_, kMacToForce, camera.mac());
    write(port_, kForcedAddress, cam::ip(192, 0, 2, 77));
    write(port_, kForcedMask, cam::kMask);
    write(port_, kForcedGateway, cam::kHost);

    camera.inject({.kind = cam::Fault::Refuse, .opcode = cam::kForceIp, .status = cam::kAccessDenied});
    EXPECT_TRUE(failed(tryWrite(port_, kForceIp, 1), GC_ERR_ACCESS_DENIED, "SendForceIP failed with 32774"));

    write(port_, kForceIp, 1);
    DEV_HANDLE device = openDevice(camera);
    EXPECT_EQ(readCamera(remotePort(device), cam::kCurrentAddress), cam::ip(192, 0, 2, 77));
    EXPECT_EQ(camera.peek(cam::kCurrentMask), cam::kMask);
    EXPECT_EQ(camera.peek(cam::kCurrentGateway), cam::kHost);
    EXPECT_EQ(DevClose(device), GC_ERR_SUCCESS);
}

} // namespace
} // namespace kelcam2::test
