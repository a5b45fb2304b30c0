// What the consumer is told about a buffer and the block in it.
#pragma once

#include <optional>

#include "producer/core/info_table.h"
#include "producer/modules/buffer/chunk_list.h"
#include "transport/gvsp/block.h"

namespace kelcam2 {

// A buffer at one moment. The defaults are those of a buffer without a block.
struct BufferSnapshot {
    Bytes memory;
    void* userPointer = nullptr;
    BufferState state = BufferState::Announced;
    bool newData = false;
    const ChunkList* chunks = nullptr; // never null, but perhaps an earlier block's; see hasChunkTable()

    PayloadType payloadType = PayloadType::None;
    CompletionStatus completion = CompletionStatus::Undecided;
    std::optional<GvspLeaderInfo> leader;
    std::optional<GvspTrailerInfo> trailer;
    std::uint64_t timestamp = 0;
    std::uint64_t blockId = 0;
    std::uint32_t sizeFilled = 0;
    bool makerCamera = false;

    // Chunks are found from the end of a block, so only a complete one has a table of them.
    bool hasChunkTable() const;
};

// Fails with GC_ERR_PARSING_CHUNK_DATA where the answer lies in chunks that could not be parsed.
InfoValue lookUpBufferInfo(const BufferSnapshot& buffer, BUFFER_INFO_CMD command);

} // namespace kelcam2
