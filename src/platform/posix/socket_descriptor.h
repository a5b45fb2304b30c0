// An owned UDP socket descriptor, and the calls on it that several files need.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

#include "platform/endpoint.h"

namespace kelcam2::platform {

inline sockaddr_in toSocketAddress(Endpoint endpoint) {
    return {.sin_family = AF_INET, .sin_port = htons(endpoint.port), .sin_addr = {htonl(endpoint.address)}};
}

inline Endpoint toEndpoint(const sockaddr_in& address) {
    return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

class SocketDescriptor {
public:
    SocketDescriptor() : descriptor_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)) {}
    SocketDescriptor(SocketDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    ~SocketDescriptor() {
        if (valid()) {
            close(descriptor_);
        }
    }

    bool valid() const { return descriptor_ >= 0; }
    int get() const { return descriptor_; }

    template <class Value>
    bool setOption(int level, int name, const Value& value) const {
        return setsockopt(descriptor_, level, name, &value, sizeof value) == 0;
    }

    bool bind(Endpoint local) const {
        const sockaddr_in address = toSocketAddress(local);
        return ::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

private:
    int descriptor_;
};

} // namespace kelcam2::platform
