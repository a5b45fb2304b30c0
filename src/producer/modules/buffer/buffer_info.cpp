/*
 * Answers each buffer question from a BufferSnapshot alone, without touching the live buffer.
 * lookUpBufferInfo() finds the command in kInfo and runs its function, which picks the source by
 * payload type: the leader for images and extended chunks, the parsed image chunk for chunk data,
 * the trailer for what is known only at the end. A missing value becomes a failure code, and that
 * code tells a value the block lacks from one that lies in malformed chunks.
 */
#include "producer/modules/buffer/buffer_info.h"

#include <limits>

#include "producer/modules/buffer/image_chunk.h"

namespace kelcam2 {
namespace {

using Buffer = const BufferSnapshot&;
using Number = std::optional<std::uint32_t>;
using Leader = GvspLeaderInfo;

constexpr std::uint32_t kExtendedChunkFlag = 0x4000; // in a payload type
constexpr std::uint16_t kImageChunkPresent = 0x0001; // in the field info of an extended chunk leader
constexpr std::uint64_t kNoTimestamp = std::numeric_limits<std::uint64_t>::max();

bool isImage(Buffer buffer) {
    return buffer.payloadType == PayloadType::Image || buffer.payloadType == PayloadType::ImageWithChunks;
}

bool isChunkData(Buffer buffer) {
    return buffer.payloadType == PayloadType::ChunkData;
}

bool isExtendedChunk(Buffer buffer) {
    return buffer.payloadType == PayloadType::ExtendedChunk;
}

// ChunkData and ExtendedChunk are named outright, so they count whether or not their type has the
// flag.
bool containsChunks(Buffer buffer) {
    return isChunkData(buffer) || isExtendedChunk(buffer) ||
           (static_cast<std::uint32_t>(buffer.payloadType) & kExtendedChunkFlag) != 0;
}

// Whether the block's id and timestamp may be asked for.
bool isHandedOut(Buffer buffer) {
    // The buffer must be back in the Announced state and hold a decided block. One still
    // Delivered, waiting in the queue, does not qualify, nor does one that was never filled.
    return buffer.state == BufferState::Announced && buffer.completion != CompletionStatus::Undecided;
}

// Null unless the leader has the fields of an image.
const Leader* imageLeader(Buffer buffer) {
    // The pointer leads into the snapshot and is good only as long as that lives. Chunk data gives
    // null even when its leader arrived.
    return buffer.leader && (isImage(buffer) || isExtendedChunk(buffer)) ? &*buffer.leader : nullptr;
}

// For an image the type is enough, even with its leader lost. An extended chunk needs its leader
// and the flag: field info 0x0003 passes, 0x0002 does not.
bool leaderTellsOfImage(Buffer buffer) {
    return isImage(buffer) ||
           (isExtendedChunk(buffer) && buffer.leader && (buffer.leader->fieldInfo & kImageChunkPresent) != 0);
}

// The table check comes first, since the chunk list may still describe an earlier block. Chunk
// offsets count from the start of the block, which is also the start of the memory, so the whole
// memory can be passed.
std::optional<ImageChunk> imageChunk(Buffer buffer) {
    return buffer.hasChunkTable() ? findImageChunk(*buffer.chunks, buffer.memory) : std::nullopt;
}

// The answer for a value that the block does not have.
InfoValue absent() {
    return InfoValue::failure(GC_ERR_NOT_IMPLEMENTED);
}

// The same, where chunk data would have had the value in a chunk.
InfoValue absentFromChunks(Buffer buffer) {
    const bool malformed = isChunkData(buffer) && buffer.chunks->getError() != nullptr;
    return malformed ? InfoValue::failure(GC_ERR_PARSING_CHUNK_DATA) : absent();
}

// Chunk data has in its image chunk what the other payload types have in their leader.
Number imageValue(Buffer buffer, std::uint32_t Leader::*inLeader, ImageChunk::Field inChunk) {
    // Chunk data has no image leader by imageLeader()'s rule, so it falls through to the chunk.
    // Payload types that are neither end with no value.
    if (const Leader* leader = imageLeader(buffer)) {
        return leader->*inLeader;
    }
    const auto chunk = isChunkData(buffer) ? imageChunk(buffer) : std::nullopt;
    return chunk ? chunk->read(inChunk) : std::nullopt;
}

// Unlike margin(), this never puts zero in place of a lost leader: a width or height that is not
// known is a failure.
InfoValue geometry(Buffer buffer, std::uint32_t Leader::*inLeader, ImageChunk::Field inChunk) {
    const Number value = imageValue(buffer, inLeader, inChunk);
    return value ? InfoValue::size(*value) : absentFromChunks(buffer);
}

// An image whose leader was lost has no size, but its offsets and paddings read zero.
InfoValue margin(Buffer buffer, std::uint32_t Leader::*inLeader) {
    const bool known = isImage(buffer) || isExtendedChunk(buffer);
    return known ? InfoValue::size(buffer.leader.value_or(Leader{}).*inLeader) : absent();
}

InfoValue offset(Buffer buffer, std::uint32_t Leader::*inLeader, ImageChunk::Field inChunk) {
    // Chunk data takes its offsets from the image chunk, where a missing one is a failure. For the
    // other types margin() applies, with its zero for a lost leader.
    return isChunkData(buffer) ? geometry(buffer, inLeader, inChunk) : margin(buffer, inLeader);
}

InfoValue height(Buffer buffer) {
    // A camera may end an image early, and says so in the trailer.
    if (isImage(buffer) && buffer.leader && buffer.trailer) {
        // With 1080 lines in the leader and 700 in the trailer, the answer is 700. If either is
        // missing, geometry() decides from the leader alone.
        return InfoValue::size(buffer.trailer->sizeY);
    }
    return geometry(buffer, &Leader::sizeY, ImageChunk::kHeight);
}

InfoValue pixelFormat(Buffer buffer) {
    const Number value = imageValue(buffer, &Leader::pixelFormat, ImageChunk::kPixelFormat);
    return value ? InfoValue::uint64(*value) : absentFromChunks(buffer);
}

InfoValue timestamp(Buffer buffer) {
    // Two failures are kept apart: GC_ERR_NOT_AVAILABLE while the buffer may not be asked,
    // GC_ERR_NOT_IMPLEMENTED when the block came without a timestamp. A timestamp of 0 is a proper
    // value.
    if (!isHandedOut(buffer)) {
        return InfoValue::failure(GC_ERR_NOT_AVAILABLE);
    }
    return buffer.timestamp != kNoTimestamp ? InfoValue::uint64(buffer.timestamp) : absent();
}

InfoValue frameId(Buffer buffer) {
    return isHandedOut(buffer) ? InfoValue::uint64(buffer.blockId) : InfoValue::failure(GC_ERR_NOT_AVAILABLE);
}

InfoValue isIncomplete(Buffer buffer) {
    // An undecided buffer holds no finished block, so it does not count as incomplete.
    return InfoValue::boolean(buffer.completion != CompletionStatus::Complete &&
                              buffer.completion != CompletionStatus::Undecided);
}

InfoValue imagePresent(Buffer buffer) {
    if (!isChunkData(buffer)) {
        return InfoValue::boolean(leaderTellsOfImage(buffer));
    }
    // Chunk data never answers false. Without a recognised image chunk the result is a failure, as
    // it cannot be ruled out that some chunk holds an image.
    return imageChunk(buffer) ? InfoValue::boolean(true) : absentFromChunks(buffer);
}

InfoValue imageOffset(Buffer buffer) {
    if (!isChunkData(buffer)) {
        // With an image leader the pixels start at the first byte of the block.
        return imageLeader(buffer) != nullptr ? InfoValue::size(0) : absent();
    }
    const auto chunk = imageChunk(buffer);
    return chunk ? InfoValue::size(chunk->imageOffset()) : absentFromChunks(buffer);
}

// The tests run from what the leader settles to what only the chunks can show. A lost leader
// leaves the type unknown, even for an image.
std::size_t payloadType(Buffer buffer) {
    if (!buffer.leader) {
        return PAYLOAD_TYPE_UNKNOWN;
    }
    if (isImage(buffer) || isExtendedChunk(buffer)) {
        // Only an extended chunk without the image flag gets PAYLOAD_TYPE_CHUNK_ONLY here, since
        // an image always passes.
        return leaderTellsOfImage(buffer) ? PAYLOAD_TYPE_IMAGE : PAYLOAD_TYPE_CHUNK_ONLY;
    }
    // Chunks can be searched only in a complete block, so damaged chunk data stays unknown rather
    // than being taken for a block without an image.
    if (!isChunkData(buffer) || buffer.completion != CompletionStatus::Complete) {
        return PAYLOAD_TYPE_UNKNOWN;
    }
    if (imageChunk(buffer)) {
        return PAYLOAD_TYPE_IMAGE;
    }
    // Another maker's camera may have put an image into a chunk that the library cannot recognise.
    return buffer.makerCamera ? PAYLOAD_TYPE_CHUNK_ONLY : PAYLOAD_TYPE_CHUNK_DATA;
}

InfoValue deliveredHeight(Buffer buffer) {
    // An image needs its leader as well as its trailer, whereas an extended chunk needs the
    // trailer alone.
    const bool known = buffer.trailer && ((isImage(buffer) && buffer.leader) || isExtendedChunk(buffer));
    return known ? InfoValue::size(buffer.trailer->sizeY) : absent();
}

InfoValue chunkPayloadSize(Buffer buffer) {
    const bool known = buffer.trailer && containsChunks(buffer);
    return known ? InfoValue::size(buffer.trailer->chunkPayloadLength) : absent();
}

InfoValue chunkLayoutId(Buffer buffer) {
    if (!buffer.trailer || !containsChunks(buffer)) {
        return absent();
    }
    // The id has two sources. Chunk data uses the number that ChunkLayouts gave its table, and the
    // other types pass on the one in the trailer.
    if (!isChunkData(buffer)) {
        return InfoValue::size(buffer.trailer->chunkLayoutId);
    }
    return buffer.chunks->getError() == nullptr ? InfoValue::size(buffer.chunks->layoutId())
                                                : absentFromChunks(buffer);
}

// Each entry pairs a command with the function that answers it, and a command without an entry
// gets GC_ERR_NOT_IMPLEMENTED. BUFFER_INFO_IS_QUEUED is true in every state but Announced, so also
// while a buffer is being filled or waits Delivered.
constexpr InfoEntry<BufferSnapshot> kInfo[] = {
    {BUFFER_INFO_BASE, [](Buffer b) { return InfoValue::pointer(b.memory.data()); }},
    {BUFFER_INFO_SIZE, [](Buffer b) { return InfoValue::size(b.memory.size()); }},
    {BUFFER_INFO_USER_PTR, [](Buffer b) { return InfoValue::pointer(b.userPointer); }},
    {BUFFER_INFO_TIMESTAMP, timestamp},
    {BUFFER_INFO_NEW_DATA, [](Buffer b) { return InfoValue::boolean(b.newData); }},
    {BUFFER_INFO_IS_QUEUED, [](Buffer b) { return InfoValue::boolean(b.state != BufferState::Announced); }},
    {BUFFER_INFO_IS_ACQUIRING,
     [](Buffer b) { return InfoValue::boolean(b.state == BufferState::Acquiring); }},
    {BUFFER_INFO_IS_INCOMPLETE, isIncomplete},
    {BUFFER_INFO_TLTYPE, [](Buffer) { return InfoValue::text(TLTypeGEVName); }},
    {BUFFER_INFO_SIZE_FILLED, [](Buffer b) { return InfoValue::size(b.sizeFilled); }},
    {BUFFER_INFO_WIDTH, [](Buffer b) { return geometry(b, &Leader::sizeX, ImageChunk::kWidth); }},
    {BUFFER_INFO_HEIGHT, height},
    {BUFFER_INFO_XOFFSET, [](Buffer b) { return offset(b, &Leader::offsetX, ImageChunk::kOffsetX); }},
    {BUFFER_INFO_YOFFSET, [](Buffer b) { return offset(b, &Leader::offsetY, ImageChunk::kOffsetY); }},
    {BUFFER_INFO_XPADDING, [](Buffer b) { return margin(b, &Leader::paddingX); }},
    {BUFFER_INFO_YPADDING, [](Buffer b) { return margin(b, &Leader::paddingY); }},
    {BUFFER_INFO_FRAMEID, frameId},
    {BUFFER_INFO_IMAGEPRESENT, imagePresent},
    {BUFFER_INFO_IMAGEOFFSET, imageOffset},
    {BUFFER_INFO_PAYLOADTYPE, [](Buffer b) { return InfoValue::size(payloadType(b)); }},
    {BUFFER_INFO_PIXELFORMAT, pixelFormat},
    {BUFFER_INFO_PIXELFORMAT_NAMESPACE, [](Buffer) { return InfoValue::uint64(PIXELFORMAT_NAMESPACE_GEV); }},
    {BUFFER_INFO_DELIVERED_IMAGEHEIGHT, deliveredHeight},
    {BUFFER_INFO_DELIVERED_CHUNKPAYLOADSIZE, chunkPayloadSize},
    {BUFFER_INFO_CHUNKLAYOUTID, chunkLayoutId},
    {BUFFER_INFO_FILENAME, [](Buffer) { return InfoValue::failure(GC_ERR_NOT_AVAILABLE); }},
    {BUFFER_INFO_PIXEL_ENDIANNESS, [](Buffer) { return InfoValue::int32(PIXELENDIANNESS_UNKNOWN); }},
    {BUFFER_INFO_CONTAINS_CHUNKDATA, [](Buffer b) { return InfoValue::boolean(containsChunks(b)); }},
};

} // namespace

bool BufferSnapshot::hasChunkTable() const {
    // The leader is needed in every case, the trailer only for chunk data. Code that uses the
    // chunk entries relies on this test to keep out a table left by an earlier block.
    return completion == CompletionStatus::Complete && containsChunks(*this) && leader &&
           (trailer || !isChunkData(*this));
}

InfoValue lookUpBufferInfo(const BufferSnapshot& buffer, BUFFER_INFO_CMD command) {
    return lookUp(kInfo, command, buffer, GC_ERR_NOT_IMPLEMENTED);
}

} // namespace kelcam2
