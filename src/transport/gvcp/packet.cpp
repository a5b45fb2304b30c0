#include "transport/gvcp/packet.h"

namespace kelcam2 {

std::optional<GvcpHeader> GvcpHeader::parse(Bytes datagram) {
    if (datagram.size() < kGvcpHeaderSize) {
        return std::nullopt;
    }
    return GvcpHeader{.status = readBig<std::uint16_t>(datagram, 0),
                      .opcode = static_cast<GvcpOpcode>(readBig<std::uint16_t>(datagram, 2)),
                      .length = readBig<std::uint16_t>(datagram, 4),
                      .id = readBig<std::uint16_t>(datagram, 6)};
}

std::optional<GvcpHeader> GvcpHeader::parseCommand(Bytes datagram) {
    const auto header = parse(datagram);
    const bool valid =
        header && header->key() == kGvcpKey && kGvcpHeaderSize + header->length == datagram.size();
    return valid ? header : std::nullopt;
}

void GvcpHeader::write(MutableBytes datagram) const {
    writeBig<std::uint16_t>(datagram, 0, status);
    writeBig<std::uint16_t>(datagram, 2, static_cast<std::uint16_t>(opcode));
    writeBig<std::uint16_t>(datagram, 4, length);
    writeBig<std::uint16_t>(datagram, 6, id);
}

std::uint16_t RequestIdCounter::next() {
    const std::uint16_t id = ++last_;
    return id != 0 ? id : ++last_;
}

std::uint16_t nextRequestId() {
    static constinit RequestIdCounter counter;
    return counter.next();
}

} // namespace kelcam2
