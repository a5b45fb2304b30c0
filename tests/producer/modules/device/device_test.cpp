#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "producer/modules/device/device_fixture.h"

namespace kelcam2::test {
namespace {

using testing::AnyOf;
using testing::StartsWith;

class DeviceTest : public DeviceFixture {
protected:
    // The data of the next event, as EventGetDataInfo explains it.
    template <class T>
    T nextEventInfo(EVENT_HANDLE event, EVENT_DATA_INFO_CMD command) const {
        std::array<std::uint8_t, 1024> data{};
        size_t size = data.size();
        require(EventGetData(event, data.data(), &size, kPatience.count()), "EventGetData");
        return info<T>(EventGetDataInfo, event, data.data(), size, command);
    }

    size_t queued(EVENT_HANDLE event) const { return info<SizeT>(EventGetInfo, event, EVENT_NUM_IN_QUEUE); }
};

TEST_F(DeviceTest, TellsWhoTheCameraIs) {
    TestCamera& camera = addCamera({.serial = "SN7", .userName = "left"});
    DEV_HANDLE device = openDevice(camera);
    for (const auto& [command, expected] : {std::pair{DEVICE_INFO_ID, deviceId(camera)},
                                            {DEVICE_INFO_VENDOR, "Kelmor"},
                                            {DEVICE_INFO_MODEL, "Emulated camera"},
                                            {DEVICE_INFO_TLTYPE, "GEV"},
                                            {DEVICE_INFO_DISPLAYNAME, "left"},
                                            {DEVICE_INFO_SERIAL_NUMBER, "SN7"}}) {
        EXPECT_EQ(info<std::string>(DevGetInfo, device, command), expected);
    }
    EXPECT_TRUE(failed(infoResult(DevGetInfo, device, DEVICE_INFO_USER_DEFINED_NAME), GC_ERR_NOT_IMPLEMENTED,
                       "Unsupported info parameter"));
    EXPECT_THAT(info<std::string>(GCGetPortURLInfo, device, 0, URL_INFO_URL),
                StartsWith("Local:devicemodul.xml;a000;"));
    IF_HANDLE parent = nullptr;
    EXPECT_EQ(DevGetParentIF(device, &parent), GC_ERR_SUCCESS);
    EXPECT_EQ(parent, openInterface());

    // An open device asks the camera for its name, which may fill the register.
    camera.pokeMemory(cam::kUserName, std::vector<std::uint8_t>(16, 'n'));
    EXPECT_EQ(info<std::string>(DevGetInfo, device, DEVICE_INFO_DISPLAYNAME), std::string(16, 'n'));
}

TEST_F(DeviceTest, ListsAndOpensItsStreams) {
    const TestCamera& camera = addCamera({.channels = 2});
    DEV_HANDLE device = openDevice(camera);
    EXPECT_EQ(text([&](char* id, size_t* size) { return DevGetDataStreamID(device, 1, id, size); }),
              "Stream1");
    size_t size = 0;
    EXPECT_TRUE(failed(DevGetDataStreamID(device, 2, nullptr, &size), GC_ERR_INVALID_INDEX,
                       "Invalid stream index 2 for this device. Size of stream list 2"));

    DS_HANDLE again = nullptr;
    EXPECT_TRUE(
        failed(DevOpenDataStream(device, "%s", &again), GC_ERR_INVALID_ID, "Data stream ID '%s' not valid."));
    DS_HANDLE stream = openStream(device, 1);
    EXPECT_EQ(DevOpenDataStream(device, "Stream1", &again), GC_ERR_RESOURCE_IN_USE);
    EXPECT_EQ(again, stream);
}

TEST_F(DeviceTest, ItsRegistersAnswerBeforeTheOpenOnlyOnceUnlocked) {
    const TestCamera& camera = addCamera({.gateway = cam::kHost, .channels = 2});
    const TestCamera& other = addCamera();
    DEV_HANDLE closed = openDevice(other);
    DevClose(closed);
    EXPECT_TRUE(
        failed(tryRead(closed, kDeviceIpAddress), GC_ERR_INVALID_HANDLE, "Device port is not initialized."));
    EXPECT_TRUE(failed(tryWrite(closed, kControlChannelRetries, 1), GC_ERR_INVALID_HANDLE,
                       "Device module is not opened."));

    DEV_HANDLE device = unlockedHandle(camera);
    EXPECT_EQ(read(closed, kDeviceIpAddress), other.address());
    const struct {
        std::uint64_t address;
        std::uint32_t before;
        std::uint32_t open;
    } registers[] = {
        {0x30060000, 0xFFFFFFFF, 0},          // StreamSelector
        {0x30080000, cam::kMask, cam::kMask}, // GevDeviceSubnetMask
        {0x300A0000, cam::kHost, cam::kHost}, // GevDeviceGateway
        {0x30140000, 0, 9000},                // MaxPacketSize
        {0x30150000, 0, 2},                   // GevStreamChannelCount
        {0x30160000, 0, 1},                   // StreamIsAvailable
        {0x302D0000, 3, 8},                   // StreamIDLength
        {0x302E0000, 3, 1},                   // the access held
        {0x302F0000, 1, 0},                   // ForceIPAvailable
        {0x30310000, 0, 576},                 // MinPacketSize
        {0x30320000, 0, 1},                   // HeartbeatThreadDisableAvailable
        {kDevicePresent, 1, 1},
    };
    for (const auto& entry : registers) {
        EXPECT_EQ(read(device, entry.address), entry.before) << std::hex << entry.address;
    }
    EXPECT_EQ(readText(device, 0x30040000), "-1");
    EXPECT_EQ(openDevice(camera), device);
    for (const auto& entry : registers) {
        EXPECT_EQ(read(device, entry.address), entry.open) << std::hex << entry.address;
    }
    EXPECT_EQ(readText(device, 0x30040000), "Stream0");
    EXPECT_EQ(read<std::uint64_t>(device, 0x30090000), camera.mac());

    EXPECT_EQ(tryWrite(device, 0x30060000, 1), GC_ERR_INVALID_ADDRESS);
    EXPECT_EQ(tryWrite(device, kStreamPacketSize, 1000), GC_ERR_ACCESS_DENIED);
    EXPECT_TRUE(failed(tryWrite(device, kControlChannelTimeout, 70'000), GC_ERR_ERROR,
                       "ControlChannelTimeout failed with 32911"));
}

TEST_F(DeviceTest, ForceIpFetchesACameraFromAForeignSubnet) {
    constexpr std::uint32_t kForced = cam::ip(192, 0, 2, 77);
    const TestCamera& camera = addCamera({.address = cam::ip(203, 0, 113, 9)});
    DEV_HANDLE device = unlockedHandle(camera);
    write(device, 0x300D0000, kForced);
    write(device, 0x300E0000, cam::kMask);
    write(device, 0x300F0000, cam::kHost);
    EXPECT_EQ(tryWrite(device, 0x30100000, 1), GC_ERR_SUCCESS);
    EXPECT_EQ(camera.address(), kForced);
    EXPECT_EQ(camera.peek(cam::kCurrentGateway), cam::kHost);
    rediscover(camera);
    EXPECT_EQ(readCamera(remotePort(openDevice(camera)), cam::kCurrentAddress), kForced);
}

TEST_F(DeviceTest, CameraEventsArriveWhileTheEventIsRegistered) {
    TestCamera& camera = addCamera();
    DEV_HANDLE device = openDevice(camera);
    EVENT_HANDLE event = nullptr;
    for (std::uint16_t id = 0x9001; id <= 0x9002; ++id) {
        event = registerEvent(device, EVENT_REMOTE_DEVICE);
        EXPECT_EQ(camera.peek(cam::kMessageTimeout), 10U);
        EXPECT_EQ(camera.peek(cam::kMessageRetries), 2U);
        EVENT_HANDLE second = nullptr;
        EXPECT_TRUE(failed(GCRegisterEvent(device, EVENT_REMOTE_DEVICE, &second), GC_ERR_RESOURCE_IN_USE,
                           "Device event already registered."));
        camera.sendEvent({.ids = {id}});
        EXPECT_EQ(nextEventInfo<std::uint64_t>(event, EVENT_DATA_NUMID), id);

        EXPECT_EQ(GCUnregisterEvent(device, EVENT_REMOTE_DEVICE), GC_ERR_SUCCESS);
        EXPECT_EQ(camera.peek(cam::kMessagePort), 0U);
    }
    EXPECT_TRUE(failed(GCUnregisterEvent(device, EVENT_REMOTE_DEVICE), GC_ERR_NOT_INITIALIZED,
                       "Device event not registered."));
}

TEST_F(DeviceTest, TheFirstStreamFiresTheFeatureEventsWhileTheyAreRegistered) {
    const TestCamera& camera = addCamera({.channels = 2});
    DEV_HANDLE device = openDevice(camera);
    EVENT_HANDLE invalidate = registerEvent(device, EVENT_FEATURE_INVALIDATE);
    EVENT_HANDLE change = registerEvent(device, EVENT_FEATURE_CHANGE);
    DS_HANDLE stream = startAcquisition(camera, device).stream;
    EXPECT_EQ(nextEventInfo<std::string>(invalidate, EVENT_DATA_ID), "GevSCPSPacketSize");
    EXPECT_EQ(queued(change), 1U);

    DS_HANDLE second = openStream(device, 1);
    queueBuffers(second, 1, camera.payloadSize(1));
    EXPECT_EQ(DSStartAcquisition(second, ACQ_START_FLAGS_DEFAULT, 1), GC_ERR_SUCCESS);
    write(device, 0x30350000, 1); // DisableTLParamsLocked
    EXPECT_EQ(DSStopAcquisition(stream, ACQ_STOP_FLAGS_DEFAULT), GC_ERR_SUCCESS);
    EXPECT_EQ(queued(change), 1U);

    write(device, 0x30350000, 0);
    EXPECT_EQ(GCUnregisterEvent(device, EVENT_FEATURE_CHANGE), GC_ERR_SUCCESS);
    EXPECT_EQ(DSStartAcquisition(stream, ACQ_START_FLAGS_DEFAULT, 1), GC_ERR_SUCCESS);
}

TEST_F(DeviceTest, AnyEndOfABusyDeviceClosesTheChannelsAndReleasesTheCamera) {
    const std::function<void(DEV_HANDLE)> ends[] = {
        [&](DEV_HANDLE device) { DevClose(device); },
        [&](DEV_HANDLE) { GCCloseLib(); },
    };
    TestCamera& camera = addCamera();
    for (const auto& end : ends) {
        DEV_HANDLE device = openDevice(camera);
        EVENT_HANDLE cameraEvent = registerEvent(device, EVENT_REMOTE_DEVICE);
        EVENT_HANDLE change = registerEvent(device, EVENT_FEATURE_CHANGE);
        const Acquisition acquisition = startAcquisition(camera, device);
        camera.startStreaming();
        nextBuffer(acquisition.newBuffer);

        end(device);
        for (const std::uint32_t address : {cam::kStreamPort, cam::kMessagePort, cam::kPrivilege}) {
            EXPECT_EQ(camera.peek(address), 0U) << address;
        }
        for (EVENT_HANDLE event : {cameraEvent, change, acquisition.newBuffer}) {
            EXPECT_THAT(EventFlush(event), AnyOf(GC_ERR_INVALID_HANDLE, GC_ERR_NOT_INITIALIZED));
        }
    }
}

TEST_F(DeviceTest, ItsPortsCanBeUsedWhileAnotherThreadOpensAndClosesIt) {
    const TestCamera& camera = addCamera({.writesNeedControl = false});
    DEV_HANDLE device = unlockedHandle(camera);
    PORT_HANDLE port = remotePort(openDevice(camera));
    std::atomic<int> rounds{0};
    const std::jthread user([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            EXPECT_THAT(infoResult(DevGetInfo, device, DEVICE_INFO_DISPLAYNAME),
                        AnyOf(GC_ERR_SUCCESS, GC_ERR_INVALID_HANDLE));
            EXPECT_THAT(infoResult(GCGetPortURLInfo, port, 0, URL_INFO_URL),
                        AnyOf(GC_ERR_SUCCESS, GC_ERR_NOT_INITIALIZED));
            EXPECT_EQ(tryRead(device, kStreamPacketSize), GC_ERR_SUCCESS);
            tryWriteCamera(port, cam::kPacketSize, 1000);
            tryWriteCamera(port, cam::kHeartbeatTimeout, 60'000);
            ++rounds;
        }
    });
    for (int cycle = 0; cycle < 50 || rounds < 50; ++cycle) {
        ASSERT_EQ(DevClose(device), GC_ERR_SUCCESS);
        ASSERT_EQ(tryOpen(camera, DEVICE_ACCESS_CONTROL), GC_ERR_SUCCESS) << lastError();
    }
}

// An update deletes the device of a closed camera that no longer answers a discovery, while a read on its
// port waits for the camera. The deletion waits for the read, which is served to its end.
TEST_F(DeviceTest, ADeletedDeviceOutlivesTheCallsOnItsPorts) {
    TestCamera& camera = addCamera();
    DEV_HANDLE device = unlockedHandle(camera);
    PORT_HANDLE remote = remotePort(openDevice(camera));
    ASSERT_EQ(DevClose(device), GC_ERR_SUCCESS);
    // So that the read is sent once, and waits for the answer however long the test holds it.
    write(device, kControlChannelTimeout, static_cast<std::uint32_t>(kPatience.count()));
    camera.inject({.kind = cam::Fault::LoseCommand, .count = cam::kAlways, .opcode = cam::kDiscovery});
    camera.inject({.kind = cam::Fault::Hold, .opcode = cam::kReadReg, .address = cam::kPrivilege});
    camera.clearLogs();

    using Read = std::pair<GC_ERROR, std::uint32_t>; // the result, and the value read
    auto present = std::async(std::launch::async, [&] {
        std::uint32_t value = 0;
        return Read{tryRead(device, kDevicePresent, value), value}; // in this order
    });
    ASSERT_TRUE(eventually([&] { return !camera.commands(cam::kReadReg).empty(); }));
    IF_HANDLE interfaceHandle = openInterface();
    std::atomic<bool> released{false};
    using Update = std::pair<GC_ERROR, bool>; // the result, and whether the answer had been let go
    auto update = std::async(std::launch::async, [&] {
        const GC_ERROR result = IFUpdateDeviceList(interfaceHandle, nullptr, 0);
        return Update{result, released};
    });
    // The update has withdrawn the handle, and waits for the read.
    EXPECT_TRUE(eventually([&] { return tryRead(device, kDeviceIpAddress) == GC_ERR_INVALID_HANDLE; }));
    EXPECT_THAT(deviceIds(interfaceHandle), testing::IsEmpty());

    released = true;
    camera.releaseAnswers();
    EXPECT_EQ(present.get(), Read(GC_ERR_SUCCESS, 1));
    EXPECT_EQ(update.get(), Update(GC_ERR_SUCCESS, true));
    EXPECT_EQ(infoResult(GCGetPortInfo, remote, PORT_INFO_ID), GC_ERR_INVALID_HANDLE);
}

} // namespace
} // namespace kelcam2::test
