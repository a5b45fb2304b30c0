#include <gmock/gmock.h>

#include "transport/gvcp/connect.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;
using testing::IsEmpty;

TEST(PacketSize, IsTheLargestThatArrivesIntactAndTheChannelIsRestored) {
    const struct {
        CameraOptions camera;
        std::uint32_t maximum;
        std::uint32_t size;
        EvisionStatus status;
        std::vector<std::uint32_t> fired;
    } cases[] = {
        {{}, 4000, 4000, EV_OK, {1500, 3000, 4000}},
        {{.sourcePorts = false}, 1000, 1000, EV_OK, {1000}},
        {{.largestPacket = 5000}, 9000, 4500, EV_ERR_TIMEOUT, {1500, 3000, 4500, 6000}},
        {{.damagedTestData = true}, 9000, 576, EV_ERR_INVALID_ANSWER, {1500}},
        {{.capabilities = 0, .damagedTestData = true}, 1500, 1500, EV_OK, {1500}},
        {{}, 576, 576, EV_OK, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        TestCamera camera(test.camera);
        const auto device = takeControl(camera);
        camera.poke(cam::kPacketSize, 1200);
        camera.poke(cam::kStreamDestination, cam::ip(239, 1, 2, 3));

        std::uint32_t size = 0;
        EXPECT_EQ(device->testPacketSize(size, test.maximum), test.status);
        EXPECT_EQ(size, test.size);

        std::vector<std::uint32_t> writes;
        for (const std::uint32_t fired : test.fired) {
            writes.push_back(fired | cam::kFireTestPacket | cam::kDoNotFragment);
        }
        writes.push_back(1200 | cam::kDoNotFragment);
        EXPECT_EQ(camera.writesTo(cam::kPacketSize), writes);
        EXPECT_EQ(camera.peek(cam::kStreamDestination), cam::ip(239, 1, 2, 3));
        EXPECT_EQ(camera.peek(cam::kStreamPort), 0U);
    }
}

// As when the process before died while its camera streamed, and this one got the same port: the old stream
// arrives there through the whole test. Its packets are as large as the test packet or larger, and with
// 64-bit ids the place of a short block id holds 0.
TEST(PacketSize, IsFoundAmongThePacketsOfAStreamThatStillArrives) {
    const struct {
        std::uint32_t streamedSize;
        bool longIds;
    } cases[] = {{1500, false}, {9000, false}, {1500, true}};
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        TestCamera camera({.packetSize = test.streamedSize, .frameRate = 0});
        const auto device = takeControl(camera);
        if (test.longIds) {
            camera.poke(cam::kStreamConfiguration, cam::kLongIdsEnabled);
        }
        camera.configureStream({.bitsPerSecond = 50'000'000});
        camera.startStreaming();
        // The stream begins when the test writes its port, and so waits ahead of the first test packet.
        camera.inject({.kind = cam::Fault::Delay,
                       .opcode = cam::kReadReg,
                       .address = cam::kStreamSourcePort,
                       .delay = 20ms});

        std::uint32_t size = 0;
        EXPECT_EQ(device->testPacketSize(size, 9000), EV_OK);
        EXPECT_EQ(size, 9000U);
        EXPECT_GT(camera.counts().packets, 0U);
    }
}

// No test packet gets through, while the camera's own stream packets may fill the wait for it. The stream
// goes as fast as it can, so that some of it is still waiting when the time is up.
TEST(PacketSize, EndsAlikeWhetherAStreamOrNothingArrivesInPlaceOfATestPacket) {
    for (const bool streaming : {false, true}) {
        SCOPED_TRACE(streaming);
        TestCamera camera({.packetSize = 576, .largestPacket = 1000, .frameRate = 0});
        const auto device = takeControl(camera);
        if (streaming) {
            camera.configureStream({.bitsPerSecond = 0});
            camera.startStreaming();
        }
        std::uint32_t size = 0;
        EXPECT_EQ(device->testPacketSize(size, 9000), EV_ERR_TIMEOUT);
        EXPECT_EQ(size, 576U);
        EXPECT_EQ(streaming, camera.counts().packets > 0U);
    }
}

TEST(PacketSize, IsNotTestedWhenThatWouldDoHarm) {
    TestCamera camera({.packetSize = 2000});
    const auto device = takeControl(camera);
    std::uint32_t size = 0;

    EXPECT_EQ(device->testPacketSize(size, 16381), EV_DEVICE_INVALID_PARAMETER);
    EXPECT_EQ(size, 576U);

    // It could not be restored.
    camera.inject({.kind = cam::Fault::Refuse, .address = cam::kPacketSize, .status = cam::kAccessDenied});
    EXPECT_EQ(device->testPacketSize(size, 9000), EV_DEVICE_ACCESS_DENIED);
    EXPECT_EQ(size, 576U);
    EXPECT_THAT(camera.commands(cam::kWriteReg), IsEmpty());

    // It would end the acquisition on channel 0.
    ASSERT_EQ(device->openStreamChannel(0, SocketType::Plain), EV_OK);
    camera.clearLogs();
    EXPECT_EQ(device->testPacketSize(size, 9000), EV_OK);
    EXPECT_EQ(size, 2000U);
    EXPECT_THAT(camera.commands(cam::kWriteReg), IsEmpty());
}

} // namespace
} // namespace kelcam2::test
