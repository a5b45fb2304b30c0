#include "support/camera/lab/burst.h"

#include <netinet/udp.h>
#include <sys/socket.h>

namespace kelcam2::test::cam {
namespace {

// The limits of the kernel's UDP segmentation.
constexpr std::size_t kMostSegments = 64;
constexpr std::size_t kLongestRun = 0xFFFF - kIpAndUdpHeaderSize;
constexpr std::size_t kLongestSegment = 9000 - kIpAndUdpHeaderSize;

// The control message that says where to cut.
struct alignas(cmsghdr) SegmentSize {
    std::array<std::uint8_t, CMSG_SPACE(sizeof(std::uint16_t))> bytes;
};

void cutAt(msghdr& run, SegmentSize& control, std::size_t size) {
    const auto value = static_cast<std::uint16_t>(size);
    run.msg_control = control.bytes.data();
    run.msg_controllen = control.bytes.size();
    cmsghdr* header = CMSG_FIRSTHDR(&run);
    header->cmsg_len = CMSG_LEN(sizeof value);
    header->cmsg_level = SOL_UDP;
    header->cmsg_type = UDP_SEGMENT;
    std::memcpy(CMSG_DATA(header), &value, sizeof value);
}

// Packets of one size pass through the network stack as one, and are cut apart at the receiving socket.
std::size_t runLength(std::span<const Packet> packets) {
    const std::size_t size = packets.front().size();
    const std::size_t most =
        size > kLongestSegment ? 1 : std::min({packets.size(), kMostSegments, kLongestRun / size});
    std::size_t length = 1;
    while (length < most && packets[length].size() == size) {
        ++length;
    }
    return length;
}

} // namespace

void sendBurst(const Socket& socket, Peer to, std::span<const Packet> packets) {
    sockaddr_in address = socketAddress(to);
    std::vector<iovec> parts;
    parts.reserve(2 * packets.size());
    for (const Packet& packet : packets) {
        parts.push_back({const_cast<std::uint8_t*>(packet.head.data()), packet.headSize});
        parts.push_back({const_cast<std::uint8_t*>(packet.data.data()), packet.data.size()});
    }

    std::vector<mmsghdr> runs;
    std::vector<SegmentSize> sizes(packets.size());
    for (std::size_t first = 0, length = 0; first < packets.size(); first += length) {
        length = runLength(packets.subspan(first));
        msghdr run{.msg_name = &address,
                   .msg_namelen = sizeof address,
                   .msg_iov = &parts[2 * first],
                   .msg_iovlen = 2 * length};
        if (length > 1) {
            cutAt(run, sizes[first], packets[first].size());
        }
        runs.push_back({.msg_hdr = run});
    }

    // The call stops at a run that fails, which is lost.
    for (std::size_t done = 0; done < runs.size();) {
        done +=
            std::max(1, sendmmsg(socket.number(), &runs[done], static_cast<unsigned>(runs.size() - done), 0));
    }
}

} // namespace kelcam2::test::cam
