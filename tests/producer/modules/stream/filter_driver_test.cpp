#include "support/built_file.h"
#include "support/drivers/stand_in_driver.h"
#include "support/stream_fixture.h"

namespace kelcam2::test {
namespace {

class FilterDriver : public StreamTest {
protected:
    FilterDriver() : StreamTest(builtFile(STAND_IN_PRODUCER)) {}

    // Through the driver, across a change of the packet size, then through a socket, then the driver again.
    void expectAcquiresThrough(const StandInDriver& driver, std::uint64_t activeRegister) {
        const Grabber grabber = prepare(camera_, 3);
        EXPECT_EQ(read(grabber.stream, KELCAM2_DS_STREAM_DRIVER_MODEL), 1U);
        start(grabber);
        ASSERT_TRUE(receives(grabber, 4));
        writeCamera(remotePort(grabber.device), cam::kPacketSize, 3000);
        ASSERT_TRUE(receives(grabber, 4));
        stop(grabber, ACQ_STOP_FLAGS_KILL);
        EXPECT_EQ(streamInfo<std::uint64_t>(grabber, STREAM_INFO_NUM_STARTED), 8U);

        for (const std::uint32_t model : {0, 1}) {
            write(grabber.stream, KELCAM2_DS_STREAM_DRIVER_MODEL, model);
            EXPECT_EQ(read(grabber.stream, activeRegister), model);
            camera_.configureStream({.nextBlockId = 1});
            start(grabber, 2);
            ASSERT_TRUE(receives(grabber, 2));
            stop(grabber);
            EXPECT_EQ(statistic(grabber, KELCAM2_DS_DATA_BLOCK_COMPLETE), 2U);
            EXPECT_EQ(driver.calls(DriverFunction::OpenStream).size(), 2 + model);
        }
        flush(grabber, ACQ_QUEUE_ALL_DISCARD);
        for (BUFFER_HANDLE buffer : grabber.buffers) {
            EXPECT_EQ(DSRevokeBuffer(grabber.stream, buffer, nullptr, nullptr), GC_ERR_SUCCESS);
        }
    }

    TestCamera& camera_ = addCamera();
};

TEST_F(FilterDriver, ImagesComeThroughThePerformanceDriver) {
    expectAcquiresThrough(StandInDriver(DriverKind::Performance, folder().path()),
                          KELCAM2_DS_FILTER_DRIVER_BUFFER_COUNT_AVAILABLE);
    EXPECT_NE(camera_.peek(cam::kStreamConfiguration), 0U);
}

TEST_F(FilterDriver, ImagesComeThroughTheOlderDriverWithTheShortBlockIdsThatItKnows) {
    expectAcquiresThrough(StandInDriver(DriverKind::Older, folder().path()),
                          KELCAM2_DS_LEGACY_FILTER_AVAILABLE);
    EXPECT_THAT(camera_.writesTo(cam::kStreamConfiguration), testing::IsEmpty());
}

TEST_F(FilterDriver, TheOlderDriverKeepsNoBufferThatAFlushGaveBack) {
    const StandInDriver driver(DriverKind::Older, folder().path());
    const Grabber grabber = prepare(camera_, 3);
    start(grabber);
    ASSERT_TRUE(receives(grabber, 1));
    EXPECT_EQ(infoResult(DSGetBufferInfo, grabber.stream, grabber.buffers[0], BUFFER_INFO_IS_ACQUIRING),
              GC_ERR_NOT_IMPLEMENTED);

    flush(grabber, ACQ_QUEUE_ALL_DISCARD);
    EXPECT_EQ(streamInfo(grabber, STREAM_INFO_NUM_QUEUED), 0U);
    // A driver that still held the others would fill those first.
    queue(grabber, grabber.buffers[2]);
    EXPECT_TRUE(receives(grabber, 3));
}

TEST_F(FilterDriver, ADiscardThatCannotStartTheOlderDriverAgainFailsAndLeavesTheStreamStopped) {
    const StandInDriver driver(DriverKind::Older, folder().path());
    const Grabber grabber = prepare(camera_, 2);
    start(grabber);
    ASSERT_TRUE(receives(grabber, 1));

    camera_.inject({.kind = cam::Fault::Refuse,
                    .opcode = cam::kWriteReg,
                    .address = cam::kStreamDestination,
                    .status = cam::kAccessDenied});
    EXPECT_TRUE(failed(DSFlushQueue(grabber.stream, ACQ_QUEUE_ALL_DISCARD), GC_ERR_ACCESS_DENIED,
                       "The acquisition could not be started again after the flush, and has stopped"));
    EXPECT_FALSE(streamInfo<bool8_t>(grabber, STREAM_INFO_IS_GRABBING));
    EXPECT_EQ(streamInfo(grabber, STREAM_INFO_NUM_QUEUED), 0U);

    flush(grabber, ACQ_QUEUE_UNQUEUED_TO_INPUT);
    start(grabber);
    EXPECT_TRUE(receives(grabber, 2));
}

TEST_F(FilterDriver, WithTheOlderDriverTheStatisticsComeFromTheDeliveredBlocks) {
    StandInDriver driver(DriverKind::Older, folder().path());
    driver.change([](DriverBehaviour& behaviour) { behaviour.resendRequests = 2; });
    const Grabber grabber = prepare(camera_, 2);
    recordTrace();
    start(grabber);
    const auto receiveBlock = [&](std::uint64_t id) {
        camera_.configureStream({.nextBlockId = id});
        return receives(grabber, 1);
    };

    // 76,800 bytes in each millisecond of the camera's clock, once the first block has left the window.
    ASSERT_TRUE(receives(grabber, 27));
    EXPECT_EQ(read<double>(grabber.stream, KELCAM2_DS_BITRATE), 614.0);

    ASSERT_TRUE(receiveBlock(31));
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_DATA_BLOCK_MISSING), 3U);
    ASSERT_TRUE(receiveBlock(5));
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_DATA_BLOCK_MISSING), 3U);
    EXPECT_THAT(traceLines(),
                testing::Contains("Err; Stream0; handleBlock; received Block ID 5 after Block ID 32!"));

    camera_.sendPartialImage({.without = {2}});
    EXPECT_TRUE(flag(grabber, nextBuffer(grabber.event), BUFFER_INFO_IS_INCOMPLETE));
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_DATA_BLOCK_COMPLETE), 29U);
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_DATA_BLOCK_IN_COMPLETE), 1U);
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_PACKET_RESEND_REQUEST_SINGLE), 60U);
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_PACKET_RECEIVE_COMPLETE), 0U);

    write(grabber.stream, KELCAM2_DS_RESET, 1);
    ASSERT_TRUE(receiveBlock(65534));
    ASSERT_TRUE(receiveBlock(2));
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_DATA_BLOCK_COMPLETE), 2U);
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_DATA_BLOCK_MISSING), 2U);
}

} // namespace
} // namespace kelcam2::test
