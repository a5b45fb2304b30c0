#include <algorithm>
#include <functional>
#include <map>

#include "transport/gvsp/handler_fixture.h"

namespace kelcam2::test {
namespace {

TEST(Assembly, ABlockCompletesWithItsLastPacketInAnyOrder) {
    for (const bool extendedIds : {false, true}) {
        HandlerRig rig({.layout = {.extendedIds = extendedIds, .imageSize = 40}});
        std::vector<std::uint32_t> order{0, 1, 2, 3, 4};
        std::uint64_t id = 1;
        do {
            rig.send(id, {order.begin(), order.end() - 1});
            ASSERT_EQ(delivered(rig), Blocks{});
            rig.send(id, {order.back()});
            ASSERT_EQ(delivered(rig), Blocks{complete(id++)});
        } while (std::ranges::next_permutation(order).found);
        EXPECT_EQ(rig.count(DataBlockComplete), 120U);
        EXPECT_EQ(rig.count(PacketReceiveComplete), 600U);
        EXPECT_EQ(rig.handler().getStartedCount(), 120U);
    }
}

TEST(Assembly, TheFirstQueuedBufferGetsTheBlockAndItsDescription) {
    HandlerRig rig({.layout = kExtended, .requeueAtOnce = false});
    rig.buffer(0).setState(BufferState::Announced);
    rig.sendBlock(1);

    const EvisionBlock& buffer = rig.buffer(1);
    EXPECT_EQ(buffer.getState(), BufferState::Delivered);
    EXPECT_EQ(buffer.getPayloadType(), PayloadType::Image);
    EXPECT_EQ(buffer.getLeader().sizeX, 150U);
    EXPECT_EQ(buffer.getTrailer().sizeY, 1U);
    EXPECT_EQ(buffer.getFrameIdMax(), ~std::uint64_t{0});
    EXPECT_EQ(buffer.getResendRequestCount(), -1);
    EXPECT_TRUE(buffer.isMakerCamera());
    EXPECT_LE(rig.count(Duration_DB_Receive_Min), rig.count(Duration_DB_Receive_Max));
}

TEST(Assembly, ABufferShowsNothingOfItsEarlierBlock) {
    HandlerRig rig({.bufferSizes = {150}, .requeueAtOnce = false});
    rig.sendBlock(1);
    rig.buffer(0).setState(BufferState::Queued);
    rig.send(2, {1});
    rig.handler().flushBlocks(FlushMode::Deliver);

    EXPECT_EQ(delivered(rig), (Blocks{complete(1), incomplete(2)}));
    EXPECT_FALSE(rig.buffer(0).isLeaderValid());
    EXPECT_FALSE(rig.buffer(0).isTrailerValid());
    EXPECT_EQ(rig.buffer(0).getTimestamp(), 0U);
    EXPECT_EQ(rig.buffer(0).getSizeFilled(), 16U);
}

TEST(Assembly, ADamagedBlockEndsAsIncompleteAndTheStreamGoesOn) {
    using Packets = std::vector<StreamPacket>;
    const std::map<std::string, std::function<void(Packets&)>> damages{
        {"short packet in the middle", [](Packets& all) { all[9].body.pop_back(); }},
        {"long packet", [](Packets& all) { all[4].body.push_back(0); }},
        {"other format in place of data", [](Packets& all) { all[4].format = 5; }},
        {"other format in place of the leader", [](Packets& all) { all[0].format = 4; }},
        {"leader of an unknown type", [](Packets& all) { all[0].body[3] = 2; }},
        {"trailer of an unknown type", [](Packets& all) { all[11].body[3] = 2; }},
        {"leader in place of data",
         [](Packets& all) {
             all[4] = all[0];
             all[4].packetId = 4;
         }},
        {"trailer below the data",
         [](Packets& all) {
             all[11].packetId = 9;
             all.erase(all.begin() + 8, all.begin() + 10);
         }},
        {"data beyond the trailer",
         [](Packets& all) {
             all[11].packetId = 9;
             all[8] = all[11];
             all.erase(all.begin() + 9);
         }},
        {"trailer with a huge id", [](Packets& all) { all[11].packetId = 0xFFFFFFFE; }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        HandlerRig rig({.layout = kExtended});
        Packets packets;
        for (std::uint32_t id = 0; id <= rig.layout().trailerId(); ++id) {
            packets.push_back(rig.packet(1, id));
        }
        damage(packets);
        for (const StreamPacket& packet : packets) {
            rig.send(packet);
        }
        for (std::uint64_t id = 2; id <= 8; ++id) {
            rig.sendBlock(id);
        }
        const Blocks blocks = delivered(rig);
        ASSERT_GE(blocks.size(), 2U);
        EXPECT_EQ(blocks.front(), incomplete(1));
        EXPECT_EQ(blocks.back(), complete(8));
    }
}

TEST(Assembly, ABlockThatDoesNotFitFillsItsBufferAndNoMore) {
    HandlerRig rig({.layout = kExtended, .bufferSizes = {100, 150}, .requeueAtOnce = false});
    rig.sendBlock(1);
    EXPECT_EQ(rig.buffer(0).getSizeFilled(), 100U);
    EXPECT_EQ(rig.buffer(0).memory()[99], imageByte(1, 99));

    StreamPacket farOut = rig.packet(2, 1);
    farOut.packetId = 0x10000001; // its offset is 0 in 32 bits
    rig.send(farOut);

    constexpr auto kTooSmall = CompletionStatus::BufferTooSmall;
    EXPECT_EQ(delivered(rig), (Blocks{{1, kTooSmall}, {2, kTooSmall}}));
    EXPECT_EQ(rig.count(StateBufferInsufficientBufferSize), 2U);
    EXPECT_EQ(rig.count(PacketReceiveIncomplete), 2U);
    EXPECT_EQ(rig.count(DataBlockInComplete), 2U);
}

TEST(Assembly, MalformedPacketsAreCountedAndTakeNoBuffer) {
    for (const bool extendedIds : {false, true}) {
        HandlerRig rig({.layout = {.extendedIds = extendedIds}});
        std::vector<ByteVector> datagrams;
        for (const std::uint32_t id : {0, 11}) {
            const ByteVector whole = rig.packet(1, id).encode();
            for (auto end = whole.begin() + 1; end != whole.end(); ++end) {
                datagrams.emplace_back(whole.begin(), end);
            }
        }
        for (const std::uint8_t format : ByteVector{0x00, 0x08, 0x13, 0x43}) {
            datagrams.push_back(StreamPacket{extendedIds, 0, 0, format, 1, 1}.encode());
        }
        datagrams.push_back(StreamPacket{extendedIds, 0x1000, 0, StreamPacket::kPayload, 1, 1}.encode());
        datagrams.push_back(StreamPacket{extendedIds, 0, 0, StreamPacket::kPayload, 1, 0, {7}}.encode());

        for (const ByteVector& datagram : datagrams) {
            rig.handler().processPacket(datagram);
        }
        rig.handler().processPacket({});
        EXPECT_EQ(rig.count(PacketReceiveIncomplete), datagrams.size());
        EXPECT_EQ(rig.count(SpuriousSocketReceiveHandled), 1U);
        EXPECT_EQ(rig.buffersIn(BufferState::Acquiring), 0U);
    }
}

TEST(Assembly, StatusAndFlagsDecideWhereAPacketIsCountedAndWhetherItIsStored) {
    struct Case {
        bool extendedIds;
        std::uint16_t status;
        std::uint16_t flags;
        Statistic counter;
        bool stored = false;
    };
    const std::vector<Case> cases{
        {false, 0x0000, 0, PacketStatusSuccess, true},
        {false, 0x0100, 0, PacketStatusPacketResend, true},
        {false, 0x0100, 0, PacketResendReceive, true},
        {false, 0x800C, 0, PacketStatusPacketUnavailable},
        {false, 0x8010, 0, PacketStatusPacketNotYetAvailable},
        {false, 0x8011, 0, PacketStatusPacketAndPrevRemovedFromMemory},
        {false, 0x8012, 0, PacketStatusPacketRemovedFromMemory},
        {false, 0x8FFF, 0, PacketStatusError},
        {false, 0x8014, 0, PacketStatusUnknownError},
        {false, 0x8001, 0, PacketStatusUnknownError},
        {true, 0x0000, 0x0002, PacketStatusSuccess, true},
        {true, 0x0000, 0x8001, PacketStatusPacketResend, true},
        {true, 0x0000, 0x0004, PacketReceiveIncomplete},
        {true, 0x0000, 0x8000, PacketReceiveIncomplete},
        {true, 0x0000, 0x0005, PacketReceiveIncomplete},
        {true, 0x0100, 0x0000, PacketReceiveIncomplete},
        {true, 0x800C, 0x0005, PacketStatusPacketUnavailable},
        {true, 0x800C, 0x0005, PacketStatusFlagResendRangeError},
        {true, 0x8014, 0x0001, PacketStatusPacketTemporarilyUnavailable},
        {true, 0x8014, 0x0000, PacketReceiveIncomplete},
        {true, 0x8FFF, 0x0000, PacketStatusError},
        {true, 0x8FFF, 0x0001, PacketReceiveIncomplete},
        {true, 0x8017, 0x0001, PacketReceiveIncomplete},
        {true, 0x8018, 0x0001, PacketStatusUnknownError},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(&each - cases.data());
        HandlerRig rig({.layout = {.extendedIds = each.extendedIds}});
        StreamPacket packet = rig.packet(1, 1);
        packet.status = each.status;
        packet.flags = each.flags;
        rig.send(packet);
        EXPECT_EQ(rig.count(each.counter), 1U);
        EXPECT_EQ(rig.count(PacketReceiveComplete), each.stored ? 1U : 0U);
    }
}

TEST(Assembly, ADuplicateChangesNothing) {
    HandlerRig rig;
    rig.send(1, {0, 2, 11});
    StreamPacket other = rig.packet(1, 2);
    other.body[0] ^= 1;
    rig.send(other);
    rig.sendBlock(1, {2});
    EXPECT_EQ(delivered(rig), Blocks{complete(1)});
    EXPECT_EQ(rig.count(PacketDroppedReceiveTwice), 2U);
}

TEST(Assembly, TheFirstRealPacketFixesTheIdMode) {
    HandlerRig rig({.layout = kExtended});
    const ImageLayout standard;
    rig.send(standard.packet(0, 1));
    rig.sendBlock(1);
    rig.send(standard.packet(2, 1));
    EXPECT_EQ(delivered(rig), Blocks{complete(1)});
    EXPECT_EQ(rig.count(PacketStatusUnexpectedBlockIDModeReceived), 1U);
}

} // namespace
} // namespace kelcam2::test
