#include <atomic>
#include <future>
#include <thread>

#include "support/test_network.h"
#include "transport/sockets/forwarding_socket.h"
#include "transport/sockets/socket_fixture.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;
using platform::Deadline;
using PlainSocket = SocketFixture;

constexpr Endpoint kHere{kLoopbackAddress, 4000};
constexpr Endpoint kPeer{kLoopbackAddress, 4001};
constexpr Endpoint kStranger{cam::kHost, 4002};
constexpr std::chrono::milliseconds kLongestTimeout{0xFFFFFFFF};

TEST_F(PlainSocket, TakesTheFirstFreePortAndMovesOnlyWhenTheNewOneCanBeHad) {
    const auto first = makeBound({cam::kHost, 0});
    const auto second = makeBound({cam::kHost, 0});
    EXPECT_EQ(first->getLocalPort(), 50000);
    EXPECT_EQ(second->getLocalPort(), 50001);

    EXPECT_EQ(second->bind(50000, cam::kHost), EV_ERR_SOCKET);
    // No port can be had on an address that the host lacks, except under Wine, so the search gives up at
    // the first.
    if (const auto elsewhere = platform::UdpSocket::open()->bind({cam::kSecondHost, 4000}); !elsewhere) {
        EXPECT_EQ(elsewhere.outcome, platform::BindOutcome::Failed);
        EXPECT_EQ(second->bind(0, cam::kSecondHost), EV_ERR_SOCKET);
    }
    EXPECT_EQ(second->getLocalPort(), 50001);

    EXPECT_EQ(first->bind(4000, cam::kHost), EV_OK);
    EXPECT_EQ(make({cam::kHost, 4000})->send(ByteVector{7}), EV_OK);
    EXPECT_EQ(next(*first), ByteVector{7});
    EXPECT_EQ(make()->getLocalPort(), 50000) << "the old port is free again, and asking binds";
}

TEST_F(PlainSocket, SendsToItsRemoteEndAndTellsWhyItCannot) {
    const auto peer = makeBound(kPeer);
    const auto socket = makeBound(kHere, {kPeer.address, 9});
    EXPECT_EQ(socket->send(ByteVector{1}), EV_OK);
    EXPECT_EQ(next(*socket, 50ms), ByteVector{}) << "an unreachable port is no receive error";

    socket->setRemotePort(kPeer.port);
    EXPECT_EQ(socket->send(ByteVector{1, 2, 3}), EV_OK);
    std::array<std::uint8_t, 2> tooShort{};
    Datagram datagram;
    ASSERT_EQ(peer->recvFrom(tooShort, Deadline(kPatience), kHere.address, datagram), EV_OK);
    EXPECT_EQ(copyOf(datagram.bytes), (ByteVector{1, 2}));
    EXPECT_EQ(datagram.sender, kHere);

    EXPECT_EQ(peer->send(ByteVector{1}), EV_ERR_NOT_CONNECTED);
    EXPECT_EQ(socket->send(ByteVector(70'000)), EV_ERR_SEND);
    EXPECT_EQ(socket->sendBroadcast(kPeer.address, ByteVector(70'000)), EV_ERR_MESSAGE_TOO_LONG);
}

TEST_F(PlainSocket, AFloodFromAStrangerNeitherAnswersNorProlongsAWait) {
    const auto socket = makeBound({kAnyAddress, kHere.port});
    const auto stranger = makeBound(kStranger, {cam::kHost, kHere.port});
    std::array<std::uint8_t, 8> buffer{};
    Datagram datagram;

    ASSERT_EQ(stranger->send(ByteVector{1}), EV_OK);
    ASSERT_EQ(makeBound(kPeer, kHere)->send(ByteVector{2}), EV_OK);
    ASSERT_EQ(socket->recvFrom(buffer, Deadline(kPatience), kPeer.address, datagram), EV_OK);
    EXPECT_EQ(copyOf(datagram.bytes), ByteVector{2});

    const Deadline patience(kPatience);
    std::jthread flood([&](const std::stop_token& stop) {
        while (!stop.stop_requested() && !patience.passed()) {
            // A send that fails only thins the flood.
            (void)stranger->send(ByteVector{1});
        }
    });
    const Deadline deadline(200ms);
    EXPECT_EQ(socket->recvFrom(buffer, deadline, kPeer.address, datagram), EV_ERR_TIMEOUT);
    EXPECT_TRUE(deadline.passed());
    socket->drain();
    EXPECT_FALSE(patience.passed());
}

TEST_F(PlainSocket, ADrainDropsWhatWaitsAndAPassedDeadlineStillYieldsIt) {
    const auto socket = makeBound(kHere);
    const auto peer = makeBound(kPeer, kHere);
    for (const std::size_t size : {1, 40, 0, 40}) {
        ASSERT_EQ(peer->send(ByteVector(size, 5)), EV_OK);
    }
    EXPECT_TRUE(eventually([&] { return next(*socket, 0ms) == ByteVector{5}; }));
    socket->drain();
    ASSERT_EQ(peer->send(ByteVector{6}), EV_OK);
    EXPECT_EQ(next(*socket), ByteVector{6});
}

TEST_F(PlainSocket, AStreamArrivesInOrderWithEachSizeAndSender) {
    const auto socket = makeBound({kAnyAddress, kHere.port});
    const std::array senders{makeBound(kPeer, kHere), makeBound(kStranger, {cam::kHost, kHere.port})};
    const auto packet = [](std::uint8_t i) {
        return ByteVector(i == 33 ? platform::UdpSocket::kLongestStreamDatagram : i * 3U, i);
    };
    constexpr std::uint8_t kCount = 70; // more than two batches
    for (std::uint8_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(senders[i % 2]->send(packet(i)), EV_OK);
    }
    Datagram datagram;
    for (std::uint8_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(socket->recv(kLongestTimeout, datagram), EV_OK);
        EXPECT_EQ(copyOf(datagram.bytes), packet(i));
        EXPECT_EQ(datagram.sender, i % 2 == 0 ? kPeer : kStranger);
    }
    EXPECT_EQ(socket->recv(0ms, datagram), EV_ERR_TIMEOUT);
    const Deadline deadline(30ms);
    EXPECT_EQ(socket->recv(30ms, datagram), EV_ERR_TIMEOUT);
    EXPECT_TRUE(deadline.passed());
}

TEST_F(PlainSocket, AWaitOnSeveralEndsWhenOneHasADatagramOrOneCannotBeWaitedOn) {
    class Unwaitable final : public ForwardingSocket {
    public:
        using ForwardingSocket::ForwardingSocket;
        platform::UdpSocket* systemSocket() override { return nullptr; }
    };
    const auto quiet = makeBound(kHere);
    const auto busy = makeBound(kPeer);
    const std::array both{quiet.get(), busy.get()};
    EXPECT_FALSE(waitForDatagram(both, Deadline(0ms)));
    ASSERT_EQ(make(kPeer)->send(ByteVector{1}), EV_OK);
    EXPECT_TRUE(waitForDatagram(both, Deadline(kPatience)));
    EXPECT_EQ(next(*busy, 0ms), ByteVector{1});

    Unwaitable unwaitable(make());
    const std::array<CommonSocketInterface*, 2> withUnwaitable{quiet.get(), &unwaitable};
    EXPECT_TRUE(waitForDatagram(withUnwaitable, Deadline(0ms))) << "it is to be looked at";
}

TEST_F(PlainSocket, AnInterruptEndsTheLongestWaitAndEveryLaterOne) {
    for (const bool streamed : {true, false}) {
        const auto socket = makeBound({cam::kHost, 0}, {kAnyAddress, 9});
        ASSERT_EQ(socket->sendBroadcast(kLimitedBroadcast, ByteVector{1}), EV_OK);
        const auto receive = [&] {
            std::array<std::uint8_t, 8> buffer{};
            Datagram datagram;
            return streamed ? socket->recv(kLongestTimeout, datagram)
                            : socket->recvFrom(buffer, Deadline(kLongestTimeout), kAnyAddress, datagram);
        };
        auto waiting = std::async(std::launch::async, receive);
        EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
        socket->interrupt();
        EXPECT_EQ(waiting.get(), EV_ERR_SOCKET);
        EXPECT_EQ(receive(), EV_ERR_SOCKET);
    }
}

TEST_F(PlainSocket, OtherThreadsKeepSendingWhileItMovesToAnotherPort) {
    const auto socket = makeBound({kLoopbackAddress, 0}, kPeer);
    std::atomic<int> sent{0};
    std::jthread sender([&](const std::stop_token& stop) {
        for (; !stop.stop_requested(); ++sent) {
            EXPECT_EQ(socket->send(ByteVector{1}), EV_OK);
            std::this_thread::yield();
        }
    });
    ASSERT_TRUE(eventually([&] { return sent > 0; }));
    for (int move = 0; move < 20; ++move) {
        EXPECT_EQ(socket->bind(0, kLoopbackAddress), EV_OK);
    }
}

// Each broadcast switches the socket's broadcast option on and off again around its send.
TEST_F(PlainSocket, BroadcastsFromSeveralThreadsAllLeaveWhileItMovesToAnotherPort) {
    const auto socket = makeBound({cam::kHost, 0}, {kAnyAddress, 9});
    std::atomic<int> sent{0};
    std::jthread broadcaster([&](const std::stop_token& stop) {
        for (; !stop.stop_requested(); ++sent) {
            EXPECT_EQ(socket->sendBroadcast(kLimitedBroadcast, ByteVector{1}), EV_OK);
        }
    });
    ASSERT_TRUE(eventually([&] { return sent > 0; }));
    for (int round = 0; round < 10000; ++round) {
        EXPECT_EQ(socket->sendBroadcast(kLimitedBroadcast, ByteVector{2}), EV_OK);
        if (round % 500 == 0) {
            EXPECT_EQ(socket->bind(0, cam::kHost), EV_OK);
        }
    }
}

TEST_F(PlainSocket, HearsTheBroadcastAnswersOfItsOwnAdapterOnly) {
    TestNetwork network;
    network.addSecondAdapter();
    const auto first = makeBound({cam::kHost, 4000}, {kAnyAddress, 9});
    const auto second = makeBound({cam::kSecondHost, 4000}, {kAnyAddress, 9});
    ASSERT_EQ(first->sendBroadcast(kLimitedBroadcast, ByteVector{0}), EV_OK);
    ASSERT_EQ(second->sendBroadcast(kLimitedBroadcast, ByteVector{0}), EV_OK);

    const cam::Peer foreign{cam::ip(10, 1, 2, 3), cam::kControlPort};
    std::uint8_t mark = 0;
    for (const Ipv4 destination : {kLimitedBroadcast, cam::kHost | ~cam::kMask, cam::kHost}) {
        network.send({foreign, {destination, 4000}, {++mark}});
        EXPECT_EQ(next(*first), ByteVector{mark});
    }
    network.send({foreign, {kLimitedBroadcast, 4000}, {++mark}, cam::Link::Second});
    EXPECT_EQ(next(*second), ByteVector{mark});
    EXPECT_EQ(next(*first, 0ms), ByteVector{});
}

TEST_F(PlainSocket, MulticastListenersShareAGivenPortButNeverASearchedOne) {
    constexpr Ipv4 kGroup = cam::ip(239, 255, 255, 255);
    const auto first = make();
    const auto listener = make();
    const auto other = make();
    EXPECT_EQ(first->joinMulticast(0, cam::ip(224, 0, 0, 0), cam::kHost), EV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(first->joinMulticast(0, cam::ip(240, 0, 0, 0), cam::kHost), EV_ERR_OUT_OF_RANGE);
    ASSERT_EQ(first->joinMulticast(0, kGroup, cam::kHost), EV_OK);
    ASSERT_EQ(listener->joinMulticast(60001, kGroup, cam::kHost), EV_OK);
    ASSERT_EQ(other->joinMulticast(0, kGroup, cam::kHost), EV_OK);
    EXPECT_EQ(first->getLocalPort(), 60001);
    EXPECT_EQ(other->getLocalPort(), 60002);

    TestNetwork network;
    network.send({.to = {kGroup, 60001}, .bytes = {1}});
    network.send({.to = {kGroup, 60002}, .bytes = {2}});
    EXPECT_EQ(next(*first), ByteVector{1});
    EXPECT_EQ(next(*listener), ByteVector{1});
    EXPECT_EQ(next(*other), ByteVector{2});
}

} // namespace
} // namespace kelcam2::test
