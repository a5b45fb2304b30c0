#include "transport/gvsp/requested_ranges.h"

#include <algorithm>

namespace kelcam2 {

void RequestedRanges::addRequestedRange(PacketRange packets, std::uint64_t dueAt) {
    requests_.push_back({.packets = packets, .dueAt = dueAt});
    markExaminedBelow(packets.last == gvsp::kEndOfBlock ? packets.last : packets.last + 1);
}

void RequestedRanges::removeFromRequestedRange(std::uint32_t packetId) {
    const auto request = requests_.begin() + static_cast<std::ptrdiff_t>(firstEndingAtOrAfter(packetId));
    const PacketRange packets = request->packets;
    request->repeats = 0;
    if (packets.first == packets.last) {
        requests_.erase(request);
    } else if (packetId == packets.first) {
        ++request->packets.first;
    } else if (packetId == packets.last) {
        --request->packets.last;
    } else {
        const auto upper = requests_.insert(request, {{packets.first, packetId - 1}, 0, request->dueAt}) + 1;
        upper->packets.first = packetId + 1;
    }
}

void RequestedRanges::removeBeyond(std::uint32_t trailerId) {
    std::erase_if(requests_, [trailerId](const Request& each) { return each.packets.first > trailerId; });
}

std::size_t RequestedRanges::firstEndingAtOrAfter(std::uint32_t packetId) const {
    const auto endsBefore = [packetId](const Request& each) { return each.packets.last < packetId; };
    return std::partition_point(requests_.begin(), requests_.end(), endsBefore) - requests_.begin();
}

} // namespace kelcam2
