#include "transport/gvsp/resend_planner.h"

#include <algorithm>

namespace kelcam2 {

bool ResendPlanner::requestGaps(BlockEntry& entry, std::uint32_t below) {
    BlockAssembly& block = *entry.assembly;
    bool found = false;
    while (const auto gap = block.findGap(entry.requested.examinedBelow(), below)) {
        found = true;
        if (maxResendsPerPacket == 0) {
            block.giveUpBlock();
            break;
        }
        const std::uint64_t dueAt = packetCount_ + retryThreshold;
        entry.requested.addRequestedRange(*gap, dueAt);
        nextDueAt_ = std::min(nextDueAt_, dueAt);
        send(block, *gap);
    }
    entry.requested.markExaminedBelow(below);
    if (entry.requested.areTentative() && entry.requested.beginBelow(below)) [[unlikely]] {
        entry.requested.setTentative(false);
        nextDueAt_ = packetCount_;
    }
    return found;
}

bool ResendPlanner::handleTimeout(BlockEntry& entry) {
    if (entry.requested.empty()) {
        const bool found = requestGaps(entry, gvsp::kEndOfBlock);
        entry.requested.setTentative(entry.assembly->hasBegunButNotEnded());
        return found;
    }
    const bool repeated = repeatRequests(entry, kNever);
    if (!repeated && !entry.requested.areTentative()) {
        statistics_.add(Statistic::PacketResendRequestTimeoutThreshold);
    }
    return repeated;
}

void ResendPlanner::settleRequest(BlockEntry& entry, const GvspPacket& packet, PacketMeaning meaning) {
    if (!packet.extendedIds || (packet.flags & gvsp::kFlagResent) != 0) {
        statistics_.add(Statistic::PacketResendReceive);
    }
    if (meaning == PacketMeaning::Gone) {
        entry.assembly->giveUpBlock();
    } else if (meaning == PacketMeaning::Data && entry.isFilling()) {
        entry.requested.removeFromRequestedRange(packet.packetId);
        if (packet.format == PacketFormat::Trailer) {
            entry.requested.removeBeyond(packet.packetId);
        }
    }
}

void ResendPlanner::findDueRequests(BlockWindow& window) {
    std::uint64_t next = kNever;
    for (BlockEntry& entry : window) {
        if (entry.isFilling() && !entry.requested.areTentative() && repeatRequests(entry, packetCount_)) {
            for (const auto& request : entry.requested.requests()) {
                next = std::min(next, request.dueAt);
            }
        }
    }
    nextDueAt_ = next;
}

bool ResendPlanner::repeatRequests(BlockEntry& entry, std::uint64_t dueBy) {
    const auto requests = entry.requested.requests();
    const auto isExhausted = [dueBy, most = maxResendsPerPacket.load()](const auto& request) {
        return request.dueAt <= dueBy && request.repeats + 1 >= most;
    };
    if (std::ranges::any_of(requests, isExhausted)) {
        if (!entry.requested.areTentative()) {
            statistics_.add(Statistic::PacketResendRequestThreshold);
        }
        entry.assembly->giveUpBlock();
        return false;
    }
    for (auto& request : requests) {
        if (request.dueAt <= dueBy) {
            ++request.repeats;
            request.dueAt = std::max(request.dueAt, packetCount_) + retryThreshold;
            send(*entry.assembly, request.packets);
        }
    }
    return true;
}

void ResendPlanner::send(const BlockAssembly& block, PacketRange packets) {
    statistics_.add(packets.first == packets.last ? Statistic::PacketResendRequestSingle
                                                  : Statistic::PacketResendRequestRange);
    if (context_.sender != nullptr) {
        context_.sender->sendPacketResend(context_.channel, block.blockId(), packets.first, packets.last,
                                          block.extendedIds());
    }
}

} // namespace kelcam2
