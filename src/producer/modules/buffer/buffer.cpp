/*
 * Carries a buffer through its rounds between stream and transport, and answers questions about
 * what came back. queue() clears the record and offers it, acceptBlock() takes in the delivered
 * block and parses its chunks, and unqueue() withdraws a buffer that no block has claimed.
 * getInfo() and getChunkData() work from a snapshot(), which leaves the record unread until
 * arrived_ is set.
 */
#include "producer/modules/buffer/buffer.h"

#include <algorithm>
#include <limits>

#include "platform/text.h"
#include "trace/trace.h"

namespace kelcam2 {
namespace {

constexpr std::uint32_t kDataAddress = 0x5F000000;

// No block is longer than a record can say, so the rest of a larger buffer simply stays unused.
std::uint32_t usableSize(std::size_t size) {
    // The minimum is taken before the cast, because a plain cast would turn a size of 4 GiB into
    // 0.
    return static_cast<std::uint32_t>(std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

// The base class comes first, so its memory is settled before block_ is built on it. A failed
// allocation gives a block of size 0. frameIdMax_ reads block_ and so must stay declared after it.
CBuffer::CBuffer(DS_HANDLE stream, void* memory, std::size_t size, void* userPointer)
    : CBufferBase(stream, memory, size, userPointer),
      block_(base(), allocationFailed() ? 0 : usableSize(size)),
      frameIdMax_(block_.getFrameIdMax()) {
    block_.setState(BufferState::Announced);
    addRegisters(registers());
}

CBuffer::~CBuffer() {
    unregisterAllEvents();
}

// The handlers capture this and run on each later read, so they see current values. The data
// register covers the full size of the buffer, while DataLength stops at the 32-bit maximum.
RegisterTable CBuffer::registers() const {
    const auto infoAvailable = [this] {
        const BufferState state = getState();
        return state == BufferState::Delivered || state == BufferState::Announced;
    };
    // A GenApi integer is signed.
    const auto frameIdMax = [this] { return frameIdMax_ & std::numeric_limits<std::int64_t>::max(); };
    return {
        {0x50010000, readOnly([this] { return usableSize(size()); })},                          // DataLength
        {0x50020000, readOnly([this] { return std::bit_cast<std::uintptr_t>(getUserPtr()); })}, // UserData
        {0x50030000, readOnly([] { return std::uint32_t{sizeof(void*)}; })}, // UserDataLength
        {0x50040000, readOnly([] { return kDataAddress; })},
        {0x50050000, indicator(infoAvailable)},
        {0x50060000, indicator(frameIdMax)},
        {kDataAddress, readOnly([this] { return Bytes(base(), size()); })},
    };
}

void CBuffer::queue() {
    block_.resetForAcquisition();
    arrived_ = false;
    newData_ = false;
    frameIdMax_ = block_.getFrameIdMax();
    // This comes last, since the transport may take the buffer as soon as it is Queued. A reset
    // after that could wipe a block already being received.
    block_.setState(BufferState::Queued);
}

void CBuffer::acceptBlock(ChunkLayouts& layouts) {
    // Must precede parseChunkData(): its snapshot() would otherwise stop early, show no payload,
    // and leave the chunks unparsed.
    arrived_ = true;
    newData_ = true;
    frameIdMax_ = block_.getFrameIdMax();
    parseChunkData(layouts);
}

void CBuffer::parseChunkData(ChunkLayouts& layouts) {
    // Without a chunk table chunks_ keeps what an earlier block left, so readers have to ask
    // hasChunkTable() first. Only the filled part is parsed, because the walk starts at the end of
    // the block.
    if (const BufferSnapshot buffer = snapshot(); buffer.hasChunkTable()) {
        chunks_.parse(buffer.memory.first(buffer.sizeFilled), layouts);
    }
}

bool CBuffer::unqueue(BufferState next) {
    // One atomic step decides between stream and transport. If the buffer is no longer Queued,
    // nothing is changed.
    if (!block_.compareAndSetState(BufferState::Queued, next)) {
        return false;
    }
    // The transport may have begun a block in it and given it back.
    block_.reset();
    // The record is back and empty, so snapshot() may read it again.
    arrived_ = true;
    return true;
}

BufferSnapshot CBuffer::snapshot() const {
    BufferSnapshot buffer;
    buffer.memory = block_.memory();
    buffer.userPointer = getUserPtr();
    buffer.state = getState();
    buffer.newData = newData_;
    buffer.chunks = &chunks_;
    // Until the buffer is back, the receive thread may be writing the record.
    if (!arrived_) {
        return buffer;
    }
    buffer.payloadType = block_.getPayloadType();
    buffer.completion = block_.getCompletionStatus();
    if (block_.isLeaderValid()) {
        buffer.leader = block_.getLeader();
    }
    if (block_.isTrailerValid()) {
        buffer.trailer = block_.getTrailer();
    }
    buffer.timestamp = block_.getTimestamp();
    buffer.blockId = block_.getBlockId();
    buffer.sizeFilled = block_.getSizeFilled();
    buffer.makerCamera = block_.isMakerCamera();
    return buffer;
}

GC_ERROR CBuffer::getInfo(BUFFER_INFO_CMD command, const InfoReply& reply) const {
    const GC_ERROR result = lookUpBufferInfo(snapshot(), command).copyTo(reply);
    if (result == GC_ERR_SUCCESS) {
        traceInfo("Buffer_0x%p; getInfo; iInfoCmd %d", static_cast<const IPort*>(this), command);
        return result;
    }
    const bool malformed = result == GC_ERR_PARSING_CHUNK_DATA;
    // A parsing error reaches the consumer as GC_ERR_NOT_AVAILABLE, with the reason in the error
    // text.
    const GC_ERROR code = malformed ? GC_ERR_NOT_AVAILABLE : result;
    std::string text = formatString("Buffer iInfoCmd %d failed with %d", command, code);
    if (malformed) {
        text += formatString(" - %s", chunks_.getError());
    }
    return fail(code, "getInfo", text);
}

// A null array asks only for the number of chunks. If the array is too small, neither it nor the
// count is touched.
GC_ERROR CBuffer::getChunkData(SINGLE_CHUNK_DATA* chunks, std::size_t& count) const {
    if (!snapshot().hasChunkTable()) {
        return GC_ERR_NO_DATA;
    }
    if (const char* error = chunks_.getError()) {
        const GC_ERROR code = GC_ERR_PARSING_CHUNK_DATA;
        return fail(code, "getChunkData", formatString("failed with %d%s", code, error));
    }
    const auto entries = chunks_.entries();
    if (chunks == nullptr) {
        count = entries.size();
        return GC_ERR_SUCCESS;
    }
    if (count < entries.size()) {
        return GC_ERR_BUFFER_TOO_SMALL;
    }
    // Clears the unused rest: with room for 5 and 3 chunks found, the last 2 entries become zero.
    // The count stays 5.
    std::fill(std::ranges::copy(entries, chunks).out, chunks + count, SINGLE_CHUNK_DATA{});
    return GC_ERR_SUCCESS;
}

} // namespace kelcam2
