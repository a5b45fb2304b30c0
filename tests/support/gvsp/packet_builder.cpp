/*
 * Builds the packets of a synthetic image stream and turns them into datagram bytes.
 * ImageLayout::packet chooses leader, payload or trailer by packet id and fills the body;
 * StreamPacket::encode then puts the header in front. The resent and failed variants work on
 * copies, so one packet can serve for several answers.
 */
#include "support/gvsp/packet_builder.h"

#include <algorithm>

namespace kelcam2::test {

namespace {

constexpr std::uint32_t kImagePayload = 1;
constexpr std::uint32_t kMono8 = 0x01080001;

// Highest byte first: 0x1234 with width 2 adds 0x12, then 0x34. Bits above the width are dropped,
// so block id 0x10001 goes out as 1 in the short header.
void append(ByteVector& bytes, std::uint64_t value, int width) {
    for (int index = width - 1; index >= 0; --index) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
    }
}

} // namespace

ByteVector bigEndianWords(const std::vector<std::uint32_t>& words) {
    ByteVector bytes;
    for (const std::uint32_t word : words) {
        append(bytes, word, 4);
    }
    return bytes;
}

ByteVector StreamPacket::encode() const {
    ByteVector bytes;
    append(bytes, status, 2);
    // The two headers take 20 and 8 bytes, the same sizes that ImageLayout::datagramSize adds to
    // the data.
    if (extendedIds) {
        append(bytes, flags, 2);
        append(bytes, 0x80U | format, 1);
        append(bytes, 0, 3);
        append(bytes, blockId, 8);
        append(bytes, packetId, 4);
    } else {
        append(bytes, blockId, 2);
        append(bytes, format, 1);
        append(bytes, packetId, 3);
    }
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

StreamPacket StreamPacket::resent() const {
    StreamPacket answer = *this;
    answer.status = 0x0100;
    answer.flags = 0x0001;
    return answer;
}

StreamPacket StreamPacket::failed(std::uint16_t errorStatus) const {
    StreamPacket answer = resent();
    answer.status = errorStatus;
    answer.format = kPayload;
    answer.body.clear();
    return answer;
}

std::uint64_t ImageLayout::idAfter(std::uint64_t blockId) const {
    // The id after the highest one is 1, as 0 is skipped: 0xFFFF is followed by 1 with short ids,
    // but by 0x10000 with extended ones.
    return blockId == (extendedIds ? ~std::uint64_t{0} : 0xFFFF) ? 1 : blockId + 1;
}

StreamPacket ImageLayout::packet(std::uint64_t blockId, std::uint32_t packetId) const {
    StreamPacket packet{.extendedIds = extendedIds, .blockId = blockId, .packetId = packetId};
    if (packetId == 0) {
        const std::uint64_t time = imageTimestamp(blockId);
        packet.format = StreamPacket::kLeader;
        packet.body = bigEndianWords({kImagePayload, static_cast<std::uint32_t>(time >> 32),
                                      static_cast<std::uint32_t>(time), kMono8, imageSize, 1, 0, 0, 0});
    } else if (packetId == trailerId()) {
        packet.format = StreamPacket::kTrailer;
        packet.body = bigEndianWords({kImagePayload, 1});
    } else {
        // Payload ids start at 1, so packet 1 begins at offset 0. By default packet 10 covers
        // offsets 144 to 149, and an id beyond the trailer gets an empty body.
        const std::size_t begin = std::size_t{packetId - 1} * dataBytesPerPacket;
        const std::size_t end = std::min<std::size_t>(begin + dataBytesPerPacket, imageSize);
        for (std::size_t offset = begin; offset < end; ++offset) {
            packet.body.push_back(imageByte(blockId, offset));
        }
    }
    return packet;
}

std::uint8_t imageByte(std::uint64_t blockId, std::size_t offset) {
    return static_cast<std::uint8_t>(((blockId * 7919 + offset) * 0x9E3779B97F4A7C15) >> 56);
}

std::uint64_t imageTimestamp(std::uint64_t blockId) {
    return 0x0102030400000000 + blockId;
}

} // namespace kelcam2::test
