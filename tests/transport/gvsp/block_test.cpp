/*
 * Checks how GVSP leaders and trailers are parsed for each payload type, and how a block answers
 * its queries from the older driver's record. Both table-driven tests use the trailer words type,
 * 7, 8 and 9, so a value tells which position a field was read from. The first parses bare bytes,
 * the second plants the same bytes in the record, and the last test shows what a reset clears and
 * keeps.
 */
#include "transport/gvsp/block.h"

#include <gtest/gtest.h>

#include <tuple>

#include "settings/settings.h"
#include "support/gvsp/packet_builder.h"

namespace kelcam2::test {
namespace {

using Field = DriverImageInfo::Field;

ByteVector leaderOfType(std::uint32_t type) {
    // The type is the low half of the first word, and the upper half 0xAB01 must not leak into it.
    // 0x11 and 0x22 join, high word first, to the timestamp 0x1100000022; 0x00040002 splits into
    // the paddings 4 and 2.
    return bigEndianWords({0xAB010000 | type, 0x11, 0x22, 0x01080001, 640, 480, 8, 6, 0x00040002});
}

void expectGeometry(const GvspLeaderInfo& leader) {
    EXPECT_EQ(std::tuple(leader.pixelFormat, leader.sizeX, leader.sizeY, leader.offsetX, leader.offsetY,
                         leader.paddingX, leader.paddingY),
              std::tuple(0x01080001U, 640U, 480U, 8U, 6U, 4U, 2U));
}

auto fieldsOf(const GvspTrailerInfo& trailer) {
    return std::tuple(trailer.sizeY, trailer.chunkPayloadLength, trailer.chunkLayoutId);
}

TEST(PacketFormat, EachPayloadTypeHasItsOwnLeaderAndTrailer) {
    struct Case {
        std::uint32_t type;
        std::size_t leaderSize;
        std::size_t trailerSize;
        std::tuple<unsigned, unsigned, unsigned> trailer;
    };
    // Type 1 reads the word 7 as sizeY and type 4 reads it as the chunk length. Type 5 has the
    // chunk length 7 before sizeY 8, and 0x4001 has them the other way round.
    for (const Case& each : {Case{1, 36, 8, {7, 0, 0}}, Case{4, 12, 8, {0, 7, 0}}, Case{5, 36, 16, {8, 7, 9}},
                             Case{0x4001, 36, 16, {7, 8, 9}}}) {
        SCOPED_TRACE(each.type);
        const ByteVector leaderBytes = leaderOfType(each.type);
        const ByteVector trailerBytes = bigEndianWords({each.type, 7, 8, 9});
        // One byte less than the listed size must be refused, so the sizes are exact minimums.
        EXPECT_FALSE(parseGvspLeader(Bytes(leaderBytes).first(each.leaderSize - 1)));
        EXPECT_FALSE(parseGvspTrailer(Bytes(trailerBytes).first(each.trailerSize - 1)));

        const auto leader = parseGvspLeader(Bytes(leaderBytes).first(each.leaderSize)).value();
        EXPECT_EQ(leader.payloadType, PayloadType{each.type});
        EXPECT_EQ(leader.timestamp, 0x1100000022U);
        EXPECT_EQ(leader.fieldInfo, each.type == 5 ? 1 : 0);
        if (each.type != 4) {
            expectGeometry(leader);
        }
        EXPECT_EQ(fieldsOf(parseGvspTrailer(Bytes(trailerBytes).first(each.trailerSize)).value()),
                  each.trailer);
    }
}

TEST(Block, WithTheOlderDriverTheQueriesReadItsRecord) {
    struct Case {
        std::uint32_t type;
        std::ptrdiff_t leaderAt;
        std::ptrdiff_t trailerAt;
        std::uint64_t timestamp;
        std::tuple<unsigned, unsigned, unsigned> trailer;
    };
    // Type 0x4001 uses the offsets of type 1, but its timestamp reads as all ones and its chunk
    // fields as 0, although 8 and 9 lie in the trailer bytes.
    for (const Case& each :
         {Case{1, 16, 180, 0x1100000022, {7, 0, 0}}, Case{4, 88, 208, 0x1100000022, {0, 7, 0}},
          Case{5, 2716, 2760, 0x1100000022, {8, 7, 9}}, Case{0x4001, 16, 180, ~0ULL, {7, 0, 0}}}) {
        SCOPED_TRACE(each.type);
        EvisionBlock block(nullptr, 0);
        block.setOlderDriverMode(true);
        auto& record = block.driverInfo().bytes;
        std::ranges::copy(leaderOfType(each.type), record.begin() + each.leaderAt);
        std::ranges::copy(bigEndianWords({each.type, 7, 8, 9}), record.begin() + each.trailerAt);
        for (const auto& [offset, value] :
             {std::pair{0, 1U}, {252, each.type}, {256, 77}, {264, 99}, {276, 4}, {280, 5}, {2704, 2}}) {
            // These words are little-endian, while the leader and trailer stay big-endian as on
            // the wire.
            writeLittle<std::uint32_t>(record, offset, value);
        }

        EXPECT_EQ(block.getTimestamp(), each.timestamp);
        if (each.type != 4) {
            expectGeometry(block.getLeader());
        }
        EXPECT_EQ(fieldsOf(block.getTrailer()), each.trailer);
        EXPECT_TRUE(block.isLeaderValid());
        EXPECT_FALSE(block.isTrailerValid());
        EXPECT_EQ(block.getCompletionStatus(), CompletionStatus::Incomplete);
        EXPECT_EQ(std::tuple(block.getBlockId(), block.getSizeFilled(), block.getResendRequestCount(),
                             block.getResendReceivedCount()),
                  std::tuple(77U, 99U, 4, 5));
    }
}

TEST(Block, AResetForgetsTheImageAndKeepsTheSettings) {
    EvisionBlock block(nullptr, 0);
    block.setPacketPayloadSize(1472);
    block.setDriverTimeout(500);
    // Outside the older driver mode the timeout does not reach the record, so the call is repeated
    // below.
    EXPECT_EQ(block.driverInfo().get(Field::Timeout), 0U);
    block.setOlderDriverMode(true);
    block.setPacketPayloadSize(1464);
    block.setDriverTimeout(500);
    block.driverInfo().set(Field::CompletionStatus, 0);
    block.driverInfo().set(Field::SizeFilled, 9);

    block.reset();
    EXPECT_EQ(block.getCompletionStatus(), CompletionStatus::Undecided);
    EXPECT_EQ(block.getSizeFilled(), 0U);
    // The block still reports the 1472 set before the mode was switched on, while the record holds
    // the 1464 set after it.
    EXPECT_EQ(block.getPacketPayloadSize(), 1472U);
    EXPECT_EQ(block.driverInfo().get(Field::DataBytesPerPacket), 1464U);
    EXPECT_EQ(block.driverInfo().get(Field::Timeout), 500U);
    block.resetForAcquisition();
    EXPECT_EQ(block.driverInfo().get(Field::Timeout), settings.resendHostTimeout);
}

} // namespace
} // namespace kelcam2::test
