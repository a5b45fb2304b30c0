#include "support/consumer_fixture.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::uint32_t kOtherAddress = cam::ip(192, 0, 2, 77);

class Interface : public ConsumerTest {
protected:
    // While the camera still answers.
    void TearDown() override { GCCloseLib(); }

    // The wait is long enough for a camera on a busy machine.
    bool updateChangesTheList(std::uint64_t timeoutMs = 500) {
        bool8_t changed = 2;
        require(IFUpdateDeviceList(interface_, &changed, timeoutMs), "IFUpdateDeviceList");
        return changed != 0;
    }

    bool isLive(PORT_HANDLE port) const {
        std::uint32_t count = 0;
        return GCGetNumPortURLs(port, &count) == GC_ERR_SUCCESS;
    }

    TestCamera camera_{{.address = cam::ip(192, 0, 2, 50), .userName = "left"}};
    const std::string id_ = deviceId(camera_);
    IF_HANDLE interface_ = openInterface();
};

TEST_F(Interface, TellsWhoItIs) {
    const auto id = info<std::string>(IFGetInfo, interface_, INTERFACE_INFO_ID);
    EXPECT_EQ(info<std::string>(GCGetPortInfo, interface_, PORT_INFO_MODEL), "kelcam2_gige.cti" + id);
    EXPECT_THAT(info<std::string>(GCGetPortURLInfo, interface_, 0U, URL_INFO_URL),
                testing::StartsWith("Local:" + id + ".xml;a000;"));
    EXPECT_TRUE(failed(infoResult(GCGetPortURLInfo, interface_, 1U, URL_INFO_URL), GC_ERR_INVALID_PARAMETER,
                       "Interface Port(" + id + ") PortURLInfo id:0 not available for Index 1."));
    EXPECT_TRUE(failed(infoResult(IFGetInfo, interface_, INTERFACE_INFO_CUSTOM_ID), GC_ERR_NOT_IMPLEMENTED,
                       "Unsupported IFInfo parameter"));
    TL_HANDLE parent = nullptr;
    EXPECT_EQ(IFGetParentTL(interface_, &parent), GC_ERR_SUCCESS);
    EXPECT_EQ(parent, openSystem());
}

TEST_F(Interface, ListsCamerasInTheOrderTheyCameUntilTheyFallSilent) {
    std::uint32_t count = 0;
    EXPECT_EQ(IFGetNumDevices(interface_, &count), GC_ERR_NOT_AVAILABLE);
    EXPECT_TRUE(updateChangesTheList());
    EXPECT_FALSE(updateChangesTheList());

    const TestCamera second;
    EXPECT_TRUE(updateChangesTheList());
    EXPECT_THAT(deviceIds(interface_), ElementsAre(id_, deviceId(second)));
    size_t size = 0;
    EXPECT_TRUE(failed(IFGetDeviceID(interface_, 2, nullptr, &size), GC_ERR_INVALID_INDEX,
                       "Index 2 not valid. Size of device list 2"));
    for (const char* name : {id_.c_str(), "left", "192.0.2.50"}) {
        EXPECT_EQ(info<std::string>(IFGetDeviceInfo, interface_, name, DEVICE_INFO_ID), id_);
    }

    camera_.vanish();
    EXPECT_TRUE(updateChangesTheList());
    EXPECT_THAT(deviceIds(interface_), ElementsAre(deviceId(second)));
    EXPECT_TRUE(failed(infoResult(IFGetDeviceInfo, interface_, "left", DEVICE_INFO_ID), GC_ERR_INVALID_ID,
                       "DeviceID 'left' not valid."));
}

TEST_F(Interface, ATimeOutBeyondThirtyOneBitsWaitsASecond) {
    for (const std::uint64_t timeoutMs : {1ULL << 31, 1ULL << 32, GENTL_INFINITE}) {
        const auto start = std::chrono::steady_clock::now();
        updateChangesTheList(timeoutMs);
        EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms) << timeoutMs;
        EXPECT_THAT(deviceIds(interface_), ElementsAre(id_));
    }
}

TEST_F(Interface, OpensACameraThatNoUpdateHasListedByIdNameOrAddress) {
    for (const char* name : {id_.c_str(), "left", "192.0.2.50"}) {
        SCOPED_TRACE(name);
        DEV_HANDLE device = nullptr;
        ASSERT_TRUE(eventually([&] {
            return IFOpenDevice(interface_, name, DEVICE_ACCESS_CONTROL, &device) == GC_ERR_SUCCESS;
        }));
        DEV_HANDLE again = nullptr;
        EXPECT_EQ(IFOpenDevice(interface_, id_.c_str(), DEVICE_ACCESS_READONLY, &again),
                  GC_ERR_RESOURCE_IN_USE);
        EXPECT_EQ(again, device);

        ASSERT_EQ(DevClose(device), GC_ERR_SUCCESS);
        camera_.vanish();
        EXPECT_TRUE(updateChangesTheList(0));
        EXPECT_FALSE(isLive(device));
        camera_.reappear();
    }
    EXPECT_THAT(camera_.commands(cam::kDiscovery),
                testing::Contains(testing::Field(&ReceivedCommand::destination, camera_.address())));
}

TEST_F(Interface, RefusesBadFlagsUnknownCamerasAndThoseOfAnotherHost) {
    discover(camera_);
    DEV_HANDLE device = this;
    const auto open = [&](const std::string& name, DEVICE_ACCESS_FLAGS access) {
        return IFOpenDevice(interface_, name.c_str(), access, &device);
    };
    EXPECT_EQ(open(id_, DEVICE_ACCESS_UNKNOWN), GC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(open(id_, DEVICE_ACCESS_EXCLUSIVE + 1), GC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(open(id_, DEVICE_ACCESS_NONE), GC_ERR_NOT_IMPLEMENTED);
    camera_.holdByOtherHost(cam::kControl);
    EXPECT_EQ(open(id_, DEVICE_ACCESS_CONTROL), GC_ERR_ACCESS_DENIED);
    EXPECT_EQ(device, nullptr);
    EXPECT_TRUE(
        failed(open("Left", DEVICE_ACCESS_READONLY), GC_ERR_INVALID_ID, "DeviceID 'Left' not found."));
}

TEST_F(Interface, AnOpenDeviceOutlivesItsPlaceInTheListUntilItIsClosed) {
    DEV_HANDLE device = openDevice(camera_, DEVICE_ACCESS_READONLY);
    camera_.vanish();
    EXPECT_TRUE(updateChangesTheList(0));
    EXPECT_FALSE(updateChangesTheList(0));
    EXPECT_THAT(deviceIds(interface_), IsEmpty());
    EXPECT_EQ(info<std::string>(DevGetInfo, device, DEVICE_INFO_ID), id_);

    EXPECT_EQ(DevClose(device), GC_ERR_SUCCESS);
    EXPECT_FALSE(updateChangesTheList(0));
    EXPECT_FALSE(isLive(device));
}

TEST_F(Interface, ItsEndClosesTheDevicesThatLeftTheListToo) {
    const auto openAndDetach = [&] {
        DEV_HANDLE device = openDevice(camera_);
        camera_.inject({.kind = cam::Fault::LoseAnswer, .opcode = cam::kDiscovery});
        EXPECT_TRUE(updateChangesTheList(0));
        EXPECT_NE(camera_.peek(cam::kPrivilege), 0U);
        return device;
    };
    const auto id = info<std::string>(IFGetInfo, interface_, INTERFACE_INFO_ID);
    DEV_HANDLE device = openAndDetach();
    ASSERT_EQ(IFClose(interface_), GC_ERR_SUCCESS);
    EXPECT_EQ(camera_.peek(cam::kPrivilege), 0U);
    EXPECT_EQ(DevClose(device), GC_ERR_INVALID_HANDLE);

    ASSERT_EQ(TLOpenInterface(openSystem(), id.c_str(), &interface_), GC_ERR_SUCCESS);
    device = openAndDetach();
    ASSERT_EQ(TLClose(openSystem()), GC_ERR_SUCCESS);
    EXPECT_EQ(camera_.peek(cam::kPrivilege), 0U);
    EXPECT_FALSE(isLive(device));
}

TEST_F(Interface, ABusyDeviceKeepsItsHandleWhenItsCameraMoves) {
    DEV_HANDLE device = openDevice(camera_);
    registerEvent(device, EVENT_REMOTE_DEVICE);
    DS_HANDLE stream = openStream(device);
    queueBuffers(stream, 2, camera_.payloadSize());
    ASSERT_EQ(DSStartAcquisition(stream, ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE), GC_ERR_SUCCESS);

    camera_.vanish();
    camera_.reappear(kOtherAddress);
    EXPECT_FALSE(updateChangesTheList());
    EXPECT_EQ(info<std::string>(IFGetDeviceInfo, interface_, "192.0.2.77", DEVICE_INFO_ID), id_);
    EXPECT_EQ(readCamera(remotePort(device), cam::kCurrentAddress), kOtherAddress);
    EXPECT_EQ(DevClose(device), GC_ERR_SUCCESS);
}

TEST_F(Interface, ACameraThatAnswersFromASecondAddressStaysWithTheFirst) {
    DEV_HANDLE device = openDevice(camera_);
    const TestCamera alias({.address = kOtherAddress, .mac = camera_.mac()});
    EXPECT_FALSE(updateChangesTheList());
    EXPECT_THAT(deviceIds(interface_), ElementsAre(id_));
    EXPECT_EQ(tryWriteCamera(remotePort(device), cam::kScratch, 7), GC_ERR_SUCCESS);
    EXPECT_EQ(camera_.peek(cam::kScratch), 7U);
}

} // namespace
} // namespace kelcam2::test
