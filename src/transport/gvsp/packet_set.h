// A set of packet ids below a fixed capacity, one bit each.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace kelcam2 {

class PacketSet {
public:
    explicit PacketSet(std::size_t capacity) : words_(capacity / kWordBits + 1) {}

    bool canHold(std::uint32_t id) const { return id / kWordBits < words_.size(); }
    bool contains(std::uint32_t id) const { return canHold(id) && (words_[id / kWordBits] & bit(id)) != 0; }
    void insert(std::uint32_t id) { words_[id / kWordBits] |= bit(id); }

    // The first such id from `from` up to `end`, or `end`. The work is bounded by the capacity.
    std::uint32_t firstPresent(std::uint32_t from, std::uint32_t end) const {
        const std::uint32_t id = search(from, end, 0);
        return canHold(id) ? id : end;
    }
    std::uint32_t firstAbsent(std::uint32_t from, std::uint32_t end) const {
        return search(from, end, ~std::uint64_t{0});
    }

private:
    static constexpr std::uint32_t kWordBits = 64;

    static std::uint64_t bit(std::uint32_t id) { return std::uint64_t{1} << (id % kWordBits); }

    // Stops at the first bit that differs from the pattern, or at the first id beyond the capacity.
    std::uint32_t search(std::uint32_t id, std::uint32_t end, std::uint64_t pattern) const {
        while (id < end && canHold(id)) {
            const std::uint64_t differing = (words_[id / kWordBits] ^ pattern) >> (id % kWordBits);
            if (differing != 0) {
                id += std::countr_zero(differing);
                break;
            }
            id += kWordBits - id % kWordBits;
        }
        return std::min(id, end);
    }

    std::vector<std::uint64_t> words_;
};

} // namespace kelcam2
