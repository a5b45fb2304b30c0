// The stream that a measurement works on. The library and its floor are given the same one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/camera/types.h"

namespace kelcam2::bench {

inline constexpr std::uint32_t kStandardPacket = 1500;
inline constexpr std::uint32_t kJumboPacket = 9000;
inline constexpr std::uint32_t kMegabyte = 1'000'000;
inline constexpr std::uint64_t kMegabit = 1'000'000;
inline constexpr std::uint64_t kGigabit = 1000 * kMegabit;

// Of every stream socket. Linux grants no more than net.core.rmem_max.
inline constexpr std::int32_t kSocketSize = 4 << 20;

// With 16-bit block ids.
inline constexpr std::uint32_t kStreamHeaderSize = 8;
// An IPv4 header without options takes 20 bytes, the UDP header 8.
inline constexpr std::uint32_t kIpAndUdpHeaderSize = 28;

struct Load {
    static constexpr std::uint32_t kImageWidth = 4000;

    std::uint32_t packetSize = kStandardPacket;
    std::uint64_t bitsPerSecond = kGigabit;
    std::uint32_t imageSize = 12 * kMegabyte; // whole lines
    double loss = 0;

    // The packet size includes the IP and UDP headers, so 1500 leaves 1500 - 28 - 8 = 1464 bytes
    // of image data. A size of 36 or less would give zero or wrap around.
    std::uint32_t dataPerPacket() const { return packetSize - kIpAndUdpHeaderSize - kStreamHeaderSize; }
    // The leader has id 0 and the data starts at 1, so the trailer's id is the number of data
    // packets, rounded up, plus one. By default 12,000,000 / 1464 gives 8197 data packets, trailer
    // id 8198 and 8199 packets in all.
    std::uint32_t trailerId() const { return (imageSize + dataPerPacket() - 1) / dataPerPacket() + 1; }
    std::uint32_t packetsPerImage() const { return trailerId() + 1; }
    // Counts every packet at full size: 10^9 / 8 / 1500 is about 83,333 a second.
    double packetsPerSecond() const { return static_cast<double>(bitsPerSecond) / 8 / packetSize; }

    std::string text() const {
        return bitsPerSecond < kGigabit
                   ? formatString("%u at %llu Mbit/s", packetSize, bitsPerSecond / kMegabit)
                   : formatString("%u at %llu Gbit/s", packetSize, bitsPerSecond / kGigabit);
    }

    // The height is a whole division, 12,000,000 / 4000 = 3000 lines by default. A remainder would
    // be dropped here but still counted by trailerId.
    test::CameraOptions cameraOptions() const {
        return {.longIds = false,
                .packetSize = packetSize,
                .width = kImageWidth,
                .height = imageSize / kImageWidth};
    }
    test::StreamOptions streamOptions(std::uint32_t seed = 1) const {
        return {.bitsPerSecond = bitsPerSecond, .loss = loss, .seed = seed};
    }
};

// The consumer's memory, with every page touched.
using ImageBuffers = std::vector<std::vector<std::uint8_t>>;

inline ImageBuffers makeBuffers(std::size_t count, const Load& load) {
    ImageBuffers buffers(count);
    for (auto& buffer : buffers) {
        buffer.assign(load.imageSize, 1);
    }
    return buffers;
}

} // namespace kelcam2::bench
