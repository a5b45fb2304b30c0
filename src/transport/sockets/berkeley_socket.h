// The plain socket: a UDP socket of the operating system, with the transport's port search.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>

#include "platform/udp_socket.h"
#include "transport/sockets/socket.h"

namespace kelcam2 {

class BerkeleySocket : public CommonSocketInterface {
public:
    // Without a size the receive buffer stays as the system makes it.
    BerkeleySocket(Endpoint remote, std::optional<std::int32_t> receiveBufferSize);

    // Must have succeeded before anything else is called.
    EvisionStatus open();

    EvisionStatus bind(std::uint16_t port, Ipv4 localAddress) override;
    EvisionStatus joinMulticast(std::uint16_t port, Ipv4 group, Ipv4 hostAddress) override;
    std::uint16_t getLocalPort() override;
    void setRemotePort(std::uint16_t port) override { remotePort_ = port; }
    EvisionStatus send(Bytes bytes) override;
    EvisionStatus sendBroadcast(Ipv4 destination, Bytes bytes) override;
    EvisionStatus recvFrom(MutableBytes buffer, const platform::Deadline& deadline, Ipv4 sender,
                           Datagram& datagram) override;
    void drain() override;
    EvisionStatus recv(std::chrono::milliseconds timeout, Datagram& datagram) override;
    void interrupt() override;
    platform::UdpSocket* systemSocket() override { return socket_.get(); }

protected:
    Endpoint remote() const { return {remoteAddress_, remotePort_}; }
    platform::SendResult sendTo(Endpoint destination, Bytes bytes);

private:
    // Opens a fresh system socket, and puts it in the place of the present one if `prepare` succeeds.
    template <class Prepare>
    EvisionStatus replaceSocket(Prepare prepare);

    const Ipv4 remoteAddress_;
    std::atomic<std::uint16_t> remotePort_;
    const std::optional<std::int32_t> receiveBufferSize_;

    // Guards socket_ against being replaced under the calls that any thread may make.
    std::mutex socketMutex_;
    std::unique_ptr<platform::UdpSocket> socket_;
};

} // namespace kelcam2
