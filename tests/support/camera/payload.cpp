#include "support/camera/payload.h"

#include "support/camera/wire.h"

namespace kelcam2::test::cam {
namespace {

using Data = std::span<std::uint8_t>;

void fillPixels(Data image, std::uint64_t blockId) {
    for (std::size_t offset = 0; offset < image.size(); offset += kNoisePeriod) {
        const auto part = pixels(blockId, offset, std::min(kNoisePeriod, image.size() - offset));
        std::memcpy(&image[offset], part.data(), part.size());
    }
}

template <class T>
void putLittle(Data data, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        data[offset + i] = static_cast<std::uint8_t>(value >> 8 * i);
    }
}

// Each kind is known by the marks at its two ends. Only the leading one describes the image.
void fillInformation(Data data, const Layout& layout) {
    const bool leading = layout.information == ImageInformation::Leading;
    putLittle<std::uint32_t>(data, 0, leading ? 0x1A2A3A4A : 0x1B2B3B4B);
    putLittle<std::uint32_t>(data, data.size() - 4, leading ? 0x9A8A7A6A : 0x9B8B7B6B);
    if (leading) {
        putLittle<std::uint16_t>(data, 84, layout.offsetX);
        putLittle<std::uint16_t>(data, 86, layout.offsetY);
        putLittle<std::uint16_t>(data, 88, layout.width);
        putLittle<std::uint16_t>(data, 90, layout.height);
        putLittle<std::uint32_t>(data, 116, layout.pixelFormat);
    }
}

} // namespace

std::vector<std::uint8_t> payloadOf(const Layout& layout, std::uint64_t blockId) {
    Buffer payload(payloadSize(layout));
    if (layout.payload == Payload::Image) {
        fillPixels(payload, blockId);
    }
    for (const Chunk& chunk : chunksOf(layout)) {
        const Data data = Data(payload).subspan(chunk.offset, chunk.length);
        if (chunk.id == kImageChunk) {
            fillPixels(data, blockId);
        } else if (chunk.id == kInformationChunk) {
            fillInformation(data, layout);
        } else {
            put<std::uint64_t>(data, 0, blockId);
        }
        put<std::uint32_t>(payload, chunk.offset + chunk.length, chunk.id);
        put<std::uint32_t>(payload, chunk.offset + chunk.length + 4, chunk.length);
    }
    return payload;
}

} // namespace kelcam2::test::cam
