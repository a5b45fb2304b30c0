// Tells a stream whose block ids have jumped from a stray packet. Packets of a leap are held back, and only
// a few of them in a row, with no fresh packet of the old stream between, bear the leap out.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "transport/bytes.h"

namespace kelcam2 {

class JumpDetector {
public:
    // Keeps a copy. Packets held before that it does not continue are let go first, and the answer is
    // how many they were.
    std::size_t hold(std::uint64_t blockId, Bytes datagram);
    bool isBorneOut() const { return count_ == kProof; }

    bool isHolding() const { return count_ != 0; }
    // Lets the held packets go, and answers how many they were.
    std::size_t forget() { return std::exchange(count_, 0); }

    std::uint64_t firstBlockId() const { return firstBlockId_; }
    std::span<const std::vector<std::uint8_t>> heldPackets() const { return {held_.data(), count_}; }

private:
    // As many as the smallest image has, so that a single image is enough.
    static constexpr std::size_t kProof = 3;

    std::array<std::vector<std::uint8_t>, kProof> held_;
    std::size_t count_ = 0;
    std::uint64_t firstBlockId_ = 0;
};

} // namespace kelcam2
