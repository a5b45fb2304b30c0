#include "transport/network/action_command.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "support/started_network.h"
#include "support/test_network.h"
#include "support/wait.h"
#include "transport/sockets/forwarding_socket.h"

namespace kelcam2::test {
namespace {

// Stands in for the action socket of a host address while it lives. It counts the receives, and holds up
// the command's broadcast until the given number of answers has arrived.
class WatchedActionSocket {
public:
    WatchedActionSocket(RequestSocket& request, std::size_t heldAnswers) : request_(request) {
        const std::lock_guard lock(request_.mutex);
        auto socket = std::make_unique<Socket>(std::move(request_.socket), heldAnswers);
        socket_ = socket.get();
        request_.socket = std::move(socket);
    }
    ~WatchedActionSocket() {
        const std::lock_guard lock(request_.mutex);
        request_.socket = socket_->release();
    }
    WatchedActionSocket(const WatchedActionSocket&) = delete;
    WatchedActionSocket& operator=(const WatchedActionSocket&) = delete;

    int receives() const { return socket_->receives; }

private:
    class Socket final : public ForwardingSocket {
    public:
        Socket(std::unique_ptr<CommonSocketInterface> inner, std::size_t heldAnswers)
            : ForwardingSocket(std::move(inner)), heldAnswers_(heldAnswers) {}

        EvisionStatus sendBroadcast(Ipv4 destination, Bytes bytes) override {
            const EvisionStatus status = ForwardingSocket::sendBroadcast(destination, bytes);
            const platform::Deadline patience(kPatience);
            std::array<std::uint8_t, 576> buffer{};
            Datagram answer;
            while (held_.size() < heldAnswers_ &&
                   ForwardingSocket::recvFrom(buffer, patience, kAnyAddress, answer) == EV_OK) {
                held_.push_back({{answer.bytes.begin(), answer.bytes.end()}, answer.sender});
            }
            return status;
        }

        EvisionStatus recvFrom(MutableBytes buffer, const platform::Deadline& deadline, Ipv4 sender,
                               Datagram& datagram) override {
            ++receives;
            if (held_.empty()) {
                return ForwardingSocket::recvFrom(buffer, deadline, sender, datagram);
            }
            const Held& answer = held_.front();
            const std::size_t size = std::min(buffer.size(), answer.bytes.size());
            std::copy_n(answer.bytes.begin(), size, buffer.begin());
            datagram = {buffer.first(size), answer.sender};
            held_.pop_front();
            return EV_OK;
        }

        int receives = 0;

    private:
        struct Held {
            std::vector<std::uint8_t> bytes;
            Endpoint sender;
        };

        const std::size_t heldAnswers_;
        std::deque<Held> held_;
    };

    RequestSocket& request_;
    Socket* socket_ = nullptr;
};

class ActionCommand : public StartedNetwork {
protected:
    ActionCommand() { getAdapters(); }

    static RequestSocket& actionSocket(Ipv4 hostAddress) {
        for (NetworkAdapterIp* entry : adapter(hostAddress)->getIpEntries()) {
            if (entry->getIp() == hostAddress) {
                return entry->actionSocket();
            }
        }
        throw std::runtime_error("no entry has this address");
    }

    static EvisionStatus send(std::vector<Ipv4> from, std::vector<Ipv4> awaited,
                              std::chrono::milliseconds wait = kPatience) {
        return sendActionCommand({.interfaceAddresses = std::move(from),
                                  .deviceAcknowledges = std::move(awaited),
                                  .groupMask = 1,
                                  .wait = wait});
    }

    TestNetwork network_;
    TestCamera camera_;
};

TEST_F(ActionCommand, CollectsTheAcknowledgesOfCamerasOnSeveralAdapters) {
    network_.addSecondAdapter();
    ASSERT_TRUE(eventually([] { return findAdapter(cam::kSecondHost) != nullptr; }));
    TestCamera slow;
    const TestCamera far({.link = cam::Link::Second});
    slow.inject({.kind = cam::Fault::Delay, .delay = std::chrono::milliseconds(50)});

    EXPECT_EQ(send({cam::kHost, cam::kSecondHost}, {camera_.address(), slow.address(), far.address()}),
              EV_OK);
    EXPECT_EQ(camera_.actionsTaken(), 1U);
    EXPECT_EQ(far.actionsTaken(), 1U);

    EXPECT_EQ(send({cam::kHost, cam::kHost}, {camera_.address(), camera_.address()}), EV_OK);
}

TEST_F(ActionCommand, ReportsMissingAndRefusingAcknowledges) {
    TestCamera late;
    EXPECT_EQ(send({cam::kHost}, {}, {}), EV_OK);
    EXPECT_EQ(send({cam::kHost}, {camera_.address()}, {}), EV_ERR_TIMEOUT);
    EXPECT_EQ(send({cam::kHost}, {camera_.address(), camera_.address()}, kDiscoveryWait), EV_ERR_TIMEOUT);

    camera_.inject({.kind = cam::Fault::Refuse});
    late.inject({.kind = cam::Fault::Delay, .delay = kDiscoveryWait});
    EXPECT_EQ(send({cam::kHost}, {late.address()}), EV_ERR_INVALID_ANSWER);

    camera_.inject({.kind = cam::Fault::Trickle, .delay = std::chrono::milliseconds(1)});
    EXPECT_EQ(send({cam::kHost}, {camera_.address()}, kDiscoveryWait), EV_ERR_TIMEOUT);
}

// The acknowledges have all arrived on one socket when the collection begins. One round takes them all,
// and looks at the silent socket once at most, not once for each acknowledge.
TEST_F(ActionCommand, TakesAllTheAcknowledgesThatHaveArrivedInOneRound) {
    network_.addSecondAdapter();
    ASSERT_TRUE(eventually([] { return findAdapter(cam::kSecondHost) != nullptr; }));
    const TestCamera second;
    const TestCamera third;
    const WatchedActionSocket answered(actionSocket(cam::kHost), 3);
    const WatchedActionSocket silent(actionSocket(cam::kSecondHost), 0);

    EXPECT_EQ(send({cam::kSecondHost, cam::kHost}, {camera_.address(), second.address(), third.address()}),
              EV_OK);
    EXPECT_GE(answered.receives(), 3);
    EXPECT_LE(silent.receives(), 1);
}

TEST_F(ActionCommand, ThatSentNothingIsNoSuccess) {
    EXPECT_EQ(send({}, {}), EV_ERR_NO_ADAPTER);
    EXPECT_EQ(send({cam::kSecondHost}, {}), EV_ERR_NO_ADAPTER);

    network_.addSecondAdapter();
    adapter(cam::kSecondHost);
    network_.removeSecondAdapter();
    EXPECT_EQ(send({cam::kSecondHost}, {}), EV_ERR_SEND);
    EXPECT_EQ(send({cam::kHost, cam::kSecondHost}, {camera_.address()}), EV_OK);
}

TEST_F(ActionCommand, SendersOnSeveralThreadsEachGetTheirAcknowledges) {
    std::vector<std::future<void>> senders(3);
    for (auto& sender : senders) {
        sender = std::async(std::launch::async, [address = camera_.address()] {
            for (int round = 0; round < 20; ++round) {
                ASSERT_EQ(send({cam::kHost}, {address}), EV_OK);
            }
        });
    }
}

} // namespace
} // namespace kelcam2::test
