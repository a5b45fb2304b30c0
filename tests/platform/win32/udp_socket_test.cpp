#include "platform/udp_socket.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>

#include "platform/clock.h"
#include "platform/win32/receive_cancel.h"
#include "support/camera/constants.h"
#include "support/socket_wait.h"
#include "support/wait.h"

namespace kelcam2::platform {
namespace {

using namespace std::chrono_literals;

constexpr Endpoint kHere{test::cam::kHost, 4000};

// What the receives of this program meet when their wait has ended.
enum class Cancel {
    Works,
    ComesTooLate, // the receive has just ended with a datagram
    FindsNothing, // as under a layered service provider that holds the receive on a handle of its own
    Fails,        // as under one that cannot cancel at all
};

std::atomic<Cancel> cancelOutcome{Cancel::Works};

void sendHere() {
    const auto sender = UdpSocket::open();
    sender->sendTo(kHere, std::array<std::uint8_t, 4>{});
}

} // namespace

// Takes the place of the platform's own.
bool cancelReceive(SOCKET socket, WSAOVERLAPPED& operation) {
    switch (cancelOutcome.load()) {
    case Cancel::Works:
        return CancelIoEx(reinterpret_cast<HANDLE>(socket), &operation) != 0;
    case Cancel::ComesTooLate:
        sendHere();
        // The system finds nothing to cancel once the datagram has ended the receive.
        EXPECT_EQ(WaitForSingleObject(operation.hEvent, static_cast<DWORD>(test::kPatience.count())),
                  WAIT_OBJECT_0);
        SetLastError(ERROR_NOT_FOUND);
        return false;
    case Cancel::FindsNothing:
        SetLastError(ERROR_NOT_FOUND);
        return false;
    case Cancel::Fails:
        break;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

namespace {

class WindowsUdpSocket : public testing::Test {
protected:
    WindowsUdpSocket() { EXPECT_TRUE(startSocketLibrary()); }
    ~WindowsUdpSocket() override {
        cancelOutcome = Cancel::Works;
        stopSocketLibrary();
    }

    // A receive on the socket at kHere whose wait runs out and meets the cancel given.
    static ReceiveResult receiveCancelledBy(Cancel cancel, UdpSocket& socket) {
        cancelOutcome = cancel;
        std::array<std::uint8_t, 8> buffer{};
        Datagram datagram;
        auto receive = std::async(std::launch::async, [&] { return socket.receive(buffer, 20ms, datagram); });
        if (!test::eventually([&] { return receive.wait_for(0s) == std::future_status::ready; })) {
            ADD_FAILURE() << "the receive still waits";
            sendHere();
        }
        const ReceiveResult result = receive.get();
        cancelOutcome = Cancel::Works;
        return result;
    }
};

TEST_F(WindowsUdpSocket, AReceiveThatCannotBeCancelledEndsAndClosesItsSocket) {
    // An interrupt ends the wait as the time-out does.
    struct Case {
        Cancel cancel;
        ReceiveResult result;
    };
    for (const Case& c :
         {Case{Cancel::Fails, ReceiveResult::Failed}, Case{Cancel::FindsNothing, ReceiveResult::Failed},
          Case{Cancel::ComesTooLate, ReceiveResult::Received}}) {
        SCOPED_TRACE(static_cast<int>(c.cancel));
        const auto socket = UdpSocket::open();
        ASSERT_TRUE(socket->bind(kHere));
        EXPECT_EQ(receiveCancelledBy(c.cancel, *socket), c.result);

        const bool open = c.result == ReceiveResult::Received;
        std::array<std::uint8_t, 8> buffer{};
        Datagram datagram;
        EXPECT_EQ(socket->sendTo(kHere, std::array<std::uint8_t, 1>{}) == SendResult::Sent, open);
        EXPECT_EQ(socket->receive(buffer, 0ms, datagram) == ReceiveResult::Received, open);
    }
}

TEST_F(WindowsUdpSocket, AWaitOnSeveralSocketsPassesOverOneWhoseReceiveCouldNotBeCancelled) {
    const auto closed = UdpSocket::open();
    ASSERT_TRUE(closed->bind(kHere));
    ASSERT_EQ(receiveCancelledBy(Cancel::FindsNothing, *closed), ReceiveResult::Failed);
    test::expectWaitPassesOver(*closed, {test::cam::kHost, kHere.port + 1});
}

} // namespace
} // namespace kelcam2::platform
