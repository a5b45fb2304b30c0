#include <array>

#include "platform/text.h"
#include "support/stream_fixture.h"

// The sanitizers would end the process at a request for more memory than there is.
extern "C" [[gnu::visibility("default")]] const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
extern "C" [[gnu::visibility("default")]] const char* __tsan_default_options() {
    return __asan_default_options();
}

namespace kelcam2::test {
namespace {

using Queues = StreamTest;

TEST_F(Queues, ABufferIsAnnouncedOnceAndRevokedOnlyFromTheConsumersHands) {
    TestCamera& camera = addCamera();
    const Grabber grabber = prepare(camera, 0);
    DS_HANDLE stream = grabber.stream;
    std::array<char, 64> own{};
    int tag = 0;
    BUFFER_HANDLE announced = nullptr;
    BUFFER_HANDLE allocated = nullptr;
    EXPECT_EQ(DSAnnounceBuffer(stream, own.data(), 0, &tag, &announced), GC_ERR_INVALID_PARAMETER);
    ASSERT_EQ(DSAnnounceBuffer(stream, own.data(), own.size(), &tag, &announced), GC_ERR_SUCCESS);
    EXPECT_TRUE(failed(DSAnnounceBuffer(stream, own.data(), 8, &tag, &allocated), GC_ERR_RESOURCE_IN_USE,
                       "Buffer in use"));
    EXPECT_TRUE(failed(DSAllocAndAnnounceBuffer(stream, size_t{1} << 62, &tag, &allocated), GC_ERR_ERROR,
                       "No memory for allocating 4611686018427387904 bytes"));
    ASSERT_EQ(DSAllocAndAnnounceBuffer(stream, 64, &tag, &allocated), GC_ERR_SUCCESS);

    queue(grabber, announced);
    const std::string inUse = formatString("Buffer in use 0x%p", announced);
    EXPECT_TRUE(failed(DSQueueBuffer(stream, announced), GC_ERR_RESOURCE_IN_USE, inUse));
    EXPECT_TRUE(failed(DSRevokeBuffer(stream, announced, nullptr, nullptr), GC_ERR_BUSY, inUse));
    flush(grabber, ACQ_QUEUE_INPUT_TO_OUTPUT);
    EXPECT_TRUE(failed(DSRevokeBuffer(stream, announced, nullptr, nullptr), GC_ERR_BUSY, inUse));
    EXPECT_EQ(nextEvent<EVENT_NEW_BUFFER_DATA>(grabber.event)->pUserPointer, &tag);

    void* memory = nullptr;
    void* user = nullptr;
    ASSERT_EQ(DSRevokeBuffer(stream, announced, &memory, &user), GC_ERR_SUCCESS);
    EXPECT_EQ(memory, own.data());
    BUFFER_HANDLE listed = nullptr;
    EXPECT_EQ(DSGetBufferID(stream, 0, &listed), GC_ERR_SUCCESS);
    EXPECT_EQ(listed, allocated);
    EXPECT_TRUE(failed(DSGetBufferID(stream, 1, &listed), GC_ERR_INVALID_INDEX,
                       "Invalid index 1. Size of buffer list 1"));
    ASSERT_EQ(DSRevokeBuffer(stream, allocated, &memory, &user), GC_ERR_SUCCESS);
    EXPECT_EQ(memory, nullptr);
    EXPECT_EQ(user, &tag);
}

TEST_F(Queues, EveryOperationRefusesAHandleThatIsNotOneOfTheStreamsBuffers) {
    TestCamera& camera = addCamera({.channels = 2});
    const Grabber grabber = prepare(camera, 1);
    const Grabber other = prepare(camera, 2, grabber.device, 1);
    flush(other, ACQ_QUEUE_ALL_DISCARD);
    ASSERT_EQ(DSRevokeBuffer(other.stream, other.buffers[1], nullptr, nullptr), GC_ERR_SUCCESS);

    DS_HANDLE stream = grabber.stream;
    size_t chunks = 0;
    std::uint32_t parts = 0;
    for (BUFFER_HANDLE buffer : {other.buffers[0], other.buffers[1], stream}) {
        const auto refused = [&](GC_ERROR result) {
            return failed(result, GC_ERR_INVALID_HANDLE, formatString("Invalid buffer handle 0x%p", buffer));
        };
        EXPECT_TRUE(refused(DSQueueBuffer(stream, buffer)));
        EXPECT_TRUE(refused(DSRevokeBuffer(stream, buffer, nullptr, nullptr)));
        EXPECT_TRUE(refused(infoResult(DSGetBufferInfo, stream, buffer, BUFFER_INFO_SIZE)));
        EXPECT_TRUE(refused(DSGetBufferChunkData(stream, buffer, nullptr, &chunks)));
        EXPECT_TRUE(refused(DSGetNumBufferParts(stream, buffer, &parts)));
        EXPECT_TRUE(refused(infoResult(DSGetBufferPartInfo, stream, buffer, 0U, 0)));
    }
    EXPECT_FALSE(flag(other, other.buffers[0], BUFFER_INFO_IS_QUEUED));
    EXPECT_EQ(DSGetNumBufferParts(stream, grabber.buffers[0], &parts), GC_ERR_NOT_IMPLEMENTED);
}

TEST_F(Queues, EachFlushMovesItsBuffersAndAcquisitionGoesOnCleanly) {
    // Before each flush one buffer is the consumer's, one waits in the event, one is half filled, and one
    // is queued.
    struct Case {
        ACQ_QUEUE_TYPE operation;
        size_t queued;
        size_t waiting;
    };
    const Case cases[] = {{ACQ_QUEUE_INPUT_TO_OUTPUT, 0, 3},
                          {ACQ_QUEUE_OUTPUT_DISCARD, 2, 0},
                          {ACQ_QUEUE_ALL_TO_INPUT, 4, 0},
                          {ACQ_QUEUE_UNQUEUED_TO_INPUT, 3, 1},
                          {ACQ_QUEUE_ALL_DISCARD, 0, 0}};
    TestCamera& camera = addCamera();
    const Grabber grabber = prepare(camera, 4);
    start(grabber);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.operation);
        camera.sendImages(2);
        nextBuffer(grabber.event);
        ASSERT_TRUE(eventually([&] { return streamInfo(grabber, STREAM_INFO_NUM_AWAIT_DELIVERY) == 1; }));
        sendUnfinishedImage(grabber);

        flush(grabber, each.operation);
        EXPECT_EQ(streamInfo(grabber, STREAM_INFO_NUM_QUEUED), each.queued);
        EXPECT_EQ(streamInfo(grabber, STREAM_INFO_NUM_AWAIT_DELIVERY), each.waiting);

        flush(grabber, ACQ_QUEUE_ALL_TO_INPUT);
        ASSERT_EQ(streamInfo(grabber, STREAM_INFO_NUM_QUEUED), 4U);
        ASSERT_TRUE(receives(grabber, 2));
    }
    EXPECT_TRUE(
        failed(DSFlushQueue(grabber.stream, 5), GC_ERR_INVALID_PARAMETER, "Unknown flush operation 5"));
}

TEST_F(Queues, ABufferThatAFlushQueuedOrEmptiedShowsNothingOfAnEarlierImage) {
    TestCamera& camera = addCamera();
    const Grabber grabber = prepare(camera, 1);
    start(grabber);
    for (const ACQ_QUEUE_TYPE operation : {ACQ_QUEUE_ALL_TO_INPUT, ACQ_QUEUE_UNQUEUED_TO_INPUT}) {
        SCOPED_TRACE(operation);
        camera.sendImages(1);
        BUFFER_HANDLE buffer = nextBuffer(grabber.event);
        flush(grabber, operation);
        EXPECT_EQ(bufferInfo(grabber, buffer, BUFFER_INFO_SIZE_FILLED), 0U);

        sendUnfinishedImage(grabber);
        flush(grabber, ACQ_QUEUE_INPUT_TO_OUTPUT);
        ASSERT_EQ(nextBuffer(grabber.event), buffer);
        EXPECT_FALSE(flag(grabber, buffer, BUFFER_INFO_NEW_DATA));
        EXPECT_EQ(bufferInfo(grabber, buffer, BUFFER_INFO_SIZE_FILLED), 0U);
        EXPECT_EQ(infoResult(DSGetBufferInfo, grabber.stream, buffer, BUFFER_INFO_FRAMEID),
                  GC_ERR_NOT_AVAILABLE);
        queue(grabber, buffer);
    }
}

TEST_F(Queues, WithoutTheEventFilledBuffersGoStraightBackToTheConsumer) {
    TestCamera& camera = addCamera();
    const Grabber grabber = prepare(camera, 2);
    start(grabber);
    const std::uint64_t first = camera.sendImages(1);
    ASSERT_TRUE(eventually([&] { return streamInfo(grabber, STREAM_INFO_NUM_AWAIT_DELIVERY) == 1; }));

    ASSERT_EQ(GCUnregisterEvent(grabber.stream, EVENT_NEW_BUFFER), GC_ERR_SUCCESS);
    ASSERT_FALSE(flag(grabber, grabber.buffers[0], BUFFER_INFO_IS_QUEUED));
    EXPECT_TRUE(holds(grabber, grabber.buffers[0], first));

    camera.sendImages(1);
    ASSERT_TRUE(eventually([&] { return flag(grabber, grabber.buffers[1], BUFFER_INFO_NEW_DATA); }));
    EXPECT_TRUE(holds(grabber, grabber.buffers[1], first + 1));

    camera.sendImages(1);
    EXPECT_TRUE(
        eventually([&] { return streamInfo<std::uint64_t>(grabber, STREAM_INFO_NUM_UNDERRUN) == 1; }));
    EXPECT_EQ(streamInfo<std::uint64_t>(grabber, STREAM_INFO_NUM_STARTED), 2U);
}

} // namespace
} // namespace kelcam2::test
