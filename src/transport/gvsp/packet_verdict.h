// What the status and the flags of a stream packet mean for its block, and where they are counted.
#pragma once

#include "transport/gvsp/packet_format.h"
#include "transport/gvsp/statistics.h"

namespace kelcam2 {

enum class PacketMeaning : std::uint8_t {
    Data,
    Delayed, // no data, but asking again may help
    Gone,    // no data, and the camera will never have it again
    Refused,
};

struct PacketVerdict {
    Statistic counter;
    PacketMeaning meaning;
};

// For every packet but the ordinary one.
PacketVerdict judgeUnusualPacket(const GvspPacket& packet);

inline PacketVerdict judgePacket(const GvspPacket& packet) {
    if (packet.status == PacketStatus::Success && packet.flags == 0) [[likely]] {
        return {Statistic::PacketStatusSuccess, PacketMeaning::Data};
    }
    return judgeUnusualPacket(packet);
}

inline bool reportsRangeError(const GvspPacket& packet) {
    constexpr std::uint16_t kBoth = gvsp::kFlagResent | gvsp::kFlagRangeError;
    return (packet.flags & kBoth) == kBoth;
}

// Whether a packet with data has an id and a length that its format allows.
inline bool fitsItsFormat(const GvspPacket& packet) {
    const bool hasLeaderId = packet.packetId == gvsp::kLeaderPacketId;
    switch (packet.format) {
    case PacketFormat::Payload:
        return !hasLeaderId;
    case PacketFormat::Leader:
        return hasLeaderId && parseGvspLeader(packet.payload);
    case PacketFormat::Trailer:
        return !hasLeaderId && packet.packetId != gvsp::kEndOfBlock && parseGvspTrailer(packet.payload);
    default:
        return true;
    }
}

} // namespace kelcam2
