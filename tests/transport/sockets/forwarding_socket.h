// A socket that hands every call on to a real one, for a test that watches or changes what its caller
// does with a socket.
#pragma once

#include <memory>
#include <utility>

#include "transport/sockets/socket.h"

namespace kelcam2::test {

class ForwardingSocket : public CommonSocketInterface {
public:
    explicit ForwardingSocket(std::unique_ptr<CommonSocketInterface> inner) : inner_(std::move(inner)) {}

    // Gives the real socket back; nothing may be called after.
    std::unique_ptr<CommonSocketInterface> release() { return std::move(inner_); }

    EvisionStatus bind(std::uint16_t port, Ipv4 localAddress) override {
        return inner_->bind(port, localAddress);
    }
    EvisionStatus joinMulticast(std::uint16_t port, Ipv4 group, Ipv4 hostAddress) override {
        return inner_->joinMulticast(port, group, hostAddress);
    }
    std::uint16_t getLocalPort() override { return inner_->getLocalPort(); }
    void setRemotePort(std::uint16_t port) override { inner_->setRemotePort(port); }
    EvisionStatus send(Bytes bytes) override { return inner_->send(bytes); }
    EvisionStatus sendBroadcast(Ipv4 destination, Bytes bytes) override {
        return inner_->sendBroadcast(destination, bytes);
    }
    EvisionStatus recvFrom(MutableBytes buffer, const platform::Deadline& deadline, Ipv4 sender,
                           Datagram& datagram) override {
        return inner_->recvFrom(buffer, deadline, sender, datagram);
    }
    void drain() override { inner_->drain(); }
    EvisionStatus recv(std::chrono::milliseconds timeout, Datagram& datagram) override {
        return inner_->recv(timeout, datagram);
    }
    void interrupt() override { inner_->interrupt(); }
    platform::UdpSocket* systemSocket() override { return inner_->systemSocket(); }

private:
    std::unique_ptr<CommonSocketInterface> inner_;
};

} // namespace kelcam2::test
