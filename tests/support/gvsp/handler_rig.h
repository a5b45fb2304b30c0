// A packet resend handler with the buffers of a data stream around it. The rig records what the handler
// delivers and requests, and checks at every delivery what must hold whatever the packets were.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "support/gvsp/packet_builder.h"
#include "transport/gvsp/packet_resend_handler.h"

namespace kelcam2::test {

struct DeliveredBlock {
    std::uint64_t blockId = 0;
    CompletionStatus status = CompletionStatus::Complete;

    bool operator==(const DeliveredBlock&) const = default;
};

struct RecordedRequest {
    std::uint64_t blockId = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;

    bool operator==(const RecordedRequest&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DeliveredBlock& block);
std::ostream& operator<<(std::ostream& out, const RecordedRequest& request);

struct RigOptions {
    ImageLayout layout;
    std::vector<std::uint32_t> bufferSizes = std::vector<std::uint32_t>(4, layout.imageSize);
    bool requeueAtOnce = true;
    std::uint32_t hostTimeoutMs = 0;
    // A forged leader or trailer can describe another image. A complete one then need only have the right
    // bytes for as far as it is filled.
    bool forgedPackets = false;
};

class HandlerRig final : private ResendSender {
public:
    static constexpr std::uint32_t kChannel = 2;

    explicit HandlerRig(RigOptions options = {});

    EvisionPacketResendHandler& handler() { return handler_; }
    const ImageLayout& layout() const { return options_.layout; }
    EvisionBlock& buffer(std::size_t index) { return buffers_.at(index); }
    std::size_t buffersIn(BufferState state) const;
    void requeueDelivered();

    StreamPacket packet(std::uint64_t blockId, std::uint32_t packetId) const {
        return layout().packet(blockId, packetId);
    }
    void send(const StreamPacket& packet) { handler_.processPacket(packet.encode()); }
    void send(std::uint64_t blockId, const std::vector<std::uint32_t>& packetIds);
    void sendBlock(std::uint64_t blockId, const std::vector<std::uint32_t>& lost = {});

    std::uint64_t count(Statistic which) const { return handler_.getStatistic(which); }

    // What has happened since the last call.
    std::vector<DeliveredBlock> takeDelivered();
    std::vector<RecordedRequest> takeRequests();

    // Empty while no buffer was delivered in the wrong state, no image that is called complete differs
    // from the layout's, every request is sensible and nothing was written outside a buffer.
    std::string violation();

private:
    void sendPacketResend(std::uint32_t channel, std::uint64_t blockId, std::uint32_t first,
                          std::uint32_t last, bool extendedIds) override;
    void onDelivered(std::uint32_t bufferIndex);
    bool holdsExactImage(const EvisionBlock& buffer) const;
    void require(bool holds, const char* what, std::uint64_t blockId);

    const RigOptions options_;
    std::vector<ByteVector> memory_; // each buffer between two guards
    std::deque<EvisionBlock> buffers_;

    std::mutex mutex_; // guards the three records
    std::vector<DeliveredBlock> delivered_;
    std::vector<RecordedRequest> requests_;
    std::string violation_;

    EvisionPacketResendHandler handler_;
};

} // namespace kelcam2::test
