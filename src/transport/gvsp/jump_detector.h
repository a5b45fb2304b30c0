// Tells a stream whose block ids have jumped from a stray packet. Packets away from the window are held
// back, and only a few of them in a row, with nothing of the old stream between, move the window.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "transport/bytes.h"

namespace kelcam2 {

class JumpDetector {
public:
    // Keeps a copy. True when that was the packet that proves the jump.
    bool hold(std::uint64_t blockId, Bytes datagram);

    // The old stream goes on, or the held packets have been dealt with.
    void forget() { count_ = 0; }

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
