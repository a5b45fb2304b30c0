// The GVCP commands. Each is a value that holds its finished datagram, so sending it again repeats
// its request id. Without a given id it takes nextRequestId(). Numbers are in host order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/adapter_table.h"
#include "platform/endpoint.h"
#include "transport/bytes.h"
#include "transport/gvcp/packet.h"

namespace kelcam2 {

class EvisionCommand {
public:
    Bytes bytes() const { return {datagram_.data(), kGvcpHeaderSize + header_.length}; }
    std::uint16_t requestId() const { return header_.id; }
    GvcpOpcode opcode() const { return header_.opcode; }

protected:
    EvisionCommand(GvcpOpcode opcode, std::uint8_t flags, std::uint16_t requestId = nextRequestId());

    // These add to the payload.
    template <std::unsigned_integral T>
    void append(T value) {
        writeBig<T>(extend(sizeof value), 0, value);
    }
    void append(Bytes bytes);
    void appendZeros(std::size_t count) { extend(count); }

private:
    MutableBytes extend(std::size_t size);

    GvcpHeader header_;
    std::array<std::uint8_t, kGvcpHeaderSize + kGvcpWordSize + kMaxMemoryBytes> datagram_{};
};

// Allows a broadcast acknowledge, which is the only way a camera in a foreign subnet can answer.
class EvisionDiscoveryCommand : public EvisionCommand {
public:
    explicit EvisionDiscoveryCommand(std::uint16_t requestId);
};

class EvisionForceIPCommand : public EvisionCommand {
public:
    EvisionForceIPCommand(const MacAddress& mac, Ipv4 ip, Ipv4 subnetMask, Ipv4 gateway);
};

class EvisionReadregCommand : public EvisionCommand {
public:
    EvisionReadregCommand(std::uint32_t address, bool acknowledge);
};

struct RegisterWrite {
    std::uint32_t address = 0;
    std::uint32_t value = 0;
};

class EvisionWriteregCommand : public EvisionCommand {
public:
    // At most kMaxRegisterWrites.
    explicit EvisionWriteregCommand(std::span<const RegisterWrite> writes);
};

class EvisionReadmemCommand : public EvisionCommand {
public:
    EvisionReadmemCommand(std::uint32_t address, std::uint16_t byteCount);
};

class EvisionWritememCommand : public EvisionCommand {
public:
    // At most kMaxMemoryBytes.
    EvisionWritememCommand(std::uint32_t address, Bytes data);
};

// In both forms, a range that runs backwards asks for its first packet alone.
class EvisionPacketresendCommand : public EvisionCommand {
public:
    EvisionPacketresendCommand(std::uint16_t channel, std::uint16_t blockId, std::uint32_t firstPacket,
                               std::uint32_t lastPacket);
};

class EvisionPacketresendCommand20 : public EvisionCommand {
public:
    EvisionPacketresendCommand20(std::uint16_t channel, std::uint64_t blockId, std::uint32_t firstPacket,
                                 std::uint32_t lastPacket);
};

class EvisionActionCommand : public EvisionCommand {
public:
    // Without a time the cameras act at once.
    EvisionActionCommand(std::uint16_t requestId, std::uint32_t deviceKey, std::uint32_t groupKey,
                         std::uint32_t groupMask, bool acknowledge, std::optional<std::uint64_t> time);
};

} // namespace kelcam2
