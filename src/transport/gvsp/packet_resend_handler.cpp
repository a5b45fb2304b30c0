#include "transport/gvsp/packet_resend_handler.h"

#include "transport/gvsp/packet_dropper.h"

namespace kelcam2 {

using enum Statistic;
using State = BlockEntry::State;

EvisionPacketResendHandler::EvisionPacketResendHandler(DeliveryCallback callback,
                                                       std::uint32_t resendHostTimeoutMs)
    : EvisionStreamHandler(std::move(callback)),
      countdown_(resendHostTimeoutMs, [this] { onResendTimeout(); }) {}

void EvisionPacketResendHandler::setContext(const StreamContext& context) {
    const std::lock_guard lock(mutex_);
    context_ = context;
}

void EvisionPacketResendHandler::processPacket(Bytes datagram) {
    const std::lock_guard lock(mutex_);
    const auto packet = parseGvspPacket(datagram);
    if (!packet) {
        statistics_.add(datagram.empty() ? SpuriousSocketReceiveHandled : PacketReceiveIncomplete);
        return;
    }
    if (isAcquireLimitReached() || !matchesIdMode(*packet)) {
        return;
    }

    const std::uint64_t id = packet->blockId;
    const Reach reach = window_.reachOf(id);
    if (reach == Reach::Outside) {
        statistics_.add(PacketOutsideHostDataBlockWindowSize);
    } else if (settings.packetDropperEnable && shouldDropPacket(id, packet->packetId)) {
        return;
    } else if (!packet->wellFormed) {
        statistics_.add(PacketReceiveIncomplete);
    } else if (id == gvsp::kTestBlockId) {
        statistics_.add(DataBlockTestDBReceived);
    } else if (reach == Reach::Near) [[likely]] {
        if (jump_.isHolding() && isFresh(*packet)) [[unlikely]] {
            forgetJump(); // the old stream goes on
        }
        placePacket(*packet);
    } else {
        considerJump(*packet, datagram);
    }
}

void EvisionPacketResendHandler::onResendTimeout() {
    const std::lock_guard lock(mutex_);
    if (isAcquireLimitReached()) {
        countdown_.cancel();
        return;
    }
    bool requested = false;
    for (BlockEntry& entry : window_) {
        if (entry.state == State::Missing) {
            startBlock(entry);
        }
        if (entry.isFilling() && planner_.handleTimeout(entry)) {
            requested = true;
        }
    }
    if (requested) {
        statistics_.add(PacketResendRequestTimeout);
    }
    countdown_.restart();
    deliverBlocks();
}

bool EvisionPacketResendHandler::matchesIdMode(const GvspPacket& packet) {
    if (extendedIds_ == packet.extendedIds) [[likely]] {
        return true;
    }
    if (extendedIds_.has_value()) {
        statistics_.add(PacketStatusUnexpectedBlockIDModeReceived);
        return false;
    }
    // Garbage or a late test packet must not decide it: the wrong mode would refuse the whole stream.
    if (packet.wellFormed && packet.blockId != gvsp::kTestBlockId) {
        extendedIds_ = packet.extendedIds;
        window_.setExtendedIds(packet.extendedIds);
    }
    return true;
}

// A packet that was asked for, or that says it was sent again, shows nothing of where the camera is now.
bool EvisionPacketResendHandler::isFresh(const GvspPacket& packet) {
    if (judgePacket(packet).counter != PacketStatusSuccess) {
        return false;
    }
    const BlockEntry* const entry = window_.find(packet.blockId);
    return entry == nullptr || !entry->requested.isRequested(packet.packetId);
}

// A held packet counts as outside the window once it is let go. It is placed when the leap is believed.
void EvisionPacketResendHandler::considerJump(const GvspPacket& packet, Bytes datagram) {
    if (!isFresh(packet)) {
        statistics_.add(PacketOutsideHostDataBlockWindowSize);
        return;
    }
    statistics_.add(PacketOutsideHostDataBlockWindowSize, jump_.hold(packet.blockId, datagram));
    if (!jump_.isBorneOut()) {
        return;
    }
    if (window_.reachOf(jump_.firstBlockId()) == Reach::Jump) {
        deliverBlocks(0);
        statistics_.add(DataBlockMissing, window_.jumpTo(jump_.firstBlockId()));
    }
    for (const auto& held : jump_.heldPackets()) {
        const auto heldPacket = parseGvspPacket(held);
        if (heldPacket && window_.reachOf(heldPacket->blockId) <= Reach::Gap) {
            placePacket(*heldPacket);
        } else {
            statistics_.add(PacketOutsideHostDataBlockWindowSize);
        }
    }
    jump_.forget();
}

void EvisionPacketResendHandler::forgetJump() {
    statistics_.add(PacketOutsideHostDataBlockWindowSize, jump_.forget());
}

void EvisionPacketResendHandler::placePacket(const GvspPacket& packet) {
    BlockEntry* const known = window_.find(packet.blockId);
    const auto meaning = classifyStatus(packet, known);
    if (!meaning) {
        return;
    }
    BlockEntry& entry = known != nullptr ? *known : extendWindowTo(packet.blockId);
    const bool isFirstPacket = entry.state == State::Missing || entry.state == State::Skipped;
    if (isFirstPacket) {
        startBlock(entry);
    }

    if (entry.assembly) [[likely]] {
        planner_.noteArrival(entry, packet, *meaning);
        if (meaning == PacketMeaning::Data) {
            copyPacket(*entry.assembly, packet);
        }
    } else {
        discard(entry, isFirstPacket);
    }
    if ((packet.flags & gvsp::kFlagPreviousBlockDropped) != 0) {
        window_.markPreviousBlocksDropped(entry);
    }

    planner_.repeatDueRequests(window_);
    scanForResends(entry);
    if (window_.oldest().isFinished() || window_.size() > BlockWindow::kSize) {
        deliverBlocks();
    }
}

// Counts the packet by its status. Nothing when it is to be dropped.
std::optional<PacketMeaning> EvisionPacketResendHandler::classifyStatus(const GvspPacket& packet,
                                                                        const BlockEntry* entry) {
    const PacketVerdict verdict = judgePacket(packet);
    if (verdict.meaning == PacketMeaning::Data && !fitsItsFormat(packet)) {
        statistics_.add(PacketReceiveIncomplete);
        return std::nullopt;
    }
    if (entry != nullptr && entry->assembly && entry->assembly->isReceived(packet.packetId)) {
        statistics_.add(PacketDroppedReceiveTwice);
        return std::nullopt;
    }
    if (reportsRangeError(packet)) {
        statistics_.add(PacketStatusFlagResendRangeError);
    }
    statistics_.add(verdict.counter);
    return verdict.meaning == PacketMeaning::Refused ? std::nullopt : std::optional(verdict.meaning);
}

BlockEntry& EvisionPacketResendHandler::extendWindowTo(std::uint64_t blockId) {
    window_.allowForContinuedIds(blockId);
    BlockEntry* newest = nullptr;
    do {
        newest = &window_.createBlockEntry();
    } while (newest->id != blockId);
    statistics_.raiseTo(MaxHostDataBlockWindowSize, window_.size() - 1);
    return *newest;
}

void EvisionPacketResendHandler::startBlock(BlockEntry& entry) {
    countdown_.restart();
    entry.state = State::Underrun; // also when the assembly finds no memory
    EvisionBlock* const buffer = takeQueuedBuffer();
    if (buffer == nullptr) {
        statistics_.add(StateBufferUnderrun);
        return;
    }
    entry.assembly.emplace(BufferLease(*buffer), entry.id, extendedIds_.value_or(false));
    entry.state = State::Started;
    ++startedCount_;
}

void EvisionPacketResendHandler::copyPacket(BlockAssembly& block, const GvspPacket& packet) {
    countdown_.restart();
    planner_.countPacket();
    bitrate_.addPacket(packet.headerSize() + packet.payload.size());
    if (packet.format == PacketFormat::Leader) {
        bitrate_.closeInterval(platform::SteadyClock::now());
    }

    const StoreResult result = block.store(packet);
    if (result == StoreResult::Whole) [[likely]] {
        statistics_.add(PacketReceiveComplete);
    } else if (result != StoreResult::UnknownPayloadType) {
        statistics_.add(PacketReceiveIncomplete);
        if (result == StoreResult::BufferTooSmall) {
            statistics_.add(StateBufferInsufficientBufferSize);
        }
    }
}

// A packet of a block without a buffer. It still shows that the stream is moving.
void EvisionPacketResendHandler::discard(BlockEntry& entry, bool isFirstPacket) {
    countdown_.restart();
    planner_.countPacket();
    if (!isFirstPacket && !std::exchange(entry.hadFurtherPacket, true)) {
        statistics_.add(DataBlockAlwaysPreviouslyPurged);
    }
}

void EvisionPacketResendHandler::scanForResends(BlockEntry& current) {
    // One packet of a later block may just have come early. A block without a buffer counts as well:
    // otherwise blocks that hold all the buffers would wait for as long as the camera sends.
    const bool isUnderWay = current.assembly ? !current.isFilling() || current.assembly->overdueBelow() != 0
                                             : current.hadFurtherPacket;
    if (!isUnderWay) {
        return;
    }
    if (!current.overtookOlder) {
        overtakeBlocksBefore(current);
    }
    if (current.isFilling()) {
        planner_.requestGaps(current, current.assembly->overdueBelow());
    }
}

void EvisionPacketResendHandler::overtakeBlocksBefore(BlockEntry& current) {
    for (auto older = window_.begin(); &*older != &current; ++older) {
        if (older->state == State::Missing) {
            startBlock(*older);
        }
        if (older->isFilling()) {
            planner_.requestGaps(*older, gvsp::kEndOfBlock);
        }
    }
    current.overtookOlder = true;
}

} // namespace kelcam2
