#include "producer/modules/buffer/image_chunk.h"

namespace kelcam2 {
namespace {

struct Marks {
    std::uint32_t first;
    std::uint32_t last;
};

constexpr Marks kDescribedImage{0x1a2a3a4a, 0x9a8a7a6a};
constexpr Marks kPlainImage{0x1b2b3b4b, 0x9b8b7b6b};
constexpr std::size_t kMarkSize = sizeof(std::uint32_t);
constexpr std::size_t kHeaderSize = 264;

bool hasMarks(Bytes data, Marks marks) {
    return data.size() >= 2 * kMarkSize && readLittle<std::uint32_t>(data, 0) == marks.first &&
           readLittle<std::uint32_t>(data, data.size() - kMarkSize) == marks.last;
}

} // namespace

std::size_t ImageChunk::imageOffset() const {
    return describesImage ? kHeaderSize : 0;
}

std::optional<std::uint32_t> ImageChunk::read(Field field) const {
    if (!describesImage || field.offset + field.size > upToEnd.size()) {
        return std::nullopt;
    }
    return field.size == sizeof(std::uint16_t) ? readLittle<std::uint16_t>(upToEnd, field.offset)
                                               : readLittle<std::uint32_t>(upToEnd, field.offset);
}

std::optional<ImageChunk> findImageChunk(const ChunkList& chunks, Bytes memory) {
    for (const SINGLE_CHUNK_DATA& chunk : chunks.entries()) {
        const Bytes upToEnd = memory.first(static_cast<std::size_t>(chunk.ChunkOffset) + chunk.ChunkLength);
        const Bytes data = upToEnd.last(chunk.ChunkLength);
        const bool describesImage = hasMarks(data, kDescribedImage);
        if (describesImage || hasMarks(data, kPlainImage)) {
            return ImageChunk{describesImage, upToEnd};
        }
    }
    return std::nullopt;
}

} // namespace kelcam2
