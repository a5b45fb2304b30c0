#include "platform/posix/broadcast_listeners.h"

#include <linux/filter.h>

#include <algorithm>
#include <array>

#include "platform/adapter_table.h"

namespace kelcam2::platform {
namespace {

// A packet filter does what SO_BINDTODEVICE would, and needs no privilege on any kernel.
bool acceptOnlyFromAdapter(const SocketDescriptor& socket, std::uint32_t adapterIndex) {
    constexpr auto kArrivalAdapter = static_cast<std::uint32_t>(SKF_AD_OFF + SKF_AD_IFINDEX);
    constexpr std::uint32_t kWholePacket = 0xFFFFFFFF;
    std::array<sock_filter, 4> program{{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArrivalAdapter),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, adapterIndex, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kWholePacket),
        BPF_STMT(BPF_RET | BPF_K, 0),
    }};
    return socket.setOption(SOL_SOCKET, SO_ATTACH_FILTER, sock_fprog{program.size(), program.data()});
}

} // namespace

std::vector<SocketDescriptor> openBroadcastListeners(Endpoint local) {
    const std::vector<AddressInfo> addresses = ipv4Addresses();
    const auto own = std::ranges::find(addresses, local.address, &AddressInfo::address);
    if (own == addresses.end()) {
        return {};
    }
    std::vector<SocketDescriptor> listeners;
    const auto listenTo = [&](Ipv4 broadcast) {
        // Sockets on other addresses may have the same port, and then listen to the same broadcast address.
        SocketDescriptor socket;
        if (socket.setOption(SOL_SOCKET, SO_REUSEADDR, 1) &&
            acceptOnlyFromAdapter(socket, own->adapterIndex) && socket.bind({broadcast, local.port})) {
            listeners.push_back(std::move(socket));
        }
    };
    listenTo(kLimitedBroadcast);
    // A subnet of one or two addresses has no broadcast address.
    if (const Ipv4 hostBits = ~own->mask; hostBits > 1) {
        listenTo(own->address | hostBits);
    }
    return listeners;
}

} // namespace kelcam2::platform
