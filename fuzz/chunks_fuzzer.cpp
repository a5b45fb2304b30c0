// Two blocks in one buffer, each with any leader, trailer and chunks, and all that a consumer can ask.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

#include "info_query.h"
#include "producer/modules/buffer/buffer.h"

namespace kelcam2::fuzz {
namespace {

using ByteVector = std::vector<std::uint8_t>;

constexpr std::size_t kWordSize = sizeof(std::uint32_t);
// A tag stands behind the data it describes, as two big-endian words: the id at offset length,
// then the length itself. Walking a block therefore starts at its end.
constexpr std::size_t kTagSize = 2 * kWordSize;
constexpr std::size_t kLongestChunk = 300; // more than the header of an image chunk

// Mostly sound chunks, since random bytes rarely get past the last tag.
ByteVector makeChunks(FuzzedDataProvider& input) {
    ByteVector block;
    // An exhausted provider yields false, so the loop ends with the input.
    while (input.ConsumeBool()) {
        const auto length = input.ConsumeIntegralInRange<std::uint32_t>(0, kLongestChunk);
        ByteVector chunk =
            input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, length));
        if (input.ConsumeBool()) {
            // Fewer bytes than length may have come, and the resize fills the rest and the tag's
            // room with zeros. A length of 10 gives 18 bytes, with the id at 10 and the length at
            // 14. A chunk that skips this branch goes into the block raw, without a tag.
            chunk.resize(length + kTagSize);
            writeBig<std::uint32_t>(chunk, length, input.ConsumeIntegral<std::uint8_t>());
            writeBig<std::uint32_t>(chunk, length + kWordSize, length);
            // Below one word, length - kWordSize would wrap round. At exactly 4 both marks share
            // the same word and the second one stays.
            if (length >= kWordSize && input.ConsumeBool()) { // the marks of an image chunk
                writeLittle<std::uint32_t>(chunk, 0, input.PickValueInArray({0x1a2a3a4aU, 0x1b2b3b4bU}));
                writeLittle<std::uint32_t>(chunk, length - kWordSize,
                                           input.PickValueInArray({0x9a8a7a6aU, 0x9b8b7b6bU}));
            }
        }
        block.insert(block.end(), chunk.begin(), chunk.end());
    }
    return block;
}

ByteVector makeLeaderOrTrailer(FuzzedDataProvider& input) {
    ByteVector bytes = input.ConsumeBytes<std::uint8_t>(
        input.ConsumeIntegralInRange<std::size_t>(0, gvsp::kImageLeaderSize));
    if (input.ConsumeBool()) {
        const PayloadType type =
            input.PickValueInArray({PayloadType::ChunkData, PayloadType::Image, PayloadType::ExtendedChunk,
                                    PayloadType::ImageWithChunks});
        // The full size comes first, so that the type is written inside the vector even when few
        // bytes were drawn.
        bytes.resize(gvsp::kImageLeaderSize);
        writeBig<std::uint16_t>(bytes, gvsp::kPayloadTypeOffset, static_cast<std::uint16_t>(type));
    }
    return bytes;
}

// Does the transport's part.
void receive(EvisionBlock& record, const ByteVector& block, FuzzedDataProvider& input) {
    const auto leader = parseGvspLeader(makeLeaderOrTrailer(input));
    const auto trailer = parseGvspTrailer(makeLeaderOrTrailer(input));
    BlockStatus& status = record.status();
    status.leader = leader.value_or(GvspLeaderInfo{});
    status.trailer = trailer.value_or(GvspTrailerInfo{});
    status.leaderValid = leader.has_value();
    status.trailerValid = trailer.has_value();
    // Leader and trailer are drawn apart and may name different types. Without a valid leader the
    // trailer's type counts, which is the default one if that was refused too.
    status.payloadType = leader && input.ConsumeBool() ? leader->payloadType : status.trailer.payloadType;
    status.sizeFilled = static_cast<std::uint32_t>(block.size());
    status.completion = input.PickValueInArray(
        {CompletionStatus::Complete, CompletionStatus::Incomplete, CompletionStatus::BufferTooSmall});
    // The block fits because run() sizes the buffer for the larger of the two.
    std::ranges::copy(block, record.memory().begin());
    record.setMakerCamera(input.ConsumeBool());
    record.setState(BufferState::Delivered);
}

void queryEverything(const CBuffer& buffer) {
    for (BUFFER_INFO_CMD command = BUFFER_INFO_BASE; command <= BUFFER_INFO_CONTAINS_CHUNKDATA; ++command) {
        queryInfo([&](const InfoReply& reply) { return buffer.getInfo(command, reply); });
    }
}

// A consumer reads wherever the table points.
void checkChunkTable(const CBuffer& buffer, std::size_t blockSize) {
    // The call without a table only asks for the count. A block that is refused here has no table
    // to check.
    std::size_t count = 0;
    if (buffer.getChunkData(nullptr, count) != GC_ERR_SUCCESS) {
        return;
    }
    std::vector<SINGLE_CHUNK_DATA> chunks(count);
    require(buffer.getChunkData(chunks.data(), count) == GC_ERR_SUCCESS, "the table has changed its size");
    // The table must list the last chunk first. With 4 and 8 data bytes the block has 28 bytes:
    // the entry at 12 ends at 12 + 8 + 8 = 28, the next at 0 ends at 0 + 4 + 8 = 12, and end
    // arrives at 0.
    std::size_t end = blockSize;
    for (const SINGLE_CHUNK_DATA& chunk : chunks) {
        // The length is held below end before the sum is formed, so a huge one cannot wrap round
        // to a fitting result.
        require(chunk.ChunkOffset >= 0 && chunk.ChunkLength < end &&
                    chunk.ChunkOffset + chunk.ChunkLength + kTagSize == end,
                "a chunk does not end where the next one begins");
        end = chunk.ChunkOffset;
    }
    require(end == 0, "the chunks do not cover the block");
}

void run(FuzzedDataProvider input) {
    const ByteVector blocks[] = {makeChunks(input), makeChunks(input)};
    // One buffer serves both rounds, so the second also meets what the first left behind. The
    // layouts are shared in the same way.
    CBuffer buffer(nullptr, nullptr, std::max(blocks[0].size(), blocks[1].size()), nullptr);
    ChunkLayouts layouts;
    for (const ByteVector& block : blocks) {
        buffer.queue();
        receive(buffer.getBlock(), block, input);
        buffer.acceptBlock(layouts);
        if (input.ConsumeBool()) {
            // The queries below must hold in this state too; the next round queues the buffer
            // again.
            buffer.setAnnouncedOnly();
        }
        queryEverything(buffer);
        checkChunkTable(buffer, block.size());
    }
}

} // namespace
} // namespace kelcam2::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelcam2::fuzz::run({data, size});
    return 0;
}
