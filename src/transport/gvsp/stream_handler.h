// What stands between a stream channel and a data stream: it turns the channel's traffic into delivered
// buffers. The defaults here are those of a handler that assembles nothing itself.
//
// Lock order: the handler's lock, then the data stream's. The calls marked "locks" take the former, so
// the data stream makes them without its own and never from the delivery callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <span>
#include <vector>

#include "settings/settings.h"
#include "transport/bytes.h"
#include "transport/gvsp/block.h"
#include "transport/gvsp/resend_sender.h"
#include "transport/gvsp/statistics.h"

namespace kelcam2 {

// The buffer is in the state Delivered. Runs on the receive thread, the time-out thread or in a flush.
using DeliveryCallback = std::function<void(std::uint32_t bufferIndex)>;

struct StreamContext {
    std::uint32_t channel = 0;
    ResendSender* sender = nullptr;
    bool makerCamera = false;
};

enum class FlushMode {
    Requeue, // the buffers go back to the queue
    Deliver, // in order and within the acquire limit; a block still being filled as incomplete
};

class EvisionStreamHandler {
public:
    static constexpr std::uint64_t kEndless = std::numeric_limits<std::uint64_t>::max();

    virtual ~EvisionStreamHandler() = default;

    // For the stream channel.

    // Locks. Prepares a new acquisition.
    virtual void reset() {}
    // Locks. Detaching sets an empty context; once that returns, the old sender is not used again.
    virtual void setContext(const StreamContext& /*context*/) {}
    // Locks. One datagram from the camera, or an empty span after a receive that brought none of its own.
    virtual void processPacket(Bytes /*datagram*/) {}
    // Counts a finished buffer and hands it to the data stream.
    void deliverBuffer(std::uint32_t bufferIndex);
    bool isAcquireLimitReached() const { return deliveredCount_ >= acquireLimit_; }
    std::vector<EvisionBlock*> getBuffers() const;

    // For the data stream.

    // Copies the list. The buffers must live until the flush that ends the acquisition.
    void setBuffers(std::span<EvisionBlock* const> buffers);
    // The bytes of a packet's size that EvisionBlock::setPacketPayloadSize() does not include.
    virtual std::uint32_t getHeaderOverhead() const = 0;

    // Locks. Every stop calls it once the channel is closed. From then on the handler holds no buffer,
    // and it writes and delivers nothing until it is given packets again. The buffers that are still
    // Acquiring are the older driver's, and the caller takes them back.
    virtual void flushBlocks(FlushMode /*mode*/) {}

    // Locks. Requeues the buffers of all pending blocks and runs the function before any packet can take
    // one again. That is the only safe place to change queued buffers while packets keep coming.
    virtual void purgeBlocks(const std::function<void()>& whileIdle) { whileIdle(); }

    std::uint64_t getAcquireLimit() const { return acquireLimit_; }
    void setAcquireLimit(std::uint64_t blocks) { acquireLimit_ = blocks; }
    std::uint64_t getDeliveredCount() const { return deliveredCount_; }
    void setDeliveredCount(std::uint64_t blocks) { deliveredCount_ = blocks; }
    // The blocks that got a buffer in the handler's life.
    virtual std::uint64_t getStartedCount() const { return 0; }

    virtual std::uint64_t getStatistic(Statistic /*which*/) const { return 0; }
    // Mbit/s. Each call takes a sample and answers the mean of the last ones.
    virtual double getBitrate() { return 0.0; }
    virtual void resetStatistics() {}

    // Times are in milliseconds.
    std::uint32_t getReceiveTimeout() const { return receiveTimeout_; }
    void setReceiveTimeout(std::uint32_t ms) { receiveTimeout_ = ms; }
    virtual std::uint32_t getFilterDriverBufferCount() const { return 0; }
    virtual void setFilterDriverBufferCount(std::uint32_t /*count*/) {}
    virtual std::uint32_t getMaxResendsPerPacket() const { return 0; }
    virtual void setMaxResendsPerPacket(std::uint32_t /*requests*/) {}
    virtual std::uint32_t getResendRetryThreshold() const { return 0; }
    virtual void setResendRetryThreshold(std::uint32_t /*packets*/) {}
    // Zero switches the time-out off.
    virtual void setResendHostTimeout(std::uint32_t /*ms*/) {}

protected:
    explicit EvisionStreamHandler(DeliveryCallback callback) : callback_(std::move(callback)) {}

    // Hands a buffer over without counting it.
    void notifyStream(std::uint32_t bufferIndex) const { callback_(bufferIndex); }

    // Makes the first queued buffer of the list Acquiring; null when there is none.
    EvisionBlock* takeQueuedBuffer();

private:
    const DeliveryCallback callback_;
    std::atomic<std::uint64_t> acquireLimit_{kEndless};
    std::atomic<std::uint64_t> deliveredCount_{0};
    std::atomic<std::uint32_t> receiveTimeout_{settings.streamChannelReceiveTimeout.load()};

    mutable std::mutex buffersMutex_; // guards buffers_; no other lock is taken under it
    std::vector<EvisionBlock*> buffers_;
};

} // namespace kelcam2
