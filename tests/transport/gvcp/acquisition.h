// The data stream's part in an acquisition: buffers, a handler, and a record of what was delivered.
#pragma once

#include <algorithm>
#include <deque>
#include <mutex>
#include <numeric>
#include <vector>

#include "transport/gvcp/connect.h"
#include "transport/gvsp/block_handler.h"
#include "transport/gvsp/packet_resend_handler.h"

namespace kelcam2::test {

// A few packets an image, so that no test depends on the size of a socket's buffer.
inline CameraOptions smallImages(std::uint32_t channels = 1) {
    return {.channels = channels, .width = 128, .height = 64};
}

// A stream cannot begin just below the 16-bit wrap, where ids count as late ones. It can jump there from
// here.
inline constexpr std::uint64_t kHighFirstId = 60000;

inline std::vector<std::uint64_t> idsFrom(std::uint64_t first, std::size_t count) {
    std::vector<std::uint64_t> ids(count);
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

class Acquisition {
public:
    static constexpr std::uint32_t kBufferCount = 4;

    Acquisition(TestCamera& camera, EvisionDevice& device, std::uint32_t channel = 0)
        : device_(device), channel_(channel) {
        const bool olderDriver = device.getBoundFilterDriver() == FilterDriver::Older;
        const DeliveryCallback callback = [this](std::uint32_t index) { record(blocks_[index]); };
        if (olderDriver) {
            handler_ = std::make_unique<EvisionBlockHandler>(callback);
        } else {
            handler_ = std::make_unique<EvisionPacketResendHandler>(callback, kPatientTimeout);
        }
        const auto size = static_cast<std::uint32_t>(camera.payloadSize(channel));
        memory_.resize(std::size_t{size} * kBufferCount);
        std::vector<EvisionBlock*> list;
        for (std::uint32_t i = 0; i < kBufferCount; ++i) {
            EvisionBlock& block = blocks_.emplace_back(&memory_[i * size], size);
            block.setBufferIndex(i);
            block.setOlderDriverMode(olderDriver);
            block.setPacketPayloadSize(camera.options().packetSize - handler_->getHeaderOverhead());
            list.push_back(&block);
        }
        handler_->setBuffers(list);
    }

    ~Acquisition() { stop(); }

    EvisionStatus start(SocketType type = SocketType::Plain) {
        const EvisionStatus status = device_.openStreamChannel(channel_, type);
        return status == EV_OK ? device_.attachStreamHandler(channel_, *handler_) : status;
    }

    // Runs again at the end, so the channel need not be open.
    void stop() {
        (void)device_.closeStreamChannel(channel_);
        handler_->flushBlocks(FlushMode::Requeue);
    }

    EvisionStreamHandler& handler() { return *handler_; }

    // The block ids of the images so far, once there are that many; 0 for one that is not byte-exact.
    std::vector<std::uint64_t> images(std::size_t count) {
        EXPECT_TRUE(eventually([&] {
            const std::lock_guard lock(mutex_);
            return images_.size() >= count;
        }));
        const std::lock_guard lock(mutex_);
        return images_;
    }

private:
    void record(EvisionBlock& block) {
        const bool exact = block.getCompletionStatus() == CompletionStatus::Complete &&
                           block.getSizeFilled() == block.memory().size() &&
                           cam::showsBlock(block.memory(), block.getBlockId());
        const std::lock_guard lock(mutex_);
        images_.push_back(exact ? block.getBlockId() : 0);
        block.resetForAcquisition();
        block.setState(BufferState::Queued);
    }

    EvisionDevice& device_;
    const std::uint32_t channel_;
    std::vector<std::uint8_t> memory_;
    std::deque<EvisionBlock> blocks_;
    std::mutex mutex_; // guards images_
    std::vector<std::uint64_t> images_;
    std::unique_ptr<EvisionStreamHandler> handler_;
};

} // namespace kelcam2::test
