// Decides which packets to ask the camera for, when to ask again, and when to give a block up. Its clock
// is the count of accepted packets, so a flowing stream never has to read the real one.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

#include "settings/settings.h"
#include "transport/gvsp/block_window.h"
#include "transport/gvsp/packet_verdict.h"
#include "transport/gvsp/statistics.h"
#include "transport/gvsp/stream_handler.h"

namespace kelcam2 {

class ResendPlanner {
public:
    ResendPlanner(const StreamContext& context, Statistics& statistics)
        : context_(context), statistics_(statistics) {}

    // Host threads may change these at any time.
    std::atomic<std::uint32_t> maxResendsPerPacket{settings.maxResendsPerPacket.load()};
    std::atomic<std::uint32_t> retryThreshold{settings.resendRetryThreshold.load()};

    void countPacket() { ++packetCount_; }

    // Settles the request, if any, that a packet of a started block answers.
    void noteArrival(BlockEntry& entry, const GvspPacket& packet, PacketMeaning meaning) {
        if (entry.requested.isRequested(packet.packetId)) [[unlikely]] {
            settleRequest(entry, packet, meaning);
        } else if (!packet.extendedIds && packet.status == PacketStatus::Resend) {
            statistics_.add(Statistic::PacketResendReceive);
        }
    }

    // Asks for what a block being filled lacks below the id, unless it was asked for before. True when
    // there was any such packet.
    bool requestGaps(BlockEntry& entry, std::uint32_t below);

    // Repeats the requests that have had no answer within the retry threshold.
    void repeatDueRequests(BlockWindow& window) {
        if (packetCount_ >= nextDueAt_) [[unlikely]] {
            findDueRequests(window);
        }
    }

    // The stream has stopped: all of a block's requests are due, and a block without any has been sent
    // whole. True when there was something to ask for.
    bool handleTimeout(BlockEntry& entry);

private:
    static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

    void settleRequest(BlockEntry& entry, const GvspPacket& packet, PacketMeaning meaning);
    void findDueRequests(BlockWindow& window);
    // False when the block was given up instead.
    bool repeatRequests(BlockEntry& entry, std::uint64_t dueBy);
    void send(const BlockAssembly& block, PacketRange packets);

    const StreamContext& context_;
    Statistics& statistics_;
    std::uint64_t packetCount_ = 0;
    std::uint64_t nextDueAt_ = kNever; // no request is due before
};

} // namespace kelcam2
