#include "transport/gvsp/packet_verdict.h"

#include <algorithm>
#include <array>

namespace kelcam2 {

namespace {

using enum PacketMeaning;
using enum Statistic;

constexpr PacketVerdict kSuccess{PacketStatusSuccess, Data};
constexpr PacketVerdict kResend{PacketStatusPacketResend, Data};
constexpr PacketVerdict kNotYet{PacketStatusPacketNotYetAvailable, Delayed};
constexpr PacketVerdict kNotNow{PacketStatusPacketTemporarilyUnavailable, Delayed};
constexpr PacketVerdict kError{PacketStatusError, Delayed};
constexpr PacketVerdict kUnavailable{PacketStatusPacketUnavailable, Gone};
constexpr PacketVerdict kAllRemoved{PacketStatusPacketAndPrevRemovedFromMemory, Gone};
constexpr PacketVerdict kRemoved{PacketStatusPacketRemovedFromMemory, Gone};
constexpr PacketVerdict kIllegal{PacketReceiveIncomplete, Refused};
constexpr PacketVerdict kUnknown{PacketStatusUnknownError, Refused};

struct StatusRow {
    PacketStatus status;
    PacketVerdict standard;
    // The extended header, by its flags.
    PacketVerdict plain;
    PacketVerdict resent;
    PacketVerdict rangeError;
};

// clang-format off
constexpr std::array<StatusRow, 8> kStatusRows{{
    // status                              standard      plain         resent        range error
    {PacketStatus::Success,                kSuccess,     kSuccess,     kResend,      kIllegal},
    {PacketStatus::Resend,                 kResend,      kIllegal,     kResend,      kIllegal},
    {PacketStatus::Unavailable,            kUnavailable, kUnavailable, kUnavailable, kUnavailable},
    {PacketStatus::NotYetAvailable,        kNotYet,      kIllegal,     kNotYet,      kNotYet},
    {PacketStatus::AndPreviousRemoved,     kAllRemoved,  kIllegal,     kAllRemoved,  kAllRemoved},
    {PacketStatus::Removed,                kRemoved,     kIllegal,     kRemoved,     kRemoved},
    {PacketStatus::TemporarilyUnavailable, kUnknown,     kIllegal,     kNotNow,      kNotNow},
    {PacketStatus::Error,                  kError,       kError,       kIllegal,     kIllegal},
}};
// clang-format on

} // namespace

PacketVerdict judgeUnusualPacket(const GvspPacket& packet) {
    const bool resent = (packet.flags & gvsp::kFlagResent) != 0;
    if (!resent && (packet.flags & ~gvsp::kFlagPreviousBlockDropped) != 0) {
        return kIllegal;
    }
    const auto* row = std::ranges::find(kStatusRows, packet.status, &StatusRow::status);
    if (row == kStatusRows.end()) {
        const bool defined =
            packet.status >= PacketStatus::FirstError && packet.status <= PacketStatus::LastError;
        return packet.extendedIds && defined ? kIllegal : kUnknown;
    }
    if (!packet.extendedIds) {
        return row->standard;
    }
    if (!resent) {
        return row->plain;
    }
    return reportsRangeError(packet) ? row->rangeError : row->resent;
}

} // namespace kelcam2
