// What the emulated camera's blocks hold. Every byte follows from the layout and the block id.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "support/camera/constants.h"

namespace kelcam2::test::cam {

enum class Payload : std::uint16_t { Image = 1, Chunks = 4, ExtendedChunks = 5, ImageWithChunks = 0x4001 };

// The maker's image-information chunk: the first kind precedes the image, the second follows it.
enum class ImageInformation : std::uint8_t { None, Leading, Trailing };

struct Layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pixelFormat = kMono8;
    Payload payload = Payload::Image;
    ImageInformation information = ImageInformation::None;
    std::uint16_t offsetX = 0;
    std::uint16_t offsetY = 0;
};

struct Chunk {
    std::uint32_t id = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

inline constexpr std::uint32_t kImageChunk = 0x1001;
inline constexpr std::uint32_t kBlockIdChunk = 0x1002; // the block id, 64 bits big-endian
inline constexpr std::uint32_t kInformationChunk = 0x1003;
inline constexpr std::uint32_t kChunkLayoutId = 7;
inline constexpr std::size_t kChunkTagSize = 8;

inline constexpr std::uint32_t kTicksPerSecond = 1'000'000'000;

// The timestamp in a block's leader; both halves are in use.
constexpr std::uint64_t timestampOf(std::uint64_t blockId) {
    return 0x12'0000'0000 + blockId * 1'000'000;
}

constexpr std::size_t imageSize(const Layout& layout) {
    const std::size_t bitsPerPixel = layout.pixelFormat >> 16 & 0xFF;
    return std::size_t{layout.width} * layout.height * bitsPerPixel / 8;
}

// The pixels are a cut of endlessly repeated noise. Its period is prime, so that neither a packet in
// the wrong place nor one from another block looks right.
inline constexpr std::size_t kNoisePeriod = 65537;

// The pixels of a block from an offset on; at most kNoisePeriod of them at a time.
inline std::span<const std::uint8_t> pixels(std::uint64_t blockId, std::size_t offset, std::size_t count) {
    static const std::vector<std::uint8_t> noise = [] {
        std::vector<std::uint8_t> bytes(2 * kNoisePeriod);
        std::uint32_t state = 1;
        for (std::size_t i = 0; i < kNoisePeriod; ++i) {
            state = state * 1664525 + 1013904223;
            bytes[i] = bytes[i + kNoisePeriod] = static_cast<std::uint8_t>(state >> 24);
        }
        return bytes;
    }();
    return std::span(noise).subspan((blockId % kNoisePeriod * 7919 + offset) % kNoisePeriod, count);
}

// Whether the bytes are the first pixels of the block. As fast as memcmp.
inline bool showsBlock(std::span<const std::uint8_t> image, std::uint64_t blockId) {
    for (std::size_t offset = 0; offset < image.size(); offset += kNoisePeriod) {
        const auto expected = pixels(blockId, offset, std::min(kNoisePeriod, image.size() - offset));
        if (std::memcmp(&image[offset], expected.data(), expected.size()) != 0) {
            return false;
        }
    }
    return true;
}

// In the order in which they lie in the buffer; none for a plain image.
inline std::vector<Chunk> chunksOf(const Layout& layout) {
    std::vector<Chunk> chunks;
    if (layout.payload == Payload::Image) {
        return chunks;
    }
    std::size_t offset = 0;
    const auto add = [&](std::uint32_t id, std::size_t length) {
        chunks.push_back({id, offset, length});
        offset += length + kChunkTagSize;
    };
    if (layout.information == ImageInformation::Leading) {
        add(kInformationChunk, 256);
    }
    add(kImageChunk, imageSize(layout));
    if (layout.information == ImageInformation::Trailing) {
        add(kInformationChunk, 16);
    }
    add(kBlockIdChunk, sizeof(std::uint64_t));
    return chunks;
}

inline std::size_t payloadSize(const Layout& layout) {
    const auto chunks = chunksOf(layout);
    return chunks.empty() ? imageSize(layout) : chunks.back().offset + chunks.back().length + kChunkTagSize;
}

// All that a complete buffer holds.
std::vector<std::uint8_t> payloadOf(const Layout& layout, std::uint64_t blockId);

} // namespace kelcam2::test::cam
