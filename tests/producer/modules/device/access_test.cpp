#include "producer/modules/device/device_fixture.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr std::uint32_t kSwitchable = cam::kControl | cam::kSwitchOverEnabled;

class AccessTest : public DeviceFixture {
protected:
    // Of the interface's first device.
    void setSwitchoverKey(std::uint16_t key) { write<std::uint16_t>(openInterface(), 0x201E0000, key); }

    // The commands that ask for no acknowledge.
    static std::ptrdiff_t heartbeats(const TestCamera& camera) {
        return std::ranges::count(camera.commands(cam::kReadReg), 0, &ReceivedCommand::flags);
    }

    static bool beats(const TestCamera& camera, int count) {
        const auto wanted = heartbeats(camera) + count;
        return eventually([&] { return heartbeats(camera) >= wanted; });
    }
};

TEST_F(AccessTest, ControlIsTakenWithTheProtocolOptionsAndGivenBackAtTheClose) {
    const TestCamera& camera = addCamera({.channels = 2});
    for (const auto& [access, privilege] :
         {std::pair{DEVICE_ACCESS_CONTROL, cam::kControl}, {DEVICE_ACCESS_EXCLUSIVE, cam::kExclusive}}) {
        DEV_HANDLE device = openDevice(camera, access);
        EXPECT_EQ(camera.peek(cam::kPrivilege), privilege);
        EXPECT_EQ(camera.peek(cam::kControlConfiguration),
                  cam::kExtendedStatusEnabled | cam::kPendingEnabled);
        EXPECT_EQ(camera.peek(cam::kStreamConfiguration), cam::kLongIdsEnabled);
        EXPECT_TRUE(info<bool8_t>(GCGetPortInfo, remotePort(device), PORT_INFO_ACCESS_WRITE));
        std::uint32_t streams = 0;
        EXPECT_EQ(DevGetNumDataStreams(device, &streams), GC_ERR_SUCCESS);
        EXPECT_EQ(streams, 2U);
        EXPECT_EQ(tryOpen(camera, access), GC_ERR_RESOURCE_IN_USE);

        EXPECT_EQ(DevClose(device), GC_ERR_SUCCESS);
        EXPECT_EQ(camera.peek(cam::kPrivilege), 0U);
        EXPECT_EQ(camera.peek(cam::kControlConfiguration), cam::kExtendedStatusEnabled);
        EXPECT_EQ(camera.peek(cam::kStreamConfiguration), 0U);
    }
}

TEST_F(AccessTest, ReadOnlyAccessWritesNothingAndWorksBesideAnotherController) {
    TestCamera& camera = addCamera();
    camera.holdByOtherHost(cam::kControl);
    DEV_HANDLE device = openDevice(camera, DEVICE_ACCESS_READONLY);
    PORT_HANDLE port = remotePort(device);
    EXPECT_EQ(readCamera(port, cam::kWidth), 320U);
    EXPECT_TRUE(info<bool8_t>(GCGetPortInfo, port, PORT_INFO_ACCESS_READ));
    EXPECT_FALSE(info<bool8_t>(GCGetPortInfo, port, PORT_INFO_ACCESS_WRITE));
    EXPECT_EQ(DevClose(device), GC_ERR_SUCCESS);
    EXPECT_THAT(camera.commands(cam::kWriteReg), IsEmpty());
}

TEST_F(AccessTest, ACameraThatAnotherHostHoldsIsRefusedWithTheReason) {
    const struct {
        std::uint32_t held;
        DEVICE_ACCESS_FLAGS access;
        const char* reason;
    } cases[] = {
        {cam::kControl, DEVICE_ACCESS_CONTROL, "Open device with control access failed."},
        {cam::kControl, DEVICE_ACCESS_EXCLUSIVE, "Open device with exclusive access failed."},
        {kSwitchable, DEVICE_ACCESS_CONTROL,
         "Open device with control access failed. Device is currently in control with switch over enabled."},
        {cam::kExclusive, DEVICE_ACCESS_READONLY,
         "Open device failed. Possibly the device is opened exclusive by an other application or the device "
         "is in a wrong subnet."},
    };
    TestCamera& camera = addCamera();
    discover(camera);
    for (const auto& [held, access, reason] : cases) {
        camera.holdByOtherHost(held, 0x1234);
        EXPECT_TRUE(failed(tryOpen(camera, access), GC_ERR_ACCESS_DENIED, reason)) << reason;
    }
    camera.holdByOtherHost(0);
    EXPECT_EQ(tryOpen(camera, DEVICE_ACCESS_CONTROL), GC_ERR_SUCCESS);
}

TEST_F(AccessTest, TheRightKeySwitchesOverAndClosesThePreviousControllersChannels) {
    TestCamera& camera = addCamera({.channels = 2});
    discover(camera);
    camera.holdByOtherHost(kSwitchable, 0x1234);
    camera.poke(cam::kStreamPort + cam::kChannelStride, 5000);
    camera.poke(cam::kMessagePort, 5001);

    setSwitchoverKey(0x4321);
    EXPECT_TRUE(failed(tryOpen(camera, DEVICE_ACCESS_CONTROL), GC_ERR_ACCESS_DENIED, "switch over failed."));
    EXPECT_EQ(camera.peek(cam::kMessagePort), 5001U);

    setSwitchoverKey(0x1234);
    DEV_HANDLE device = openDevice(camera);
    EXPECT_EQ(camera.writesTo(cam::kPrivilege).back(), 0x12340006U);
    EXPECT_THAT(camera.writesTo(cam::kStreamPort), IsEmpty());
    EXPECT_EQ(camera.peek(cam::kStreamPort + cam::kChannelStride), 0U);
    EXPECT_EQ(camera.peek(cam::kMessagePort), 0U);
    EXPECT_EQ(tryWriteCamera(remotePort(device), cam::kWidth, 64), GC_ERR_SUCCESS);
    DevClose(device);
    EXPECT_EQ(camera.peek(cam::kPrivilege), 0U);

    camera.holdByOtherHost(kSwitchable, 0x1234);
    camera.inject({.kind = cam::Fault::Refuse, .address = cam::kMessagePort, .status = cam::kInvalidAddress});
    EXPECT_EQ(tryOpen(camera, DEVICE_ACCESS_CONTROL), GC_ERR_ACCESS_DENIED);
    EXPECT_EQ(lastError(),
              (LastError{GC_ERR_INVALID_ADDRESS,
                         "switch over failed. Reading message channel port failed with 0xfffffc09"}));
}

TEST_F(AccessTest, TheAccessStatusTellsWhatIsLeftForThisHost) {
    TestCamera& camera = addCamera();
    discover(camera);
    const auto status = [&] {
        return info<std::int32_t>(IFGetDeviceInfo, openInterface(), deviceId(camera).c_str(),
                                  DEVICE_INFO_ACCESS_STATUS);
    };
    for (const auto& [held, expected] : {std::pair{cam::kControl, DEVICE_ACCESS_STATUS_READONLY},
                                         {kSwitchable, DEVICE_ACCESS_STATUS_READONLY},
                                         {cam::kExclusive, DEVICE_ACCESS_STATUS_NOACCESS},
                                         {0, DEVICE_ACCESS_STATUS_READWRITE}}) {
        camera.holdByOtherHost(held);
        EXPECT_EQ(status(), expected) << held;
    }
    DEV_HANDLE device = openDevice(camera, DEVICE_ACCESS_READONLY);
    EXPECT_EQ(status(), DEVICE_ACCESS_STATUS_NOACCESS);
    write(device, kControlChannelRetries, 0);
    DevClose(device);
    camera.vanish();
    EXPECT_EQ(status(), DEVICE_ACCESS_STATUS_READWRITE);
}

TEST_F(AccessTest, AnOlderCameraKeepsShortBlockIdsAndASlowOneRaisesTheTimeOut) {
    TestCamera& camera = addCamera({.version = 0x00010002});
    camera.poke(cam::kPendingTimeout, 1500);
    DEV_HANDLE device = openDevice(camera);
    EXPECT_THAT(camera.writesTo(cam::kStreamConfiguration), IsEmpty());
    EXPECT_EQ(read(device, kControlChannelTimeout), 1500U);
    EXPECT_EQ(read(device, 0x30210000), 1500U);
}

TEST_F(AccessTest, AConfigurationThatCannotBeReadIsAWarningAndIsNotOverwritten) {
    TestCamera& camera = addCamera();
    camera.poke(cam::kControlConfiguration, cam::kHeartbeatDisabled);
    camera.inject({.kind = cam::Fault::Refuse,
                   .count = cam::kAlways,
                   .opcode = cam::kReadReg,
                   .address = cam::kControlConfiguration});
    recordTrace();
    DevClose(openDevice(camera));
    EXPECT_EQ(camera.peek(cam::kControlConfiguration), cam::kHeartbeatDisabled);
    EXPECT_THAT(traceLines(),
                Contains(HasSubstr("Wrn; Emulated camera; open; Read GVCP Configuration failed with 32775")));
}

TEST_F(AccessTest, HeartbeatsKeepControlBeyondTheTimeOutAndEndWithTheClose) {
    const TestCamera& camera = addCamera({.heartbeatTimeout = 3s});
    const TestCamera& clock = addCamera({.heartbeatTimeout = 500ms});
    DEV_HANDLE device = openDevice(camera);
    ASSERT_TRUE(beats(camera, 4));
    EXPECT_EQ(tryWriteCamera(remotePort(device), cam::kWidth, 64), GC_ERR_SUCCESS);

    DevClose(device);
    const auto sent = heartbeats(camera);
    openDevice(clock);
    ASSERT_TRUE(beats(clock, 8));
    EXPECT_EQ(heartbeats(camera), sent);
}

TEST_F(AccessTest, TheHeartbeatFollowsOnlyWritesThatTheCameraAccepted) {
    TestCamera& camera = addCamera({.writesNeedControl = false, .heartbeatTimeout = 1h});
    DEV_HANDLE device = openDevice(camera);
    PORT_HANDLE port = remotePort(device);
    EXPECT_EQ(writeStacked(port, {{cam::kWidth, 64}, {cam::kHeartbeatTimeout, 500}}),
              Stacked(GC_ERR_SUCCESS, 2));
    EXPECT_TRUE(beats(camera, 2));

    camera.inject({.kind = cam::Fault::Refuse, .count = cam::kAlways, .opcode = cam::kWriteReg});
    EXPECT_NE(tryWriteCamera(port, cam::kHeartbeatTimeout, 3'600'000), GC_ERR_SUCCESS);
    EXPECT_NE(tryWriteCamera(port, cam::kControlConfiguration, cam::kHeartbeatDisabled), GC_ERR_SUCCESS);
    EXPECT_EQ(read(device, kHeartbeatThreadDisable), 0U);
    EXPECT_TRUE(beats(camera, 2));

    camera.clearFaults();
    writeStacked(port, {{cam::kControlConfiguration, cam::kHeartbeatDisabled}});
    EXPECT_EQ(read(device, kHeartbeatThreadDisable), 1U);
    writeCamera(port, cam::kControlConfiguration, 0);
    EXPECT_EQ(read(device, kHeartbeatThreadDisable), 0U);

    DevClose(device);
    camera.poke(cam::kControlConfiguration, cam::kHeartbeatDisabled);
    camera.poke(cam::kHeartbeatTimeout, 60'000);
    EXPECT_EQ(read(openDevice(camera), kHeartbeatThreadDisable), 1U);
}

// A camera that cannot do without the heartbeat may accept the bit and ignore it.
TEST_F(AccessTest, OnlyACameraThatCanDoWithoutTheHeartbeatHasItStoppedByTheBit) {
    for (const auto& [capabilities, stopped] : {std::pair{cam::kUsualCapabilities, 1U},
                                                {cam::kUsualCapabilities & ~cam::kCanDisableHeartbeat, 0U}}) {
        SCOPED_TRACE(stopped);
        TestCamera& camera = addCamera({.capabilities = capabilities, .heartbeatTimeout = 1h});
        DEV_HANDLE device = openDevice(camera);
        writeCamera(remotePort(device), cam::kControlConfiguration, cam::kHeartbeatDisabled);
        EXPECT_EQ(read(device, kHeartbeatThreadDisable), stopped);

        DevClose(device);
        camera.poke(cam::kControlConfiguration, cam::kHeartbeatDisabled);
        EXPECT_EQ(read(openDevice(camera), kHeartbeatThreadDisable), stopped);
    }
}

TEST_F(AccessTest, AReadOnlyDeviceNeverStartsAHeartbeat) {
    const TestCamera& camera = addCamera({.writesNeedControl = false});
    const TestCamera& clock = addCamera({.heartbeatTimeout = 500ms});
    writeCamera(remotePort(openDevice(camera, DEVICE_ACCESS_READONLY)), cam::kHeartbeatTimeout, 500);
    openDevice(clock);
    ASSERT_TRUE(beats(clock, 3));
    EXPECT_EQ(heartbeats(camera), 0);
    EXPECT_THAT(camera.writesTo(cam::kHeartbeatTimeout), ElementsAre(500));
}

} // namespace
} // namespace kelcam2::test
