// Stream packets of images whose every byte follows from the block id. Shares no code with the library's
// parser, so that one mistake cannot cancel itself out.
#pragma once

#include <cstdint>
#include <vector>

namespace kelcam2::test {

using ByteVector = std::vector<std::uint8_t>;

// The words in network order.
ByteVector bigEndianWords(const std::vector<std::uint32_t>& words);

struct StreamPacket {
    static constexpr std::uint8_t kLeader = 1;
    static constexpr std::uint8_t kTrailer = 2;
    static constexpr std::uint8_t kPayload = 3;

    bool extendedIds = false;
    std::uint16_t status = 0;
    std::uint16_t flags = 0;
    std::uint8_t format = kPayload;
    std::uint64_t blockId = 0;
    std::uint32_t packetId = 0;
    ByteVector body;

    ByteVector encode() const;

    // This packet as the answer to a resend request; with an error status it has no body.
    StreamPacket resent() const;
    StreamPacket failed(std::uint16_t errorStatus) const;
};

// One line of Mono8. By default packets 1 to 10 carry the data, the last of them short, and 11 is the
// trailer.
struct ImageLayout {
    bool extendedIds = false;
    std::uint32_t imageSize = 150;
    std::uint32_t dataBytesPerPacket = 16;

    std::uint32_t trailerId() const { return (imageSize + dataBytesPerPacket - 1) / dataBytesPerPacket + 1; }
    std::uint32_t datagramSize() const { return dataBytesPerPacket + (extendedIds ? 20 : 8); }
    std::uint64_t idAfter(std::uint64_t blockId) const;

    StreamPacket packet(std::uint64_t blockId, std::uint32_t packetId) const;
};

std::uint8_t imageByte(std::uint64_t blockId, std::size_t offset);
std::uint64_t imageTimestamp(std::uint64_t blockId);

} // namespace kelcam2::test
