// One block of a stream, and the packets that carry it.
#pragma once

#include <array>
#include <memory>

#include "support/camera/payload.h"
#include "support/camera/wire.h"

namespace kelcam2::test::cam {

// What the registers say when a block begins.
struct BlockFormat {
    Layout layout;
    std::uint32_t packetSize = 0;
    bool longIds = false;

    std::size_t headerSize() const { return longIds ? 20 : 8; }
    std::size_t bytesPerPacket() const;
    std::uint32_t trailerPacketId() const;
};

// How a packet is marked. One with an error status is only a header.
struct Marking {
    std::uint16_t status = kSuccess;
    bool resent = false;
};

class Block;

struct Packet {
    std::array<std::uint8_t, 56> head{}; // the header, and all of a leader or trailer
    std::size_t headSize = 0;
    View data;
    std::shared_ptr<const Block> owner; // of the data

    std::size_t size() const { return headSize + data.size(); }
};

class Block : public std::enable_shared_from_this<Block> {
public:
    Block(std::uint64_t id, const BlockFormat& format, bool picture);

    std::uint64_t id() const { return id_; }
    std::uint32_t trailerId() const { return trailerId_; }
    std::size_t memoryUsed() const { return content_.size(); }

    Packet packet(std::uint32_t packetId, Marking marking) const;

private:
    std::size_t writeLeader(std::span<std::uint8_t> fields) const;
    std::size_t writeTrailer(std::span<std::uint8_t> fields) const;

    std::uint64_t id_;
    BlockFormat format_;
    std::size_t size_;
    std::uint32_t trailerId_;
    Buffer content_; // empty for a plain image, which is sent straight from the noise
};

// The datagram for a packet size under test: a header of zeros, then the output of a shift register.
Buffer testPacket(std::uint32_t packetSize);

} // namespace kelcam2::test::cam
