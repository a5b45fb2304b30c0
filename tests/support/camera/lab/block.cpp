/*
 * Cuts one block of a stream into packets: packet 0 is the leader, the data starts at packet 1,
 * and the trailer comes last. The constructor settles the size and the trailer's number; packet()
 * can then build packets in any order and repeatedly, since it changes nothing in the block.
 * Contents are either made up front in content_ or worked out for the packet at hand. A packet
 * shares ownership of its block, so a Block has to be held by a shared_ptr before packet() is
 * called.
 */
#include "support/camera/lab/block.h"

#include <cmath>

#include "support/camera/lab/socket.h"

namespace kelcam2::test::cam {
namespace {

constexpr std::uint8_t kLeader = 1;
constexpr std::uint8_t kTrailer = 2;
constexpr std::uint8_t kData = 3;
constexpr std::uint8_t kLongHeader = 0x80;
constexpr std::uint16_t kResentFlag = 0x0001;
constexpr std::uint16_t kErrorBit = 0x8000;
constexpr std::uint16_t kHoldsImage = 0x0001;

// A shaded ball that bounces over a chequered floor.
void drawPicture(std::span<std::uint8_t> image, const Layout& layout, std::uint64_t blockId) {
    const double width = layout.width;
    const double height = layout.height;
    const double time = static_cast<double>(blockId) / 25;
    const double radius = height / 6;
    const double centreX = width / 2 + (width / 2 - radius) * std::sin(time);
    // The centre swings between a quarter and three quarters of the height, so with a radius of a
    // sixth the ball stays clear of the top and bottom edges.
    const double centreY = height * (0.75 - 0.5 * std::abs(std::sin(2.5 * time)));
    const double horizon = height / 2;

    const auto shade = [&](double x, double y) {
        const double dx = (x - centreX) / radius;
        const double dy = (y - centreY) / radius;
        if (const double depth = 1 - dx * dx - dy * dy; depth > 0) {
            // The brightest point comes to about 254, so the cast to a byte does not overflow.
            return 40 + 215 * std::max(0.0, 0.7 * std::sqrt(depth) - 0.5 * dx - 0.5 * dy);
        }
        if (y <= horizon) {
            return 90 + 130 * y / horizon;
        }
        const double distance = height / (y - horizon);
        const auto square = std::lround(2 * distance) + std::lround(3 * distance * (x / width - 0.5));
        return square % 2 == 0 ? 50.0 : 170.0;
    };
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        for (std::uint32_t x = 0; x < layout.width; ++x) {
            image[std::size_t{y} * layout.width + x] = static_cast<std::uint8_t>(shade(x, y));
        }
    }
}

} // namespace

std::size_t BlockFormat::bytesPerPacket() const {
    return packetSize - kIpAndUdpHeaderSize - headerSize();
}

std::uint32_t BlockFormat::trailerPacketId() const {
    // Rounds up, so a partly filled last packet counts: 3000 bytes at 1464 a packet make 3 data
    // packets, and the trailer gets id 4.
    return static_cast<std::uint32_t>((payloadSize(layout) + bytesPerPacket() - 1) / bytesPerPacket() + 1);
}

Block::Block(std::uint64_t id, const BlockFormat& format, bool picture)
    : id_(id), format_(format), size_(payloadSize(format.layout)), trailerId_(format.trailerPacketId()) {
    if (format.layout.payload != Payload::Image) {
        content_ = payloadOf(format.layout, id);
    } else if (picture) {
        content_.resize(size_);
        drawPicture(content_, format.layout, id);
    }
}

Packet Block::packet(std::uint32_t packetId, Marking marking) const {
    // Unless the status is an error, the id has to lie between 0 and trailerId_, because the data
    // offset is worked out from it.
    const std::uint8_t kind = packetId == 0 ? kLeader : packetId == trailerId_ ? kTrailer : kData;
    Packet packet{.headSize = format_.headerSize(), .owner = shared_from_this()};
    put<std::uint16_t>(packet.head, 0, marking.status);
    if (format_.longIds) {
        put<std::uint16_t>(packet.head, 2, marking.resent ? kResentFlag : 0);
        packet.head[4] = kLongHeader | kind;
        put<std::uint64_t>(packet.head, 8, id_);
        put<std::uint32_t>(packet.head, 16, packetId);
    } else {
        put<std::uint16_t>(packet.head, 2, id_);
        put<std::uint32_t>(packet.head, 4, packetId);
        // Must follow the id, which is written over this byte too. That leaves 24 bits for the id.
        packet.head[4] = kind;
    }
    if ((marking.status & kErrorBit) != 0) {
        return packet;
    }

    if (kind == kData) {
        // With 3000 bytes at 1464 a packet, packet 3 starts at 2928 and carries the remaining 72.
        const std::size_t offset = (packetId - 1) * format_.bytesPerPacket();
        const std::size_t count = std::min(format_.bytesPerPacket(), size_ - offset);
        packet.data = content_.empty() ? pixels(id_, offset, count) : View(content_).subspan(offset, count);
    } else {
        // The fields go right behind the header. The longest case, a long header of 20 and a
        // leader of 36, fills the 56 bytes of head exactly.
        const auto fields = std::span(packet.head).subspan(packet.headSize);
        put<std::uint16_t>(fields, 2, static_cast<std::uint16_t>(format_.layout.payload));
        packet.headSize += kind == kLeader ? writeLeader(fields) : writeTrailer(fields);
    }
    return packet;
}

std::size_t Block::writeLeader(std::span<std::uint8_t> fields) const {
    const Layout& layout = format_.layout;
    put<std::uint64_t>(fields, 4, timestampOf(id_));
    if (layout.payload == Payload::Chunks) {
        return 12;
    }
    put<std::uint16_t>(fields, 0, layout.payload == Payload::ExtendedChunks ? kHoldsImage : 0);
    put<std::uint32_t>(fields, 12, layout.pixelFormat);
    put<std::uint32_t>(fields, 16, layout.width);
    put<std::uint32_t>(fields, 20, layout.height);
    put<std::uint32_t>(fields, 24, layout.offsetX);
    put<std::uint32_t>(fields, 28, layout.offsetY);
    return 36; // with the two paddings, which are zero
}

std::size_t Block::writeTrailer(std::span<std::uint8_t> fields) const {
    const Layout& layout = format_.layout;
    const bool heightFirst = layout.payload == Payload::Image || layout.payload == Payload::ImageWithChunks;
    // Image payloads put the height first and the others the size. The kinds that go on to 16
    // bytes add whichever of the two is still missing.
    put<std::uint32_t>(fields, 4, heightFirst ? layout.height : size_);
    if (layout.payload == Payload::Image || layout.payload == Payload::Chunks) {
        return 8;
    }
    put<std::uint32_t>(fields, 8, heightFirst ? size_ : layout.height);
    put<std::uint32_t>(fields, 12, kChunkLayoutId);
    return 16;
}

Buffer testPacket(std::uint32_t packetSize) {
    constexpr std::uint32_t kTaps = 0x8016;
    Buffer packet(packetSize - kIpAndUdpHeaderSize);
    std::uint32_t state = 0xFFFF;
    for (std::size_t i = BlockFormat{}.headerSize(); i < packet.size(); ++i) {
        packet[i] = static_cast<std::uint8_t>(state);
        // Shifts right and applies the taps when a 1 falls out: 0xFFFF becomes 0xFFE9, so the
        // first two bytes are 0xFF and 0xE9.
        state = state >> 1 ^ ((state & 1) != 0 ? kTaps : 0);
    }
    return packet;
}

} // namespace kelcam2::test::cam
