#include "transport/network/force_ip.h"

#include <algorithm>
#include <chrono>

#include "settings/settings.h"
#include "transport/gvcp/commands.h"
#include "transport/network/adapter_list.h"
#include "transport/network/answer_wait.h"
#include "transport/network/discovery.h"

namespace kelcam2 {
namespace {

constexpr int kTries = 3;
constexpr std::chrono::milliseconds kAcknowledgeWait{3000};
constexpr std::chrono::milliseconds kVerificationWait{200};

struct Assignment {
    MacAddress mac;
    Ipv4 ip;
    Ipv4 mask;
    Ipv4 gateway;

    bool isShownBy(const EvisionDiscoveryAcknowledge& camera) const {
        return camera.getMacAddress() == mac && camera.getCurrentIp() == ip &&
               camera.getSubnetMask() == mask && camera.getGateway() == gateway;
    }
};

std::shared_ptr<NetworkAdapter> findAdapter(std::uint32_t index) {
    refreshAdapterIps();
    AdapterList adapters = listedAdapters();
    if (adapters.empty()) {
        adapters = getAdapters();
    }
    const auto found = std::ranges::find(adapters, index, &NetworkAdapter::getIndex);
    return found != adapters.end() ? *found : nullptr;
}

// The acknowledge may come from the old address or the new one, so only its id tells it.
EvisionStatus awaitAcknowledge(CommonSocketInterface& socket, std::uint16_t requestId) {
    AnswerWait wait(socket, kAcknowledgeWait);
    while (const auto datagram = wait.next()) {
        const auto header = GvcpHeader::parse(datagram->bytes);
        if (!header || header->id != requestId) {
            continue;
        }
        if (const auto status = EvisionForceIPAcknowledge(datagram->bytes).status();
            status != EV_PENDING_ACK) {
            return status;
        }
    }
    return wait.endStatus();
}

bool isTaken(const Assignment& assignment, const NetworkAdapter& adapter) {
    for (NetworkAdapterIp* entry : adapter.getUsableIpEntries()) {
        for (const auto& answer : adapter.discover(*entry, kVerificationWait).value_or(DiscoveryAnswers{})) {
            if (assignment.isShownBy(answer.acknowledge)) {
                return true;
            }
        }
    }
    return false;
}

EvisionStatus assign(const Assignment& assignment, const NetworkAdapter& adapter,
                     CommonSocketInterface& socket, Ipv4 broadcastAddress) {
    const EvisionForceIPCommand command(assignment.mac, assignment.ip, assignment.mask, assignment.gateway);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (const auto status = socket.sendBroadcast(broadcastAddress, command.bytes()); status != EV_OK) {
            return status;
        }
        if (const auto status = awaitAcknowledge(socket, command.requestId()); status != EV_ERR_TIMEOUT) {
            return status;
        }
        if (isTaken(assignment, adapter)) {
            return EV_OK;
        }
    }
    return EV_ERR_TIMEOUT;
}

} // namespace

EvisionStatus forceIp(std::uint32_t adapterIndex, const MacAddress& mac, Ipv4 ip, Ipv4 mask, Ipv4 gateway) {
    const auto adapter = findAdapter(adapterIndex);
    const auto entries = adapter ? adapter->getUsableIpEntries() : std::vector<NetworkAdapterIp*>{};
    if (entries.empty()) {
        return EV_ERR_NO_ADAPTER;
    }
    const NetworkAdapterIp& entry = *entries.front();
    EvisionStatus status = EV_OK;
    const auto socket =
        createSocket(SocketType::Plain, {kAnyAddress, kGvcpPort}, settings.controlSocketSize, status);
    if (socket) {
        // Unbound, it would broadcast on whichever adapter the system likes.
        status = socket->bind(0, entry.getIp());
    }
    if (status != EV_OK) {
        return status;
    }
    return assign({mac, ip, mask, gateway}, *adapter, *socket, adapter->getBroadcastAddress(entry));
}

} // namespace kelcam2
