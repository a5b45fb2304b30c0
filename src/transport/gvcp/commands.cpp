#include "transport/gvcp/commands.h"

#include <algorithm>

namespace kelcam2 {
namespace {

constexpr std::uint32_t kStandardPacketIdMask = 0x00FFFFFF;

constexpr std::uint8_t flagIf(bool wanted, std::uint8_t flag) {
    return wanted ? flag : 0;
}

} // namespace

EvisionCommand::EvisionCommand(GvcpOpcode opcode, std::uint8_t flags, std::size_t payloadSize,
                               std::uint16_t requestId)
    : header_{.status = static_cast<std::uint16_t>(kGvcpKey << 8 | flags),
              .opcode = opcode,
              .length = static_cast<std::uint16_t>(payloadSize),
              .id = requestId} {
    assert(kGvcpHeaderSize + payloadSize <= datagram_.size());
    header_.write(datagram_);
}

EvisionDiscoveryCommand::EvisionDiscoveryCommand(std::uint16_t requestId)
    : EvisionCommand(GvcpOpcode::Discovery, kFlagAcknowledge | kFlagBroadcastAcknowledge, 0, requestId) {}

EvisionForceIPCommand::EvisionForceIPCommand(const MacAddress& mac, Ipv4 ip, Ipv4 subnetMask, Ipv4 gateway)
    : EvisionCommand(GvcpOpcode::ForceIp, kFlagAcknowledge, 56) {
    std::copy(mac.begin(), mac.end(), payload().begin() + 2);
    writeBig<std::uint32_t>(payload(), 20, ip);
    writeBig<std::uint32_t>(payload(), 36, subnetMask);
    writeBig<std::uint32_t>(payload(), 52, gateway);
}

EvisionReadregCommand::EvisionReadregCommand(std::uint32_t address, bool acknowledge)
    : EvisionCommand(GvcpOpcode::ReadReg, flagIf(acknowledge, kFlagAcknowledge), 4) {
    writeBig<std::uint32_t>(payload(), 0, address);
}

EvisionWriteregCommand::EvisionWriteregCommand(std::span<const RegisterWrite> writes)
    : EvisionCommand(GvcpOpcode::WriteReg, kFlagAcknowledge, 8 * writes.size()) {
    for (std::size_t i = 0; i < writes.size(); ++i) {
        writeBig<std::uint32_t>(payload(), 8 * i, writes[i].address);
        writeBig<std::uint32_t>(payload(), 8 * i + 4, writes[i].value);
    }
}

EvisionReadmemCommand::EvisionReadmemCommand(std::uint32_t address, std::uint16_t byteCount)
    : EvisionCommand(GvcpOpcode::ReadMem, kFlagAcknowledge, 8) {
    writeBig<std::uint32_t>(payload(), 0, address);
    writeBig<std::uint16_t>(payload(), 6, byteCount);
}

EvisionWritememCommand::EvisionWritememCommand(std::uint32_t address, Bytes data)
    : EvisionCommand(GvcpOpcode::WriteMem, kFlagAcknowledge, 4 + data.size()) {
    writeBig<std::uint32_t>(payload(), 0, address);
    std::copy(data.begin(), data.end(), payload().begin() + 4);
}

EvisionPacketresendCommand::EvisionPacketresendCommand(std::uint16_t channel, std::uint16_t blockId,
                                                       std::uint32_t firstPacket, std::uint32_t lastPacket)
    : EvisionCommand(GvcpOpcode::PacketResend, 0, 12) {
    const std::uint32_t first = firstPacket & kStandardPacketIdMask;
    writeBig<std::uint16_t>(payload(), 0, channel);
    writeBig<std::uint16_t>(payload(), 2, blockId);
    writeBig<std::uint32_t>(payload(), 4, first);
    writeBig<std::uint32_t>(payload(), 8, std::max(first, lastPacket & kStandardPacketIdMask));
}

EvisionPacketresendCommand20::EvisionPacketresendCommand20(std::uint16_t channel, std::uint64_t blockId,
                                                           std::uint32_t firstPacket,
                                                           std::uint32_t lastPacket)
    : EvisionCommand(GvcpOpcode::PacketResend, kFlagExtendedIds, 20) {
    writeBig<std::uint16_t>(payload(), 0, channel);
    writeBig<std::uint32_t>(payload(), 4, firstPacket);
    writeBig<std::uint32_t>(payload(), 8, std::max(firstPacket, lastPacket));
    writeBig<std::uint64_t>(payload(), 12, blockId);
}

EvisionActionCommand::EvisionActionCommand(std::uint16_t requestId, std::uint32_t deviceKey,
                                           std::uint32_t groupKey, std::uint32_t groupMask, bool acknowledge,
                                           std::optional<std::uint64_t> time)
    : EvisionCommand(GvcpOpcode::Action,
                     flagIf(acknowledge, kFlagAcknowledge) | flagIf(time.has_value(), kFlagScheduled),
                     time ? 20 : 12, requestId) {
    writeBig<std::uint32_t>(payload(), 0, deviceKey);
    writeBig<std::uint32_t>(payload(), 4, groupKey);
    writeBig<std::uint32_t>(payload(), 8, groupMask);
    if (time) {
        writeBig<std::uint64_t>(payload(), 12, *time);
    }
}

} // namespace kelcam2
