// The image-information chunk, by which a block of chunk data says that it holds an image. It is known by
// the marks at its two ends.
#pragma once

#include <optional>

#include "producer/modules/buffer/chunk_list.h"

namespace kelcam2 {

struct ImageChunk {
    // Where a described image's values lie, counted from the start of the buffer, and how wide they are.
    struct Field {
        std::size_t offset;
        std::size_t size;
    };
    static constexpr Field kOffsetX{84, 2};
    static constexpr Field kOffsetY{86, 2};
    static constexpr Field kWidth{88, 2};
    static constexpr Field kHeight{90, 2};
    static constexpr Field kPixelFormat{116, 4};

    bool describesImage = false; // one kind has a header with those values, the other only the image
    Bytes upToEnd;               // the buffer from its start to the end of the chunk

    std::size_t imageOffset() const;
    // Nothing from the kind without a header, or from a chunk that ends before the field.
    std::optional<std::uint32_t> read(Field field) const;
};

// The list must have been parsed from this memory.
std::optional<ImageChunk> findImageChunk(const ChunkList& chunks, Bytes memory);

} // namespace kelcam2
