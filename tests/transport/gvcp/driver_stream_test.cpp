#include <gmock/gmock.h>

#include "support/drivers/stand_in_driver.h"
#include "support/scoped_setting.h"
#include "support/temp_folder.h"
#include "transport/gvcp/acquisition.h"

namespace kelcam2::test {
namespace {

class DriverStreamTest : public testing::Test {
protected:
    ~DriverStreamTest() override { destroyFilterConnectors(); }

    StandInDriver& install(DriverKind kind) {
        driver_.emplace(kind, folder_.path());
        createFilterConnectors(folder_.path());
        return *driver_;
    }

    // Rounds of fewer images than buffers, until every buffer has been used again. The ids wrap.
    void expectImagesUpToALimit(TestCamera& camera, EvisionDevice& device) {
        ASSERT_TRUE(device.checkFilterDriver());
        Acquisition acquisition(camera, device);
        acquisition.handler().setAcquireLimit(8);
        ASSERT_EQ(acquisition.start(SocketType::Filter), EV_OK);
        std::size_t sent = 0;
        for (const std::uint64_t first : std::array<std::uint64_t, 4>{kHighFirstId, 65533, 65535, 2}) {
            camera.configureStream({.nextBlockId = first});
            camera.sendImages(2);
            acquisition.images(sent += 2);
        }
        EXPECT_THAT(acquisition.images(8),
                    testing::ElementsAre(kHighFirstId, kHighFirstId + 1, 65533, 65534, 65535, 1, 2, 3));

        EXPECT_TRUE(eventually([&] { return !driver_->calls(DriverFunction::CloseStream).empty(); }));
        acquisition.stop();
        EXPECT_EQ(driver_->calls(DriverFunction::CloseStream).size(), 1U);
    }

    void expectAFailedOpenStartsNoCamera(TestCamera& camera, EvisionDevice& device) {
        driver_->change([](DriverBehaviour& behaviour) { behaviour.failOpen = true; });
        Acquisition acquisition(camera, device);
        EXPECT_EQ(acquisition.start(SocketType::Filter), EV_ERR_RESOURCE);
        EXPECT_EQ(camera.peek(cam::kStreamPort), 0U);
    }

    TempFolder folder_;
    std::optional<StandInDriver> driver_;
};

TEST_F(DriverStreamTest, ImagesArriveThroughThePerformanceDriver) {
    StandInDriver& driver = install(DriverKind::Performance);
    TestCamera camera(smallImages());
    const auto device = takeControl(camera);

    expectImagesUpToALimit(camera, *device);
    const auto opens = driver.calls(DriverFunction::OpenStream);
    ASSERT_EQ(opens.size(), 1U);
    EXPECT_EQ(opens[0].arguments[2], 1500U - 28);
    EXPECT_EQ(opens[0].arguments[3], settings.filterDriverBufferCount);

    expectAFailedOpenStartsNoCamera(camera, *device);
    driver.change([](DriverBehaviour& behaviour) { behaviour.bound = false; });
    EXPECT_FALSE(device->checkFilterDriver());
}

TEST_F(DriverStreamTest, ImagesArriveThroughTheOlderDriverWhichGetsTheCamerasResendTuning) {
    StandInDriver& driver = install(DriverKind::Older);
    const ScopedSetting firstWait(settings.firstResendWaitPacketsDualLink, 41);
    const ScopedSetting nextWait(settings.nextResendWaitPacketsDualLink, 42);
    CameraOptions options = smallImages();
    options.linkSpeed = 2000;
    TestCamera camera(options);
    const auto device = takeControl(camera);
    const ScopedSetting resends(settings.maxResendsPerImage, 1); // too late for this camera

    expectImagesUpToALimit(camera, *device);
    const auto opens = driver.calls(DriverFunction::OpenStream);
    ASSERT_EQ(opens.size(), 1U);
    EXPECT_EQ(readLittle<std::uint16_t>(opens[0].data, 10), camera.commands().back().sender.port);
    std::vector<std::uint32_t> tuning;
    for (std::size_t offset = 84; offset < 108; offset += 4) {
        tuning.push_back(readLittle<std::uint32_t>(opens[0].data, offset));
    }
    EXPECT_THAT(tuning, testing::ElementsAre(500, 3, 41, 150, 42, 100));

    expectAFailedOpenStartsNoCamera(camera, *device);
}

} // namespace
} // namespace kelcam2::test
