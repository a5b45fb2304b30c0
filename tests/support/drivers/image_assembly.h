// One image as the older driver's stand-in puts it together, and the record that reports it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>

#include "support/drivers/stand_in_control.h"

namespace kelcam2::test {

struct StreamPacket {
    std::uint16_t blockId = 0; // the low bits of a long one
    std::uint8_t format = 0;
    std::uint32_t packetId = 0;
    std::span<const std::uint8_t> data;

    // Nothing for a datagram that is too short or reports an error, and for a test packet.
    static std::optional<StreamPacket> parse(std::span<const std::uint8_t> datagram);
};

class ImageAssembly {
public:
    using Record = std::array<std::uint8_t, 2776>;

    ImageAssembly(std::uint16_t blockId, std::span<std::uint8_t> memory, std::uint32_t bytesPerPacket);

    std::uint16_t blockId() const { return blockId_; }
    std::uint8_t* memory() const { return memory_.data(); }
    bool hasTrailer() const { return trailerId_.has_value(); }

    void add(const StreamPacket& packet);
    const Record& finish(const DriverBehaviour& faults);

private:
    void put(std::size_t offset, std::uint32_t value);
    void copyPacket(const StreamPacket& packet, bool isLeader);

    std::uint16_t blockId_;
    std::span<std::uint8_t> memory_;
    std::uint32_t bytesPerPacket_;
    std::set<std::uint32_t> received_;
    std::optional<std::uint32_t> trailerId_;
    std::uint32_t filled_ = 0;
    bool overflowed_ = false;
    Record record_{};
};

} // namespace kelcam2::test
