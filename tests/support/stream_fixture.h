// The fixture of the tests that acquire images through the exports.
#pragma once

#include <algorithm>
#include <span>

#include "kelcam2/stream_registers.h"
#include "support/consumer_fixture.h"

namespace kelcam2::test {

// An open stream with its new-buffer event and its buffers.
struct Grabber {
    // Held by reference, so the camera must outlive the grabber.
    TestCamera& camera;
    DEV_HANDLE device;
    std::uint32_t channel;
    DS_HANDLE stream;
    EVENT_HANDLE event;
    std::vector<BUFFER_HANDLE> buffers;
};

// A test calls prepare and start, has the camera send, and then compares buffers by block id. The
// helpers keep no state of their own: all they need travels in the Grabber, so one test can run
// several streams side by side.
class StreamTest : public ConsumerTest {
protected:
    using ConsumerTest::ConsumerTest;

    // The buffers are queued. The resend time-out is off, so that an unfinished block stays unfinished
    // however slowly the test runs.
    Grabber prepare(TestCamera& camera, std::size_t bufferCount, DEV_HANDLE device = nullptr,
                    std::uint32_t channel = 0) {
        // Pass the device of an earlier Grabber to open another channel on it; null opens the
        // camera anew.
        device = device != nullptr ? device : openDevice(camera);
        DS_HANDLE stream = openStream(device, channel);
        write(stream, KELCAM2_DS_RESEND_HOST_TIMEOUT, 0);
        // A braced list is evaluated from left to right, so the event is registered before any
        // buffer is queued. The buffers get the payload size of this moment; a layout that grows
        // later would no longer fit them.
        return {camera,
                device,
                channel,
                stream,
                registerEvent(stream, EVENT_NEW_BUFFER),
                queueBuffers(stream, bufferCount, camera.payloadSize(channel))};
    }

    void start(const Grabber& grabber, std::uint64_t count = GENTL_INFINITE) const {
        require(DSStartAcquisition(grabber.stream, ACQ_START_FLAGS_DEFAULT, count), "DSStartAcquisition");
    }
    void stop(const Grabber& grabber, ACQ_STOP_FLAGS flags = ACQ_STOP_FLAGS_DEFAULT) const {
        require(DSStopAcquisition(grabber.stream, flags), "DSStopAcquisition");
    }
    void flush(const Grabber& grabber, ACQ_QUEUE_TYPE operation) const {
        require(DSFlushQueue(grabber.stream, operation), "DSFlushQueue");
    }
    void queue(const Grabber& grabber, BUFFER_HANDLE buffer) const {
        require(DSQueueBuffer(grabber.stream, buffer), "DSQueueBuffer");
    }

    // T has to be the type that the command answers with, as flag does with bool8_t; the default
    // suits sizes and counts.
    template <class T = SizeT>
    InfoAnswer<T> streamInfo(const Grabber& grabber, STREAM_INFO_CMD command) const {
        return info<T>(DSGetInfo, grabber.stream, command);
    }
    template <class T = SizeT>
    InfoAnswer<T> bufferInfo(const Grabber& grabber, BUFFER_HANDLE buffer, BUFFER_INFO_CMD command) const {
        return info<T>(DSGetBufferInfo, grabber.stream, buffer, command);
    }
    bool flag(const Grabber& grabber, BUFFER_HANDLE buffer, BUFFER_INFO_CMD command) const {
        return bufferInfo<bool8_t>(grabber, buffer, command) != 0;
    }
    std::uint64_t statistic(const Grabber& grabber, std::uint64_t address) const {
        return read<std::uint64_t>(grabber.stream, address);
    }

    // Whether the buffer is complete, and holds byte for byte what the camera sent as this block.
    testing::AssertionResult holds(const Grabber& grabber, BUFFER_HANDLE buffer,
                                   std::uint64_t blockId) const {
        // Checked first, so that a lost packet is reported as such and not as differing bytes.
        if (flag(grabber, buffer, BUFFER_INFO_IS_INCOMPLETE)) {
            return testing::AssertionFailure() << "the buffer is incomplete";
        }
        if (const auto id = bufferInfo<std::uint64_t>(grabber, buffer, BUFFER_INFO_FRAMEID); id != blockId) {
            return testing::AssertionFailure() << "the buffer holds block " << id << ", not " << blockId;
        }
        // Only the filled part is compared, and a wrong length fails as well as a wrong byte. The
        // span points into the buffer itself, so the buffer must not be queued again before the
        // comparison is done.
        const std::span filled(bufferInfo<const std::uint8_t*>(grabber, buffer, BUFFER_INFO_BASE),
                               bufferInfo(grabber, buffer, BUFFER_INFO_SIZE_FILLED));
        if (!std::ranges::equal(filled, grabber.camera.payloadOf(blockId, grabber.channel))) {
            return testing::AssertionFailure() << "the bytes of block " << blockId << " differ";
        }
        return testing::AssertionSuccess();
    }

    // Has the camera send images one by one, checks each, and queues its buffer again.
    testing::AssertionResult receives(const Grabber& grabber, int images) const {
        // Each buffer is back in the queue before the next image is sent, so a single buffer is
        // enough for any number of images. After a mismatch the loop ends at once and that buffer
        // stays out of the queue.
        for (int i = 0; i < images; ++i) {
            const std::uint64_t blockId = grabber.camera.sendImages(1, grabber.channel);
            BUFFER_HANDLE buffer = nextBuffer(grabber.event);
            if (auto result = holds(grabber, buffer, blockId); !result) {
                return result;
            }
            queue(grabber, buffer);
        }
        return testing::AssertionSuccess();
    }

    // Leaves one buffer half filled.
    void sendUnfinishedImage(const Grabber& grabber) const {
        constexpr std::uint32_t kPackets = 3;
        // The counter is not reset here, so the wait is for a difference: from 40 it must reach
        // 43. It has to be read before the camera sends, or packets that have already arrived
        // would be missed.
        const std::uint64_t before = statistic(grabber, KELCAM2_DS_PACKET_RECEIVE_COMPLETE);
        grabber.camera.sendPartialImage({.firstPackets = kPackets}, grabber.channel);
        // The camera's call returns when the packets are sent, which does not mean that the stream
        // has counted them. The comparison is exact, so no other packets may arrive on this stream
        // in the meantime.
        const bool arrived = eventually(
            [&] { return statistic(grabber, KELCAM2_DS_PACKET_RECEIVE_COMPLETE) == before + kPackets; });
        // The method returns nothing, so a wait that ran out is reported through require, like a
        // failed GenTL call.
        require(arrived ? GC_ERR_SUCCESS : GC_ERR_TIMEOUT, "waiting for packets");
    }
};

} // namespace kelcam2::test
