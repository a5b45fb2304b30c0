/*
 * Builds a block's chunk table from its tags and numbers the layout. ChunkList::parse() walks the
 * block backwards, then asks the stream's shared ChunkLayouts for an id, so blocks must be parsed
 * in the order in which the stream takes them in.
 */
#include "producer/modules/buffer/chunk_list.h"

#include <algorithm>

namespace kelcam2 {
namespace {

// A tag is the chunk's ID, then the length of its data.
constexpr std::size_t kWordSize = sizeof(std::uint32_t);
constexpr std::size_t kTagSize = 2 * kWordSize;

// Returns what is wrong with the block, or null.
const char* findChunks(Bytes block, std::vector<SINGLE_CHUNK_DATA>& chunks) {
    // A block of 24 bytes with two chunks of 4 yields offset 12 first, then 0, where the walk
    // ends.
    for (std::size_t end = block.size(); end > 0;) {
        if (end < kWordSize) {
            return "current buffer pointer minus chunk offset is smaller than start of buffer";
        }
        const std::size_t length = readBig<std::uint32_t>(block, end - kWordSize);
        if (length == 0) {
            return "length of chunk block is 0";
        }
        // Checked before the sum below, which a huge length could wrap round where size_t has 32
        // bits.
        if (length > block.size()) {
            return "length of chunk block is greater than block size";
        }
        if (length + kTagSize > end) {
            return "current buffer pointer is smaller than start of buffer";
        }
        const auto id = readBig<std::uint32_t>(block, end - kTagSize);
        end -= length + kTagSize;
        chunks.push_back({id, static_cast<std::ptrdiff_t>(end), length});
    }
    return nullptr;
}

bool isSameChunk(const SINGLE_CHUNK_DATA& a, const SINGLE_CHUNK_DATA& b) {
    return a.ChunkID == b.ChunkID && a.ChunkOffset == b.ChunkOffset && a.ChunkLength == b.ChunkLength;
}

} // namespace

std::uint64_t ChunkLayouts::idOf(std::span<const SINGLE_CHUNK_DATA> table, bool malformed) {
    // Every malformed block gets a new id, even straight after another.
    if (malformed || !std::ranges::equal(table, last_, isSameChunk)) {
        ++generation_;
        last_.assign(table.begin(), table.end());
    }
    return generation_;
}

void ChunkList::parse(Bytes block, ChunkLayouts& layouts) {
    entries_.clear();
    error_ = findChunks(block, entries_);
    if (error_ != nullptr) {
        // Drops the chunks found before the fault, so that no partial table is seen or compared.
        entries_.clear();
    }
    layoutId_ = layouts.idOf(entries_, error_ != nullptr);
}

} // namespace kelcam2
