#include <future>

#include "support/stream_fixture.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;

class PacketSize : public StreamTest {
protected:
    GC_ERROR writeSize(const Grabber& grabber, std::uint32_t size) const {
        return tryWriteCamera(remotePort(grabber.device), cam::kPacketSize, size);
    }
    GC_ERROR writeSizeStacked(const Grabber& grabber, std::uint32_t size) const {
        std::uint32_t values[] = {0, __builtin_bswap32(size)};
        PORT_REGISTER_STACK_ENTRY entries[] = {{cam::kPacketDelay, &values[0], 4},
                                               {cam::kPacketSize, &values[1], 4}};
        size_t count = std::size(entries);
        return GCWritePortStacked(remotePort(grabber.device), entries, &count);
    }

    std::uint32_t configured(DEV_HANDLE device) const { return read(device, 0x30130000); }
    static std::uint32_t sizeIn(const TestCamera& camera) { return camera.peek(cam::kPacketSize) & 0xFFFF; }
};

TEST_F(PacketSize, OpeningGivesTheCameraTheDetectedOrTheFixedSizeAndTellsTheConsumer) {
    constexpr std::uint64_t kUseMtuDetection = 0x100A1020;
    constexpr std::uint64_t kFixedSize = 0x100A101C;
    TestCamera& camera = addCamera({.largestPacket = 4500});
    DEV_HANDLE device = openDevice(camera);
    EVENT_HANDLE invalidations = registerEvent(device, EVENT_FEATURE_INVALIDATE);
    const auto expectOpensWith = [&](std::uint32_t size, const std::vector<std::string>& invalidated) {
        const Grabber grabber = prepare(camera, 1, device);
        EXPECT_EQ(camera.peek(cam::kPacketSize), size | cam::kDoNotFragment);
        EXPECT_EQ(configured(device), size);
        std::vector<std::string> names;
        while (const auto name = nextEvent<std::array<char, 64>>(invalidations, 0ms)) {
            names.emplace_back(name->data());
        }
        EXPECT_EQ(names, invalidated);
        camera.configureStream({.nextBlockId = 1});
        start(grabber);
        EXPECT_TRUE(receives(grabber, 1));
        DSClose(grabber.stream);
    };
    const std::vector<std::string> both{"GevSCPSPacketSize", "DeviceStreamChannelPacketSize"};

    expectOpensWith(4500, both);
    write(openSystem(), kUseMtuDetection, 0);
    write(openSystem(), kFixedSize, 4500);
    expectOpensWith(4500, {});
    write(openSystem(), kFixedSize, 20000);
    expectOpensWith(576, both);
}

TEST_F(PacketSize, OpeningFailsWithTheAccessThatTheCameraRefused) {
    struct Case {
        std::uint16_t opcode;
        std::uint32_t address;
        const char* text;
    };
    const Case cases[] = {
        {cam::kReadReg, cam::kPacketSize, "Read packet size failed with 0x8007"},
        {cam::kWriteReg, cam::kPacketSize, "Write max packet size failed with 0x8007"},
        {cam::kReadReg, cam::kTickFrequencyHigh, "Read timestamp frequency high failed with 0x8007"},
        {cam::kReadReg, cam::kTickFrequencyLow, "Read timestamp frequency low failed with 0x8007"}};
    TestCamera& camera = addCamera();
    DEV_HANDLE device = openDevice(camera);
    for (const Case& each : cases) {
        camera.inject({.kind = cam::Fault::Refuse,
                       .count = cam::kAlways,
                       .opcode = each.opcode,
                       .address = each.address});
        DS_HANDLE stream = nullptr;
        EXPECT_TRUE(failed(DevOpenDataStream(device, "Stream0", &stream), GC_ERR_ERROR, each.text));
        camera.clearFaults();
    }
    EXPECT_NE(openStream(device), nullptr);
}

TEST_F(PacketSize, ImagesStayCorrectAcrossEveryKindOfWriteInMidStream) {
    TestCamera& camera = addCamera();
    const Grabber grabber = prepare(camera, 2);
    start(grabber);
    const auto expectStreamsWith = [&](std::uint32_t size) {
        EXPECT_EQ(sizeIn(camera), size);
        EXPECT_EQ(configured(grabber.device), size);
        EXPECT_EQ(streamInfo(grabber, STREAM_INFO_NUM_QUEUED), 2U);
        EXPECT_TRUE(receives(grabber, 2));
        sendUnfinishedImage(grabber);
    };
    expectStreamsWith(9000);

    EXPECT_EQ(writeSize(grabber, 1500), GC_ERR_SUCCESS);
    expectStreamsWith(1500);

    EXPECT_EQ(writeSizeStacked(grabber, 4000), GC_ERR_SUCCESS);
    expectStreamsWith(4000);

    camera.inject({.kind = cam::Fault::Refuse, .opcode = cam::kWriteReg, .address = cam::kPacketSize});
    EXPECT_NE(writeSize(grabber, 2000), GC_ERR_SUCCESS);
    expectStreamsWith(4000);

    // More than reaches the host: the stream puts its own size back.
    EXPECT_EQ(writeSize(grabber, 12000), GC_ERR_SUCCESS);
    expectStreamsWith(4000);

    // Without a restart, which would read the size back from the camera.
    stop(grabber);
    camera.inject({.kind = cam::Fault::Refuse, .opcode = cam::kWriteReg, .address = cam::kPacketSize});
    EXPECT_NE(writeSize(grabber, 2000), GC_ERR_SUCCESS);
    EXPECT_EQ(configured(grabber.device), 4000U);

    // As when the camera rounds a size, or loads a set of features.
    camera.poke(cam::kPacketSize, 2500);
    start(grabber);
    expectStreamsWith(2500);
}

TEST_F(PacketSize, ARestartAcquiresOnlyTheBlocksStillOutstandingAndLosesNoKill) {
    TestCamera& camera = addCamera();
    const Grabber grabber = prepare(camera, 6);
    start(grabber, 5);
    ASSERT_TRUE(receives(grabber, 3));
    ASSERT_EQ(EventKill(grabber.event), GC_ERR_SUCCESS);
    ASSERT_EQ(writeSize(grabber, 3000), GC_ERR_SUCCESS);
    size_t size = 0;
    EXPECT_EQ(EventGetData(grabber.event, nullptr, &size, 0), GC_ERR_ABORT);

    const std::uint64_t first = camera.sendImages(4);
    EXPECT_TRUE(holds(grabber, nextBuffer(grabber.event), first));
    EXPECT_TRUE(holds(grabber, nextBuffer(grabber.event), first + 1));

    ASSERT_EQ(writeSize(grabber, 2000), GC_ERR_SUCCESS);
    EXPECT_EQ(camera.peek(cam::kStreamPort), 0U);
    stop(grabber);
    EXPECT_EQ(streamInfo<std::uint64_t>(grabber, STREAM_INFO_NUM_DELIVERED), 5U);
    EXPECT_EQ(streamInfo(grabber, STREAM_INFO_NUM_AWAIT_DELIVERY), 0U);
}

TEST_F(PacketSize, AWriteAfterWhichTheCameraRefusesToStreamAgainFailsAndLeavesTheStreamStopped) {
    struct Case {
        bool stacked;
        AnswerFault refusal;
        GC_ERROR code;
    };
    // The restart opens the channel again by a write of its destination, and starts it by a write of its
    // port, which the stop has set to 0 before.
    const Case cases[] = {
        {false,
         {.kind = cam::Fault::Refuse,
          .opcode = cam::kWriteReg,
          .address = cam::kStreamDestination,
          .status = cam::kAccessDenied},
         GC_ERR_ACCESS_DENIED},
        {true,
         {.kind = cam::Fault::Refuse, .after = 1, .opcode = cam::kWriteReg, .address = cam::kStreamPort},
         GC_ERR_ERROR},
    };
    TestCamera& camera = addCamera();
    DEV_HANDLE device = openDevice(camera);
    for (const auto& [stacked, refusal, code] : cases) {
        const Grabber grabber = prepare(camera, 2, device);
        camera.configureStream({.nextBlockId = 1});
        start(grabber);
        ASSERT_TRUE(receives(grabber, 1));

        camera.inject(refusal);
        EXPECT_TRUE(failed(stacked ? writeSizeStacked(grabber, 3000) : writeSize(grabber, 3000), code,
                           "The acquisition could not be started again after the packet size change, and "
                           "has stopped"));
        EXPECT_FALSE(streamInfo<bool8_t>(grabber, STREAM_INFO_IS_GRABBING));
        EXPECT_EQ(camera.peek(cam::kStreamPort), 0U);
        EXPECT_EQ(configured(device), 3000U);

        start(grabber);
        EXPECT_EQ(sizeIn(camera), 3000U);
        EXPECT_TRUE(receives(grabber, 2));
        DSClose(grabber.stream);
    }
}

TEST_F(PacketSize, AWriteNeverRestartsAStreamThatAnotherThreadStopsOrCloses) {
    TestCamera& camera = addCamera();
    DEV_HANDLE device = openDevice(camera);
    for (const bool close : {false, true}) {
        const Grabber grabber = prepare(camera, 2, device);
        start(grabber);
        camera.clearLogs();
        camera.inject({.kind = cam::Fault::Delay,
                       .opcode = cam::kWriteReg,
                       .address = cam::kPacketSize,
                       .delay = 100ms});
        auto writer = std::async(std::launch::async, [&] { return writeSize(grabber, 2000); });
        ASSERT_TRUE(eventually([&] { return !camera.writesTo(cam::kPacketSize).empty(); }));

        EXPECT_EQ(close ? DSClose(grabber.stream) : DSStopAcquisition(grabber.stream, 0), GC_ERR_SUCCESS);
        EXPECT_EQ(writer.get(), GC_ERR_SUCCESS);
        EXPECT_EQ(camera.peek(cam::kStreamPort), 0U);
        DSClose(grabber.stream);
    }
}

} // namespace
} // namespace kelcam2::test
