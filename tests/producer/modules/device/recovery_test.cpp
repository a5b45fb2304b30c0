#include "producer/modules/device/device_fixture.h"

namespace kelcam2::test {
namespace {

constexpr std::uint32_t kNewAddress = cam::ip(192, 0, 2, 77);

// Starts with a camera that has vanished in the middle of an image, with its events registered.
class RecoveryTest : public DeviceFixture {
protected:
    RecoveryTest() {
        registerEvent(device_, EVENT_REMOTE_DEVICE);
        EXPECT_TRUE(deliversImage(camera_, acquisition_));
        camera_.sendPartialImage({.firstPackets = 3});
        camera_.vanish();
    }

    // Keeps short the waits for a camera that is gone.
    void giveUpSooner() const { write(device_, kControlChannelRetries, 0); }

    void expectAFreshOpenToWork() {
        DEV_HANDLE device = openDevice(camera_);
        EXPECT_EQ(read(device, kDeviceIpAddress), camera_.address());
        EVENT_HANDLE event = registerEvent(device, EVENT_REMOTE_DEVICE);
        camera_.sendEvent();
        EXPECT_TRUE((nextEvent<std::array<std::uint8_t, 1024>>(event)));
        EXPECT_TRUE(deliversImage(camera_, startAcquisition(camera_, device)));
        EXPECT_EQ(DevClose(device), GC_ERR_SUCCESS);
        EXPECT_EQ(camera_.peek(cam::kPrivilege), 0U);
    }

    TestCamera& camera_ = addCamera();
    DEV_HANDLE device_ = openDevice(camera_);
    PORT_HANDLE port_ = remotePort(device_);
    Acquisition acquisition_ = startAcquisition(camera_, device_);
};

TEST_F(RecoveryTest, AVanishedCameraGivesErrorsCanBeClosedAndStreamsAgainWhenItIsBack) {
    giveUpSooner();
    EXPECT_TRUE(
        failed(tryRead(port_, cam::kWidth), GC_ERR_TIMEOUT, "Timeout. Maybe the device is not reachable"));
    EXPECT_TRUE(failed(tryWriteCamera(port_, cam::kWidth, 64), GC_ERR_IO,
                       "Control Channel is locked. Maybe the device is not reachable."));
    EXPECT_EQ(read(device_, kDevicePresent), 0U);
    BUFFER_HANDLE torn = nextBuffer(acquisition_.newBuffer);
    EXPECT_TRUE(info<bool8_t>(DSGetBufferInfo, acquisition_.stream, torn, BUFFER_INFO_IS_INCOMPLETE));

    EXPECT_EQ(DevClose(device_), GC_ERR_SUCCESS);
    EXPECT_EQ(tryOpen(camera_, DEVICE_ACCESS_CONTROL), GC_ERR_ACCESS_DENIED);
    camera_.reappear();
    expectAFreshOpenToWork();
}

TEST_F(RecoveryTest, ACameraThatComesBackAtANewAddressAfterTheCloseStreamsAgain) {
    giveUpSooner();
    EXPECT_EQ(DevClose(device_), GC_ERR_SUCCESS);
    camera_.reappear(kNewAddress);
    rediscover(camera_);
    expectAFreshOpenToWork();
}

TEST_F(RecoveryTest, AnOpenDeviceFollowsItsCameraToANewAddress) {
    giveUpSooner();
    camera_.reappear(kNewAddress);
    // Long enough for the answer on a busy machine: a missed one would detach the device.
    ASSERT_EQ(IFUpdateDeviceList(openInterface(), nullptr, 2000), GC_ERR_SUCCESS);
    EXPECT_EQ(read(device_, kDeviceIpAddress), kNewAddress);
    EXPECT_EQ(readCamera(port_, cam::kCurrentAddress), kNewAddress);
    // The camera has forgotten its controller.
    EXPECT_EQ(tryWriteCamera(port_, cam::kWidth, 64), GC_ERR_ACCESS_DENIED);

    EXPECT_EQ(DSStopAcquisition(acquisition_.stream, ACQ_STOP_FLAGS_KILL), GC_ERR_SUCCESS);
    EXPECT_EQ(DevClose(device_), GC_ERR_SUCCESS);
    expectAFreshOpenToWork();
}

} // namespace
} // namespace kelcam2::test
