#include "support/camera/connection.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>

namespace kelcam2::test::cam {
namespace {

#ifdef _WIN32
using Native = SOCKET;
constexpr int kSendFlags = 0;

Native openSocket() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    return socket(AF_INET, SOCK_STREAM, 0);
}

void closeSocket(Native socket) {
    closesocket(socket);
    WSACleanup();
}
#else
using Native = int;
constexpr int kSendFlags = MSG_NOSIGNAL;

Native openSocket() {
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

void closeSocket(Native socket) {
    close(socket);
}
#endif

// Repeats a send or a receive until all the bytes have passed.
template <class Transfer>
bool transferAll(Buffer& bytes, Transfer transfer) {
    for (std::size_t done = 0; done < bytes.size();) {
        errno = 0;
        const auto count =
            transfer(reinterpret_cast<char*>(&bytes[done]), static_cast<int>(bytes.size() - done));
        if (count > 0) {
            done += count;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace

Connection::Connection() : socket_(static_cast<std::intptr_t>(openSocket())) {
    sockaddr_in lab{};
    lab.sin_family = AF_INET;
    lab.sin_port = htons(kLabPort);
    lab.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(static_cast<Native>(socket_), reinterpret_cast<sockaddr*>(&lab), sizeof lab) != 0) {
        closeSocket(static_cast<Native>(socket_));
        throw std::runtime_error("camera_lab is not running: scripts/in-test-network did not find it");
    }
}

Connection::Connection(int accepted) : socket_(accepted) {}

Connection::~Connection() {
    closeSocket(static_cast<Native>(socket_));
}

bool Connection::send(const Message& message) const {
    Buffer frame;
    append<std::uint32_t>(frame, message.bytes().size());
    append(frame, message.bytes());
    return transferAll(frame, [this](char* data, int size) {
        return ::send(static_cast<Native>(socket_), data, size, kSendFlags);
    });
}

std::optional<Message> Connection::receive() const {
    Buffer bytes(sizeof(std::uint32_t));
    if (!receiveAll(bytes)) {
        return {};
    }
    bytes.resize(get<std::uint32_t>(bytes, 0));
    if (!receiveAll(bytes)) {
        return {};
    }
    return Message(std::move(bytes));
}

bool Connection::receiveAll(Buffer& bytes) const {
    return transferAll(
        bytes, [this](char* data, int size) { return recv(static_cast<Native>(socket_), data, size, 0); });
}

} // namespace kelcam2::test::cam
