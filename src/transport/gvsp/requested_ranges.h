// The packets of one block that the camera was asked for and has not sent yet.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "transport/gvsp/block_assembly.h"

namespace kelcam2 {

class RequestedRanges {
public:
    struct Request {
        PacketRange packets;
        std::uint32_t repeats = 0;
        std::uint64_t dueAt = 0; // on the stream's count of packets
    };

    bool empty() const { return requests_.empty(); }
    bool beginBelow(std::uint32_t id) const { return !empty() && requests_.front().packets.first < id; }
    std::span<Request> requests() { return requests_; }

    // Every packet below this id has arrived or lies in a range.
    std::uint32_t examinedBelow() const { return examinedBelow_; }
    void markExaminedBelow(std::uint32_t id) { examinedBelow_ = std::max(examinedBelow_, id); }

    // The range begins at examinedBelow() or later, which keeps the list sorted.
    void addRequestedRange(PacketRange packets, std::uint64_t dueAt);

    bool isRequested(std::uint32_t packetId) const {
        // A packet that arrives in order lies beyond all ranges, so it needs no search.
        return !empty() && packetId <= requests_.back().packets.last &&
               requests_[firstEndingAtOrAfter(packetId)].packets.first <= packetId;
    }

    // Takes a packet out of the range that contains it. The camera is evidently answering, so what is
    // left of the range starts counting its repeats anew.
    void removeFromRequestedRange(std::uint32_t packetId);
    void removeBeyond(std::uint32_t trailerId);

    // Asked for on a time-out, while the camera may only be pausing in mid-block. Repeating such requests
    // by the packet count would have it send the rest of the block over and over once it goes on.
    bool areTentative() const { return tentative_; }
    void setTentative(bool tentative) { tentative_ = tentative; }

private:
    std::size_t firstEndingAtOrAfter(std::uint32_t packetId) const;

    std::vector<Request> requests_;
    std::uint32_t examinedBelow_ = 0;
    bool tentative_ = false;
};

} // namespace kelcam2
