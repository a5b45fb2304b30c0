#include "transport/sockets/socket.h"

#include <vector>

#include "platform/udp_socket.h"
#include "transport/sockets/filter_drivers.h"
#include "transport/sockets/filter_socket.h"
#include "transport/sockets/test_socket.h"

namespace kelcam2 {

std::unique_ptr<CommonSocketInterface> createSocket(SocketType type, Endpoint remote,
                                                    std::int32_t receiveBufferSize, EvisionStatus& status) {
    std::unique_ptr<BerkeleySocket> socket;
    switch (type) {
    case SocketType::Plain:
        socket = std::make_unique<BerkeleySocket>(remote, receiveBufferSize);
        break;
    case SocketType::Filter:
        if (!isAnyFilterDriverInstalled()) {
            status = EV_ERR_NOT_AVAILABLE;
            return nullptr;
        }
        socket = std::make_unique<FilterSocket>(remote);
        break;
    case SocketType::Test:
        socket = std::make_unique<TestSocket>(remote, receiveBufferSize);
        break;
    }
    status = socket ? socket->open() : EV_ERR_INVALID_ARGUMENT;
    if (status != EV_OK) {
        return nullptr;
    }
    return socket;
}

bool waitForDatagram(std::span<CommonSocketInterface* const> sockets, const platform::Deadline& deadline) {
    std::vector<platform::UdpSocket*> systemSockets;
    for (CommonSocketInterface* socket : sockets) {
        platform::UdpSocket* systemSocket = socket->systemSocket();
        if (systemSocket == nullptr) {
            return true;
        }
        systemSockets.push_back(systemSocket);
    }
    return platform::UdpSocket::waitForAny(systemSockets, deadline.remaining());
}

} // namespace kelcam2
