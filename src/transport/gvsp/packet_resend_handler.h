// The handler for sockets, the performance filter driver and the test source. It assembles packets into
// blocks, asks the camera for the ones that are missing, and delivers the blocks in the order of their ids.
//
// A packet that arrives in order costs one lock, one copy and constant work. Every block ends: while
// packets flow a later block overtakes it, and when they stop the countdown runs out.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "transport/gvsp/bitrate_meter.h"
#include "transport/gvsp/block_window.h"
#include "transport/gvsp/jump_detector.h"
#include "transport/gvsp/packet_verdict.h"
#include "transport/gvsp/resend_planner.h"
#include "transport/gvsp/resend_timer.h"
#include "transport/gvsp/stream_handler.h"

namespace kelcam2 {

class EvisionPacketResendHandler final : public EvisionStreamHandler {
public:
    EvisionPacketResendHandler(DeliveryCallback callback, std::uint32_t resendHostTimeoutMs);

    void reset() override;
    void setContext(const StreamContext& context) override;
    void processPacket(Bytes datagram) override;
    void flushBlocks(FlushMode mode) override;
    void purgeBlocks(const std::function<void()>& whileIdle) override;

    // Locks. Takes the stream as stopped: asks for all that is outstanding, or gives it up. The countdown
    // calls it when ResendHostTimeout has passed without a packet.
    void onResendTimeout();

    std::uint32_t getHeaderOverhead() const override { return gvsp::kIpAndUdpHeaderSize; }
    std::uint64_t getStartedCount() const override { return startedCount_; }
    std::uint64_t getStatistic(Statistic which) const override { return statistics_.get(which); }
    double getBitrate() override { return bitrate_.read(); }
    void resetStatistics() override { statistics_.reset(); }

    std::uint32_t getFilterDriverBufferCount() const override { return settings.filterDriverBufferCount; }
    void setFilterDriverBufferCount(std::uint32_t count) override {
        settings.filterDriverBufferCount = count;
    }
    std::uint32_t getMaxResendsPerPacket() const override { return planner_.maxResendsPerPacket; }
    void setMaxResendsPerPacket(std::uint32_t requests) override { planner_.maxResendsPerPacket = requests; }
    std::uint32_t getResendRetryThreshold() const override { return planner_.retryThreshold; }
    void setResendRetryThreshold(std::uint32_t packets) override { planner_.retryThreshold = packets; }
    void setResendHostTimeout(std::uint32_t ms) override { countdown_.setTimeout(ms); }

private:
    // The way of a packet, in packet_resend_handler.cpp.
    bool matchesIdMode(const GvspPacket& packet);
    bool isFresh(const GvspPacket& packet);
    void considerJump(const GvspPacket& packet, Bytes datagram);
    void forgetJump();
    void placePacket(const GvspPacket& packet);
    std::optional<PacketMeaning> classifyStatus(const GvspPacket& packet, const BlockEntry* entry);
    BlockEntry& extendWindowTo(std::uint64_t blockId);
    void startBlock(BlockEntry& entry);
    void copyPacket(BlockAssembly& block, const GvspPacket& packet);
    void discard(BlockEntry& entry, bool isFirstPacket);
    void scanForResends(BlockEntry& current);
    void overtakeBlocksBefore(BlockEntry& current);

    // The way out of the window, in packet_resend_delivery.cpp.
    void deliverBlocks(std::size_t mostToKeep = BlockWindow::kSize);
    void deliverFinished(BlockAssembly& block);
    void deliverPending();
    void dropPending();

    std::atomic<std::uint64_t> startedCount_{0};

    std::mutex mutex_; // guards the members from here to planner_, and is held during deliveries
    StreamContext context_;
    std::optional<bool> extendedIds_; // fixed by the first packet, for the handler's life
    BlockWindow window_;
    JumpDetector jump_;
    Statistics statistics_; // read and reset without the lock
    BitrateMeter bitrate_;  // read without the lock
    ResendPlanner planner_{context_, statistics_};

    // Runs while the window holds a block. Last, so that its thread has ended before the rest goes.
    ResendTimer::Countdown countdown_;
};

} // namespace kelcam2
