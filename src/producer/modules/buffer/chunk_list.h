// The table of a block's chunks. Each chunk is its data followed by a tag with its ID and length, so the
// table is found by walking back from the end of the block, and it lists the last chunk first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kelcam2/gentl.h"
#include "transport/bytes.h"

namespace kelcam2 {

class ChunkList {
public:
    // A malformed block leaves an empty table and an error. The storage is reused from block to block.
    void parse(Bytes block);

    std::span<const SINGLE_CHUNK_DATA> entries() const { return entries_; }

    // Changes whenever the table does, and with every malformed block.
    std::uint32_t layoutGeneration() const { return generation_; }

    // Null when the last block was well-formed.
    const char* getError() const { return error_; }

private:
    std::vector<SINGLE_CHUNK_DATA> entries_;
    std::vector<SINGLE_CHUNK_DATA> previous_;
    std::uint32_t generation_ = 0;
    const char* error_ = nullptr;
};

} // namespace kelcam2
