// The record that the older filter driver fills for each image it has assembled. Only the fields named
// here mean anything to the library; the rest belongs to the driver.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "transport/bytes.h"
#include "transport/gvsp/packet_format.h"

namespace kelcam2 {

struct DriverImageInfo {
    static constexpr std::size_t kSize = 2776;

    // The offsets of the 32-bit words in host order.
    enum class Field : std::size_t {
        LeaderValid = 0,
        TrailerValid = 4,
        PayloadType = 252,
        BlockId = 256,
        DataBytesPerPacket = 260,
        SizeFilled = 264,
        MissingPackets = 268,
        ResendRequests = 276,
        ResentPackets = 280,
        Timeout = 2688, // ms
        IncompleteMarker = 2696,
        CompletionStatus = 2704,
    };

    std::uint32_t get(Field field) const {
        return readLittle<std::uint32_t>(bytes, static_cast<std::size_t>(field));
    }
    void set(Field field, std::uint32_t value) {
        writeLittle<std::uint32_t>(bytes, static_cast<std::size_t>(field), value);
    }

    // From the driver's copies of the packets. The timestamp is all ones where it keeps none.
    GvspLeaderInfo leader() const;
    GvspTrailerInfo trailer() const;

    alignas(std::uint64_t) std::array<std::uint8_t, kSize> bytes{};
};

} // namespace kelcam2
