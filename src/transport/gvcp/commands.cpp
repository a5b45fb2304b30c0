#include "transport/gvcp/commands.h"

#include <algorithm>
#include <cassert>

namespace kelcam2 {
namespace {

constexpr std::uint32_t kStandardPacketIdMask = 0x00FFFFFF;
constexpr std::size_t kReservedHalfWord = 2;
constexpr std::size_t kReservedBeforeAddress = 12;

constexpr std::uint8_t flagIf(bool wanted, std::uint8_t flag) {
    return wanted ? flag : 0;
}

} // namespace

EvisionCommand::EvisionCommand(GvcpOpcode opcode, std::uint8_t flags, std::uint16_t requestId)
    : header_{
          .status = static_cast<std::uint16_t>(kGvcpKey << 8 | flags), .opcode = opcode, .id = requestId} {
    header_.write(datagram_);
}

void EvisionCommand::append(Bytes bytes) {
    std::ranges::copy(bytes, extend(bytes.size()).begin());
}

MutableBytes EvisionCommand::extend(std::size_t size) {
    const std::size_t offset = bytes().size();
    assert(offset + size <= datagram_.size());
    header_.length += static_cast<std::uint16_t>(size);
    header_.write(datagram_);
    return MutableBytes(datagram_).subspan(offset, size);
}

EvisionDiscoveryCommand::EvisionDiscoveryCommand(std::uint16_t requestId)
    : EvisionCommand(GvcpOpcode::Discovery, kFlagAcknowledge | kFlagBroadcastAcknowledge, requestId) {}

EvisionForceIPCommand::EvisionForceIPCommand(const MacAddress& mac, Ipv4 ip, Ipv4 subnetMask, Ipv4 gateway)
    : EvisionCommand(GvcpOpcode::ForceIp, kFlagAcknowledge) {
    appendZeros(kReservedHalfWord);
    append(mac);
    for (const Ipv4 address : {ip, subnetMask, gateway}) {
        appendZeros(kReservedBeforeAddress);
        append(address);
    }
}

EvisionReadregCommand::EvisionReadregCommand(std::uint32_t address, bool acknowledge)
    : EvisionCommand(GvcpOpcode::ReadReg, flagIf(acknowledge, kFlagAcknowledge)) {
    append(address);
}

EvisionWriteregCommand::EvisionWriteregCommand(std::span<const RegisterWrite> writes)
    : EvisionCommand(GvcpOpcode::WriteReg, kFlagAcknowledge) {
    for (const RegisterWrite& write : writes) {
        append(write.address);
        append(write.value);
    }
}

EvisionReadmemCommand::EvisionReadmemCommand(std::uint32_t address, std::uint16_t byteCount)
    : EvisionCommand(GvcpOpcode::ReadMem, kFlagAcknowledge) {
    append(address);
    appendZeros(kReservedHalfWord);
    append(byteCount);
}

EvisionWritememCommand::EvisionWritememCommand(std::uint32_t address, Bytes data)
    : EvisionCommand(GvcpOpcode::WriteMem, kFlagAcknowledge) {
    append(address);
    append(data);
}

EvisionPacketresendCommand::EvisionPacketresendCommand(std::uint16_t channel, std::uint16_t blockId,
                                                       std::uint32_t firstPacket, std::uint32_t lastPacket)
    : EvisionCommand(GvcpOpcode::PacketResend, 0) {
    const std::uint32_t first = firstPacket & kStandardPacketIdMask;
    append(channel);
    append(blockId);
    append(first);
    append(std::max(first, lastPacket & kStandardPacketIdMask));
}

EvisionPacketresendCommand20::EvisionPacketresendCommand20(std::uint16_t channel, std::uint64_t blockId,
                                                           std::uint32_t firstPacket,
                                                           std::uint32_t lastPacket)
    : EvisionCommand(GvcpOpcode::PacketResend, kFlagExtendedIds) {
    append(channel);
    appendZeros(kReservedHalfWord);
    append(firstPacket);
    append(std::max(firstPacket, lastPacket));
    append(blockId);
}

EvisionActionCommand::EvisionActionCommand(std::uint16_t requestId, std::uint32_t deviceKey,
                                           std::uint32_t groupKey, std::uint32_t groupMask, bool acknowledge,
                                           std::optional<std::uint64_t> time)
    : EvisionCommand(GvcpOpcode::Action,
                     flagIf(acknowledge, kFlagAcknowledge) | flagIf(time.has_value(), kFlagScheduled),
                     requestId) {
    append(deviceKey);
    append(groupKey);
    append(groupMask);
    if (time) {
        append(*time);
    }
}

} // namespace kelcam2
