#include "transport/network/discovery.h"

#include <algorithm>

#include "transport/gvcp/commands.h"
#include "transport/network/answer_wait.h"

namespace kelcam2 {
namespace {

// Every new camera lengthens the wait, so a device that answers under ever new names must not count for ever.
constexpr std::size_t kMostCameras = 1024;

bool sendRequest(RequestSocket& from, Ipv4 destination, LateAnswers lateAnswers) {
    if (!from.socket) {
        return false;
    }
    if (lateAnswers == LateAnswers::Drop) {
        from.socket->drain();
    }
    const EvisionDiscoveryCommand command(from.requestIds.next());
    return from.broadcast(destination, command.bytes()) == EV_OK;
}

std::optional<DiscoveryAnswer> nextValidAnswer(AnswerWait& wait) {
    while (const auto datagram = wait.next()) {
        const EvisionDiscoveryAcknowledge acknowledge(datagram->bytes);
        if (acknowledge.status() == EV_OK) {
            return DiscoveryAnswer{datagram->sender, acknowledge};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<DiscoveryAnswers> askAllCameras(RequestSocket& from, Ipv4 broadcastAddress,
                                              std::chrono::milliseconds timeout, LateAnswers lateAnswers) {
    const std::lock_guard lock(from.mutex);
    if (!sendRequest(from, broadcastAddress, lateAnswers)) {
        return std::nullopt;
    }
    DiscoveryAnswers answers;
    AnswerWait wait(*from.socket, timeout);
    while (const auto answer = nextValidAnswer(wait)) {
        if (std::ranges::none_of(answers, [&](const auto& seen) { return seen.isFromSameCamera(*answer); })) {
            answers.push_back(*answer);
            if (answers.size() == kMostCameras) {
                break;
            }
            wait.restart();
        }
    }
    return answers;
}

std::optional<DiscoveryAnswer> askOneCamera(RequestSocket& from, Ipv4 camera,
                                            std::chrono::milliseconds timeout) {
    const std::lock_guard lock(from.mutex);
    if (!sendRequest(from, camera, LateAnswers::Drop)) {
        return std::nullopt;
    }
    AnswerWait wait(*from.socket, timeout, camera);
    return nextValidAnswer(wait);
}

} // namespace kelcam2
