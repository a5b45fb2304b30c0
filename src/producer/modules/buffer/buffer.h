// A buffer with the record into which the transport receives a block. It goes round the states
// Announced, Queued, Acquiring, Delivered; the transport makes the two steps out of Queued and Acquiring.
//
// The stream calls everything here under its lock. Only the port and setAnnouncedOnly() do without.
#pragma once

#include <atomic>

#include "producer/modules/buffer/buffer_base.h"
#include "producer/modules/buffer/buffer_info.h"
#include "producer/modules/buffer/chunk_list.h"
#include "transport/gvsp/block.h"

namespace kelcam2 {

class CBuffer final : public CBufferBase {
public:
    CBuffer(DS_HANDLE stream, void* memory, std::size_t size, void* userPointer);
    ~CBuffer() override;

    EvisionBlock& getBlock() { return block_; }
    BufferState getState() const { return block_.getState(); }

    // The transport marks a buffer Delivered a moment before it tells the stream. Until then the buffer is
    // still on its way, and the stream must leave it alone.
    bool isInOutputQueue() const { return getState() == BufferState::Delivered && arrived_; }

    // Forgets the last block and offers the buffer to the transport, which must not hold it.
    void queue();
    // Takes in the block that the transport has delivered; its chunk layout is numbered among the stream's.
    void acceptBlock(ChunkLayouts& layouts);
    // Takes a queued buffer away from the transport, empty. False for one that is not queued.
    bool unqueue(BufferState next);
    void setAnnouncedOnly() override { block_.setState(BufferState::Announced); }

    [[nodiscard]] GC_ERROR getInfo(BUFFER_INFO_CMD command, const InfoReply& reply) const;
    [[nodiscard]] GC_ERROR getChunkData(SINGLE_CHUNK_DATA* chunks, std::size_t& count) const;

private:
    RegisterTable registers() const;
    BufferSnapshot snapshot() const;
    void parseChunkData(ChunkLayouts& layouts);

    EvisionBlock block_;
    ChunkList chunks_;
    bool arrived_ = false; // back from the transport since it was last queued
    bool newData_ = false;
    std::atomic<std::uint64_t> frameIdMax_; // a copy, since the port must not read the record
};

} // namespace kelcam2
