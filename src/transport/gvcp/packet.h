// What all GVCP datagrams share: the header, the opcodes and the request ids.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "transport/bytes.h"

namespace kelcam2 {

inline constexpr std::size_t kGvcpHeaderSize = 8;
inline constexpr std::size_t kGvcpWordSize = 4;

// What one command can carry.
inline constexpr std::size_t kMaxMemoryBytes = 536;
inline constexpr std::size_t kMaxRegisterWrites = 67;

// The first two bytes of a command.
inline constexpr std::uint8_t kGvcpKey = 0x42;
inline constexpr std::uint8_t kFlagAcknowledge = 0x01;
inline constexpr std::uint8_t kFlagBroadcastAcknowledge = 0x10; // DISCOVERY
inline constexpr std::uint8_t kFlagExtendedIds = 0x10;          // PACKETRESEND
inline constexpr std::uint8_t kFlagScheduled = 0x80;            // ACTION

enum class GvcpOpcode : std::uint16_t {
    Discovery = 0x0002,
    ForceIp = 0x0004,
    PacketResend = 0x0040,
    ReadReg = 0x0080,
    WriteReg = 0x0082,
    ReadMem = 0x0084,
    WriteMem = 0x0086,
    PendingAck = 0x0089,
    Action = 0x0100,
};

constexpr GvcpOpcode answerTo(GvcpOpcode command) {
    return static_cast<GvcpOpcode>(static_cast<std::uint16_t>(command) + 1);
}

struct GvcpHeader {
    std::uint16_t status = 0; // in a command, the key and the flags
    GvcpOpcode opcode{};
    std::uint16_t length = 0; // of what follows the header
    std::uint16_t id = 0;

    std::uint8_t key() const { return static_cast<std::uint8_t>(status >> 8); }
    std::uint8_t flags() const { return static_cast<std::uint8_t>(status); }

    // Nothing for a datagram that is shorter than a header.
    static std::optional<GvcpHeader> parse(Bytes datagram);
    // Nothing unless the datagram has a command's key and the length that its header says.
    static std::optional<GvcpHeader> parseCommand(Bytes datagram);
    void write(MutableBytes datagram) const;
};

// Counts 1, 2, ... 65535, 1, ...: no request has the id 0. Any thread may call it.
class RequestIdCounter {
public:
    std::uint16_t next();

private:
    std::atomic<std::uint16_t> last_{0};
};

// From the counter that all cameras of the process share.
std::uint16_t nextRequestId();

} // namespace kelcam2
