#include "transport/network/action_command.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "transport/gvcp/commands.h"
#include "transport/network/adapter_list.h"
#include "transport/network/answer_wait.h"
#include "transport/network/network_adapter_ip.h"

namespace kelcam2 {
namespace {

constexpr std::uint16_t kErrorBit = 0x8000;

// The action sockets of one command. They are its own from before the first send to the last acknowledge.
class ActionExchange {
public:
    explicit ActionExchange(const ActionRequest& request);

    // EV_OK when at least one packet went out.
    EvisionStatus send();
    EvisionStatus collectAcknowledges();

private:
    struct Use {
        std::unique_lock<std::mutex> lock;
        std::vector<std::uint16_t> requestIds;
    };

    void addSenders(Ipv4 hostAddress);
    // Takes the acknowledges that have arrived, without waiting for more.
    void takeArrived(CommonSocketInterface& socket, const Use& use);

    const ActionRequest& request_;
    const AdapterList adapters_ = listedAdapters(); // keeps the sockets alive
    std::vector<RequestSocket*> senders_;           // in the order of the request, repeats included
    std::map<RequestSocket*, Use> uses_;
    std::vector<CommonSocketInterface*> sockets_; // those of the uses, waited on together
    std::vector<Ipv4> awaited_;
    bool refused_ = false;
};

ActionExchange::ActionExchange(const ActionRequest& request)
    : request_(request), awaited_(request.deviceAcknowledges) {
    for (const Ipv4 hostAddress : request.interfaceAddresses) {
        addSenders(hostAddress);
    }
    // The map's order is the same for every command, so two cannot wait for each other.
    for (auto& [sender, use] : uses_) {
        use.lock = std::unique_lock(sender->mutex);
        sender->socket->drain();
        sockets_.push_back(sender->socket.get());
    }
}

void ActionExchange::addSenders(Ipv4 hostAddress) {
    for (const auto& adapter : adapters_) {
        for (NetworkAdapterIp* entry : adapter->getIpEntries()) {
            if (entry->getIp() == hostAddress && entry->actionSocket().socket) {
                senders_.push_back(&entry->actionSocket());
                uses_.try_emplace(senders_.back());
            }
        }
    }
}

EvisionStatus ActionExchange::send() {
    std::optional<std::uint64_t> time;
    if (request_.actionTime >= 0) {
        time = static_cast<std::uint64_t>(request_.actionTime);
    }
    EvisionStatus result = EV_ERR_NO_ADAPTER;
    for (RequestSocket* sender : senders_) {
        const EvisionActionCommand command(sender->requestIds.next(), request_.deviceKey, request_.groupKey,
                                           request_.groupMask, request_.wait.count() != 0, time);
        const EvisionStatus status = sender->broadcast(kLimitedBroadcast, command.bytes());
        uses_.at(sender).requestIds.push_back(command.requestId());
        if (result != EV_OK) {
            result = status;
        }
    }
    return result;
}

EvisionStatus ActionExchange::collectAcknowledges() {
    const platform::Deadline deadline(request_.wait);
    // The last round begins after the deadline, so it sees all that came in time.
    for (bool lastRound = false; !lastRound && !awaited_.empty();) {
        lastRound = deadline.passed();
        for (const auto& [sender, use] : uses_) {
            takeArrived(*sender->socket, use);
        }
        // One wait for all: on Windows each wait lasts at least to the next tick of the system's timer.
        if (!lastRound && !awaited_.empty()) {
            waitForDatagram(sockets_, deadline);
        }
    }
    if (!awaited_.empty()) {
        return EV_ERR_TIMEOUT;
    }
    return refused_ ? EV_ERR_INVALID_ANSWER : EV_OK;
}

void ActionExchange::takeArrived(CommonSocketInterface& socket, const Use& use) {
    AnswerWait wait(socket, std::chrono::milliseconds::zero());
    while (!awaited_.empty()) {
        const auto datagram = wait.next();
        if (!datagram) {
            return;
        }
        const auto header = GvcpHeader::parse(datagram->bytes);
        if (!header || std::ranges::count(use.requestIds, header->id) == 0) {
            continue;
        }
        if ((header->status & kErrorBit) != 0) {
            refused_ = true;
        } else if (const auto camera = std::ranges::find(awaited_, datagram->sender.address);
                   camera != awaited_.end()) {
            awaited_.erase(camera);
        }
    }
}

} // namespace

EvisionStatus sendActionCommand(const ActionRequest& request) {
    ActionExchange exchange(request);
    const EvisionStatus status = exchange.send();
    return status == EV_OK ? exchange.collectAcknowledges() : status;
}

} // namespace kelcam2
