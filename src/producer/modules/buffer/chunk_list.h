// The table of a block's chunks. Each chunk is its data followed by a tag with its ID and length, so the
// table is found by walking back from the end of the block, and it lists the last chunk first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kelcam2/gentl.h"
#include "transport/bytes.h"

namespace kelcam2 {

// Numbers the chunk layouts of one stream, whichever buffers its blocks arrive in: a block with the layout
// of the block before keeps its id, and any other gets one that the stream has not given before.
class ChunkLayouts {
public:
    // A malformed block has no layout, so it differs from every one.
    std::uint64_t idOf(std::span<const SINGLE_CHUNK_DATA> table, bool malformed);

private:
    std::vector<SINGLE_CHUNK_DATA> last_;
    std::uint64_t generation_ = 0; // of 64 bits, so that it never comes round again
};

class ChunkList {
public:
    // A malformed block leaves an empty table and an error. The storage is reused from block to block.
    void parse(Bytes block, ChunkLayouts& layouts);

    std::span<const SINGLE_CHUNK_DATA> entries() const { return entries_; }

    // The stream's id of this table's layout; 0 before the first block.
    std::uint64_t layoutId() const { return layoutId_; }

    // Null when the last block was well-formed.
    const char* getError() const { return error_; }

private:
    std::vector<SINGLE_CHUNK_DATA> entries_;
    std::uint64_t layoutId_ = 0;
    const char* error_ = nullptr;
};

} // namespace kelcam2
