// Starting, stopping and interrupting a data stream's acquisition, and the delivery of its blocks.
#include <algorithm>
#include <utility>

#include "kelcam2/extensions.h"
#include "platform/text.h"
#include "producer/modules/stream/stream.h"
#include "trace/trace.h"
#include "transport/sockets/test_socket.h"

namespace kelcam2 {
namespace {

// A packet of this size has no room for data.
constexpr std::uint32_t kPacketHeaders = gvsp::kIpAndUdpHeaderSize + gvsp::kExtendedHeaderSize;

std::uint64_t outstandingBlocks(const EvisionStreamHandler& handler) {
    const std::uint64_t limit = handler.getAcquireLimit();
    return limit == EvisionStreamHandler::kEndless ? limit
                                                   : limit - std::min(limit, handler.getDeliveredCount());
}

} // namespace

GC_ERROR CStream::DSStartAcquisition(ACQ_START_FLAGS flags, std::uint64_t count) {
    if (count == 0 || (flags != ACQ_START_FLAGS_DEFAULT && flags != KELCAM2_ACQ_FLAGS_KEEP_PENDING)) {
        return GC_ERR_INVALID_PARAMETER;
    }
    const std::lock_guard control(controlMutex_);
    if (buffers_.size() < kMinimumBuffers) {
        return GC_ERR_INVALID_BUFFER;
    }
    if (grabbing_) {
        return fail(GC_ERR_RESOURCE_IN_USE, "DSStartAcquisition",
                    "The number of frames to acquire must not change while acquisition is active!");
    }
    newBufferEvent_.with([](CEvent& event) {
        event.resetKill();
        event.resetFiredCount();
    });
    {
        const std::lock_guard lock(mutex_);
        driverStatistics_.reset();
    }
    startFlags_ = flags;
    const GC_ERROR result = startAcquisition(count);
    grabbing_ = result == GC_ERR_SUCCESS;
    return result;
}

GC_ERROR CStream::startAcquisition(std::uint64_t count) {
    if (const GC_ERROR result = openChannel(); result != GC_ERR_SUCCESS) {
        return result;
    }
    prepareBuffers(adoptCamerasPacketSize());
    parent_.setTLParamsLocked(channel_, true);
    handler_->setDeliveredCount(0);
    handler_->setAcquireLimit(count);
    if (receivingClient_->attachStreamHandler(channel_, *handler_) != EV_OK) {
        stopAcquisition(ACQ_STOP_FLAGS_DEFAULT);
        traceError(
            "%s; DSStartAcquisition; could not be started with flag %d. Please check the camera "
            "connection and memory usage.",
            getID(), startFlags_);
        return GC_ERR_ERROR;
    }
    traceInfo("%s; DSStartAcquisition; started with flag %d", getID(), startFlags_);
    return GC_ERR_SUCCESS;
}

GC_ERROR CStream::openChannel() {
    std::shared_ptr<EvisionDevice> client = parent_.getEvisionDevice();
    if (!packetSizes_.isUsable(packetSizes_.current())) {
        if (const EvisionStatus status = writeConfiguredPacketSize(*client); status != EV_OK) {
            return failAccess("startAcquisition", "Write current packet size failed with 0x%x", status);
        }
    }
    // A client that has replaced the one of the open does not know about the driver yet.
    if (client->getBoundFilterDriver() != boundDriver_) {
        client->checkFilterDriver();
    }
    if (const EvisionStatus status = client->openStreamChannel(channel_, socketType()); status != EV_OK) {
        // The last error says GC_ERR_ERROR also when the camera denied access, which the result tells.
        (void)fail(GC_ERR_ERROR, "DSStartAcquisition", formatString("OpenStream failed with %d", status));
        return status == EV_DEVICE_ACCESS_DENIED ? GC_ERR_ACCESS_DENIED : GC_ERR_ERROR;
    }
    receivingClient_ = std::move(client);
    return GC_ERR_SUCCESS;
}

// Asks the camera for its packet size, which it may have rounded or been given behind the stream's back,
// makes a usable one the configured size, and answers the size for the blocks. It asks once the channel is
// open, since no packet size test touches the register from then on. A camera that does not answer keeps
// the size that the stream knows.
std::uint32_t CStream::adoptCamerasPacketSize() {
    if (socketType() == SocketType::Test) {
        return kTestStreamPacketSize;
    }
    (void)readPacketSize(*receivingClient_);
    const std::uint32_t size = packetSizes_.current();
    packetSizes_.setPacketSize(size);
    return size > kPacketHeaders ? size : packetSizes_.configured();
}

void CStream::prepareBuffers(std::uint32_t packetSize) {
    const std::lock_guard lock(mutex_);
    std::vector<EvisionBlock*> blocks;
    for (const auto& buffer : buffers_) {
        EvisionBlock& block = buffer->getBlock();
        block.setBufferIndex(static_cast<std::uint32_t>(blocks.size()));
        block.setOlderDriverMode(usesDriver(FilterDriver::Older));
        block.setPacketPayloadSize(packetSize - handler_->getHeaderOverhead());
        block.setDriverTimeout(settings.resendHostTimeout);
        blocks.push_back(&block);
    }
    handler_->setBuffers(blocks);
}

GC_ERROR CStream::DSStopAcquisition(ACQ_STOP_FLAGS flags) {
    const std::lock_guard control(controlMutex_);
    if (!grabbing_) {
        return GC_ERR_RESOURCE_IN_USE;
    }
    if (flags != ACQ_STOP_FLAGS_DEFAULT && flags != ACQ_STOP_FLAGS_KILL &&
        flags != KELCAM2_ACQ_FLAGS_KEEP_PENDING) {
        return GC_ERR_INVALID_PARAMETER;
    }
    stopAcquisition(flags);
    return GC_ERR_SUCCESS;
}

void CStream::stopAcquisition(ACQ_STOP_FLAGS flags) {
    // No flag leaves a block with the handler: its buffer may be revoked the next moment.
    closeChannel(flags == ACQ_STOP_FLAGS_KILL ? FlushMode::Deliver : FlushMode::Requeue);
    grabbing_ = false;
    parent_.setTLParamsLocked(channel_, false);
    traceInfo("%s; DSStopAcquisition; stopped with flag %d", getID(), flags);
}

void CStream::closeChannel(FlushMode mode) {
    const std::shared_ptr<EvisionDevice> client = std::exchange(receivingClient_, nullptr);
    if (!client) {
        return;
    }
    // Only a channel that is not open fails to close, and the channel lets go of the handler.
    (void)client->closeStreamChannel(channel_);
    handler_->flushBlocks(mode);

    const std::lock_guard lock(mutex_);
    for (const auto& buffer : buffers_) {
        if (buffer->getState() == BufferState::Acquiring) {
            buffer->queue();
        }
    }
}

// To the consumer the stream stays grabbing throughout, unless it cannot be started again.
GC_ERROR CStream::interruptAcquisition(const char* operation, const char* occasion,
                                       const std::function<void()>& meanwhile) {
    closeChannel(FlushMode::Requeue);
    parent_.setTLParamsLocked(channel_, false);
    meanwhile();
    if (const std::uint64_t outstanding = outstandingBlocks(*handler_); outstanding > 0) {
        if (const GC_ERROR result = startAcquisition(outstanding); result != GC_ERR_SUCCESS) {
            grabbing_ = false;
            return fail(result, operation,
                        formatString("The acquisition could not be started again after %s, and has stopped",
                                     occasion));
        }
        return GC_ERR_SUCCESS;
    }
    parent_.setTLParamsLocked(channel_, true);
    return GC_ERR_SUCCESS;
}

GC_ERROR CStream::changePacketSize(std::uint32_t size, const std::function<EvisionStatus()>& write) {
    const auto change = [&] {
        if (write() == EV_OK) {
            packetSizes_.setPacketSize(size);
        }
    };
    const std::lock_guard control(controlMutex_);
    if (grabbing_) {
        return interruptAcquisition("WritePort", "the packet size change", change);
    }
    change();
    return GC_ERR_SUCCESS;
}

GC_ERROR CStream::purge(ACQ_QUEUE_TYPE operation, const std::function<void()>& moveBuffers) {
    // The older driver goes on writing into the buffers that it was given until its stream is closed.
    if (operation == ACQ_QUEUE_ALL_DISCARD && usesDriver(FilterDriver::Older)) {
        return interruptAcquisition("DSFlushQueue", "the flush", moveBuffers);
    }
    handler_->purgeBlocks(moveBuffers);
    return GC_ERR_SUCCESS;
}

void CStream::handleBlock(std::uint32_t bufferIndex) {
    const std::lock_guard lock(mutex_);
    CBuffer& buffer = *buffers_[bufferIndex];
    buffer.acceptBlock(chunkLayouts_);
    deliverBuffer(buffer);
    ++handledBlocks_;
    if (usesDriver(FilterDriver::Older)) {
        driverStatistics_.add(buffer.getBlock(), getID());
    }
    throughput_.add(platform::SteadyClock::now());
}

std::uint64_t CStream::getUnderrunCount() const {
    return handler_ ? handler_->getStatistic(Statistic::DataBlockDroppedBufferUnderrun) : 0;
}

std::uint64_t CStream::getStartedCount() const {
    if (usesDriver(FilterDriver::Older)) {
        return handledBlocks_;
    }
    return handler_ ? handler_->getStartedCount() : 0;
}

} // namespace kelcam2
