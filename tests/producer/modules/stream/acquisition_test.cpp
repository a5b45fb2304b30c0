#include <future>

#include "support/stream_fixture.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;

class Acquisition : public StreamTest {
protected:
    // Takes images from a free-running camera; any that is called complete must be right.
    void grabFreeRunning(const Grabber& grabber, int images) const {
        for (int complete = 0; complete < images;) {
            BUFFER_HANDLE buffer = nextBuffer(grabber.event);
            if (!flag(grabber, buffer, BUFFER_INFO_IS_INCOMPLETE)) {
                ASSERT_TRUE(
                    holds(grabber, buffer, bufferInfo<std::uint64_t>(grabber, buffer, BUFFER_INFO_FRAMEID)));
                ++complete;
            }
            queue(grabber, buffer);
        }
    }
};

TEST_F(Acquisition, DeliversExactlyTheImagesAskedForAndCountsAfreshAtEachStart) {
    TestCamera& camera = addCamera();
    const Grabber grabber = prepare(camera, 8);
    for (const std::uint32_t count : {3U, 5U}) {
        start(grabber, count);
        const std::uint64_t first = camera.sendImages(count + 3);
        for (std::uint32_t i = 0; i < count; ++i) {
            EXPECT_TRUE(holds(grabber, nextBuffer(grabber.event), first + i));
        }
        EXPECT_TRUE(streamInfo<bool8_t>(grabber, STREAM_INFO_IS_GRABBING));
        stop(grabber, ACQ_STOP_FLAGS_KILL);

        EXPECT_EQ(camera.peek(cam::kStreamPort), 0U);
        EXPECT_EQ(streamInfo<std::uint64_t>(grabber, STREAM_INFO_NUM_DELIVERED), count);
        EXPECT_EQ(streamInfo(grabber, STREAM_INFO_NUM_AWAIT_DELIVERY), 0U);
        EXPECT_EQ(streamInfo(grabber, STREAM_INFO_NUM_QUEUED), 8 - count);
        EXPECT_EQ(statistic(grabber, KELCAM2_DS_DATA_BLOCK_COMPLETE), count);
        flush(grabber, ACQ_QUEUE_ALL_TO_INPUT);
    }
}

TEST_F(Acquisition, EveryStopFlagGivesEveryBufferBackAndLeavesTheStreamClean) {
    TestCamera& camera = addCamera();
    Grabber grabber = prepare(camera, 3);
    camera.configureStream({.resend = cam::Resend::Ignore});
    for (const ACQ_STOP_FLAGS flags : {0, 1, 1000}) {
        SCOPED_TRACE(flags);
        start(grabber);
        ASSERT_TRUE(receives(grabber, 2));
        sendUnfinishedImage(grabber);
        stop(grabber, flags);

        if (flags == ACQ_STOP_FLAGS_KILL) {
            BUFFER_HANDLE buffer = nextBuffer(grabber.event);
            EXPECT_TRUE(flag(grabber, buffer, BUFFER_INFO_IS_INCOMPLETE));
            queue(grabber, buffer);
        }
        EXPECT_EQ(streamInfo(grabber, STREAM_INFO_NUM_QUEUED), 3U);

        // A block left in the handler would now time out into freed memory.
        flush(grabber, ACQ_QUEUE_ALL_DISCARD);
        for (BUFFER_HANDLE buffer : grabber.buffers) {
            ASSERT_EQ(DSRevokeBuffer(grabber.stream, buffer, nullptr, nullptr), GC_ERR_SUCCESS);
        }
        grabber.buffers = queueBuffers(grabber.stream, 3, camera.payloadSize());
        write(grabber.stream, KELCAM2_DS_RESEND_HOST_TIMEOUT, 1);
        EXPECT_FALSE(nextEvent<EVENT_NEW_BUFFER_DATA>(grabber.event, 50ms));
        write(grabber.stream, KELCAM2_DS_RESEND_HOST_TIMEOUT, 0);
    }
    start(grabber);
    EXPECT_TRUE(receives(grabber, 4));
}

TEST_F(Acquisition, RefusesBadStartsAndStopsAndChangesToItsBuffersWhileItRuns) {
    TestCamera& camera = addCamera();
    Grabber grabber = prepare(camera, 0);
    DS_HANDLE stream = grabber.stream;
    EXPECT_EQ(DSStartAcquisition(stream, 0, 1), GC_ERR_INVALID_BUFFER);
    grabber.buffers = queueBuffers(stream, 1, camera.payloadSize());
    EXPECT_EQ(DSStartAcquisition(stream, 0, 0), GC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(DSStartAcquisition(stream, 1, 1), GC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(DSStopAcquisition(stream, 0), GC_ERR_RESOURCE_IN_USE);

    ASSERT_EQ(DSStartAcquisition(stream, 1000, GENTL_INFINITE), GC_ERR_SUCCESS);
    EXPECT_TRUE(failed(DSStartAcquisition(stream, 0, 1), GC_ERR_RESOURCE_IN_USE,
                       "The number of frames to acquire must not change while acquisition is active!"));
    EXPECT_EQ(DSStopAcquisition(stream, 2), GC_ERR_INVALID_PARAMETER);
    BUFFER_HANDLE buffer = nullptr;
    EXPECT_EQ(DSAllocAndAnnounceBuffer(stream, 16, nullptr, &buffer), GC_ERR_BUSY);
    EXPECT_TRUE(failed(DSRevokeBuffer(stream, grabber.buffers[0], nullptr, nullptr), GC_ERR_BUSY,
                       "The buffercount must not change while acquisition is active!"));
    EXPECT_EQ(tryWrite(stream, KELCAM2_DS_STREAM_DRIVER_MODEL, 1), GC_ERR_BUSY);
    EXPECT_TRUE(receives(grabber, 2));
}

TEST_F(Acquisition, AStartThatTheCameraRefusesLeavesTheStreamReadyAndTheParametersUnlocked) {
    TestCamera& camera = addCamera();
    const Grabber grabber = prepare(camera, 2);
    EVENT_HANDLE locks = registerEvent(grabber.device, EVENT_FEATURE_CHANGE);
    const auto refuseWriteTo = [&](std::uint32_t address) {
        camera.inject({.kind = cam::Fault::Refuse,
                       .opcode = cam::kWriteReg,
                       .address = address,
                       .status = cam::kAccessDenied});
    };

    refuseWriteTo(cam::kStreamDestination);
    EXPECT_EQ(DSStartAcquisition(grabber.stream, 0, 1), GC_ERR_ACCESS_DENIED);
    EXPECT_EQ(lastError(), (LastError{GC_ERR_ERROR, "OpenStream failed with 32774"}));
    refuseWriteTo(cam::kStreamPort);
    EXPECT_EQ(DSStartAcquisition(grabber.stream, 0, 1), GC_ERR_ERROR);
    EXPECT_FALSE(streamInfo<bool8_t>(grabber, STREAM_INFO_IS_GRABBING));

    start(grabber);
    EXPECT_TRUE(receives(grabber, 2));
    stop(grabber);
    std::vector<std::uint32_t> values;
    while (const auto value = nextEvent<std::uint32_t>(locks, 0ms)) {
        values.push_back(*value);
    }
    EXPECT_THAT(values, testing::ElementsAre(1, 0, 1, 0));
}

TEST_F(Acquisition, TwoStreamsOfOneCameraAndASecondCameraRunAtOnce) {
    TestCamera& twoChannels = addCamera({.channels = 2});
    TestCamera& other = addCamera({.width = 200, .height = 100});
    twoChannels.configureStream({.payload = cam::Payload::ImageWithChunks, .nextBlockId = 5000}, 1);
    const Grabber first = prepare(twoChannels, 4);
    const Grabber grabbers[] = {first, prepare(twoChannels, 4, first.device, 1), prepare(other, 4)};

    std::vector<std::future<void>> threads;
    for (const Grabber& grabber : grabbers) {
        threads.push_back(std::async(std::launch::async, [&] {
            start(grabber);
            grabber.camera.startStreaming();
            grabFreeRunning(grabber, 15);
            EXPECT_EQ(DSClose(grabber.stream), GC_ERR_SUCCESS);
        }));
    }
    for (auto& thread : threads) {
        thread.get();
    }
}

TEST_F(Acquisition, FlushesWhilePacketsArriveLoseNoBufferAndDamageNoImage) {
    TestCamera& camera = addCamera({.frameRate = 0});
    const Grabber grabber = prepare(camera, 4);
    start(grabber);
    camera.startStreaming();
    for (int round = 0; round < 25; ++round) {
        flush(grabber, round % 5);
        flush(grabber, ACQ_QUEUE_ALL_TO_INPUT);
        grabFreeRunning(grabber, 2);
    }
    flush(grabber, ACQ_QUEUE_ALL_DISCARD);
    for (BUFFER_HANDLE buffer : grabber.buffers) {
        EXPECT_FALSE(flag(grabber, buffer, BUFFER_INFO_IS_QUEUED));
    }
}

TEST_F(Acquisition, AStreamTakesItsEventsAndBuffersWithItHoweverItEnds) {
    TestCamera& camera = addCamera();
    DEV_HANDLE device = openDevice(camera);
    for (const bool withItsDevice : {false, true}) {
        const Grabber grabber = prepare(camera, 3, device);
        const EVENT_HANDLE events[] = {grabber.event, registerEvent(grabber.stream, EVENT_ERROR),
                                       registerEvent(grabber.buffers[0], EVENT_ERROR)};
        start(grabber);
        camera.startStreaming();
        ASSERT_TRUE(eventually([&] { return streamInfo(grabber, STREAM_INFO_NUM_AWAIT_DELIVERY) > 0; }));
        auto waiter = std::async(std::launch::async, [&] {
            char data[64];
            size_t size = sizeof data;
            return EventGetData(events[1], data, &size, GENTL_INFINITE);
        });

        EXPECT_EQ(withItsDevice ? DevClose(device) : DSClose(grabber.stream), GC_ERR_SUCCESS);
        EXPECT_NE(waiter.get(), GC_ERR_SUCCESS);
        EXPECT_EQ(camera.peek(cam::kStreamPort), 0U);
        for (EVENT_HANDLE event : events) {
            EXPECT_EQ(EventFlush(event), GC_ERR_INVALID_HANDLE);
        }
        EXPECT_EQ(tryRead(grabber.buffers[0], 0x50010000), GC_ERR_INVALID_HANDLE);
    }
}

TEST_F(Acquisition, ResendsThatThePacketDropperProvokesShowInTheStatistics) {
    constexpr std::uint64_t kPacketDropperEnable = 0x100A1008;
    writeFile(folder() / "PacketDropper.json", R"([{"BlockID": 2, "PacketID": 3, "PacketID_Count": 1}])");
    TestCamera& camera = addCamera();
    write(openSystem(), kPacketDropperEnable, 1);
    const Grabber grabber = prepare(camera, 2);
    start(grabber);
    ASSERT_TRUE(receives(grabber, 3));

    EXPECT_THAT(camera.resendRequests(), testing::ElementsAre(ReceivedResend{0, 2, 3, 3, true}));
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_PACKET_RESEND_REQUEST_SINGLE), 1U);
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_PACKET_RESEND_RECEIVE), 1U);
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_DATA_BLOCK_COMPLETE), 3U);

    write(grabber.stream, KELCAM2_DS_RESET, 1);
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_DATA_BLOCK_COMPLETE), 0U);
    EXPECT_GT(read<double>(grabber.stream, KELCAM2_DS_THROUGHPUT), 0.0);
}

TEST_F(Acquisition, TheTestInterfaceDeliversItsSyntheticImagesWhateverThePacketSize) {
    constexpr std::size_t kImageSize = 4000 * 3000;
    TestCamera& camera = addCamera({.link = cam::Link::Loopback, .largestPacket = 1500});
    IF_HANDLE testInterface = nullptr;
    require(TLCreateTestInterface(openSystem(), "KelmorProducerTestIf", &testInterface), "create");
    discover(camera, testInterface);
    DEV_HANDLE device = nullptr;
    require(IFOpenDevice(testInterface, deviceId(camera).c_str(), DEVICE_ACCESS_CONTROL, &device), "open");
    const Grabber grabber = prepare(camera, 0, device);
    queueBuffers(grabber.stream, 2, kImageSize);

    // Writing back what was read must not turn the synthetic stream into a real socket.
    EXPECT_EQ(read(grabber.stream, KELCAM2_DS_STREAM_DRIVER_MODEL), 0U);
    write(grabber.stream, KELCAM2_DS_STREAM_DRIVER_MODEL, 0);
    start(grabber, 2);
    for (std::uint64_t id = 1; id <= 2; ++id) {
        BUFFER_HANDLE buffer = nextBuffer(grabber.event);
        EXPECT_FALSE(flag(grabber, buffer, BUFFER_INFO_IS_INCOMPLETE));
        EXPECT_EQ(bufferInfo<std::uint64_t>(grabber, buffer, BUFFER_INFO_FRAMEID), id);
        EXPECT_EQ(bufferInfo(grabber, buffer, BUFFER_INFO_WIDTH), 4000U);
        EXPECT_EQ(bufferInfo(grabber, buffer, BUFFER_INFO_SIZE_FILLED), 11'990'020U);
    }
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_DATA_BLOCK_COMPLETE), 2U);
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_PACKET_RESEND_REQUEST_SINGLE), 0U);
}

} // namespace
} // namespace kelcam2::test
