// A data stream around the packet resend handler that checks the handler's promises after every call. The
// rig checks each delivery by itself; this adds what takes a memory of earlier calls.
#pragma once

#include <deque>
#include <optional>

#include "support/gvsp/handler_rig.h"

namespace kelcam2::fuzz {

class CheckedStream {
public:
    CheckedStream(const test::RigOptions& options, std::uint32_t maxResends, std::uint32_t retryThreshold);

    const test::ImageLayout& layout() const { return rig_.layout(); }
    // Counts round the wrap and past zero, in either direction.
    std::uint64_t idAt(std::uint64_t blockId, std::int64_t steps) const;

    // The network's side. The datagram may be cut short.
    void send(const test::StreamPacket& packet, std::size_t mostBytes = SIZE_MAX);
    void timeOut();
    void fallSilent();
    // The latest resend requests, oldest first.
    std::deque<test::RecordedRequest>& requests() { return requests_; }

    // The consumer's side. An index is taken modulo the number of buffers.
    void restart(std::uint64_t firstId);
    void limitTo(std::uint64_t furtherBlocks);
    void flush(FlushMode mode);
    void purge();
    void takeAway(std::size_t index);
    void requeue(std::size_t index);
    void requeueAtOnce(bool on) { requeueAtOnce_ = on; }

    // Whatever went before, a camera that goes on without a fault from this id is soon received again.
    void requireRecovery(std::uint64_t nextId);

private:
    void sendBlock(std::uint64_t blockId);
    bool recoversFrom(std::uint64_t blockId);
    std::int64_t stepsBetween(std::uint64_t from, std::uint64_t to) const;
    bool isCloseBy(std::uint64_t blockId) const;

    void check();
    void checkDeliveries();
    void checkBuffers();
    void requireNoBufferHeld();

    test::HandlerRig rig_;
    std::vector<BufferState> states_; // of each buffer, after the last call
    std::deque<test::RecordedRequest> requests_;
    bool requeueAtOnce_ = true;
    std::uint64_t deliveredCount_ = 0;
    std::optional<test::DeliveredBlock> lastDelivered_;

    // The id that deliveries have reached. Nothing after a packet so far from it that the handler may take
    // it for a camera that counts anew, since an id may then rightly come again.
    std::optional<std::uint64_t> reachedId_;
};

} // namespace kelcam2::fuzz
