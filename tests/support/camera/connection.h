// A TCP connection between a test and camera_lab that carries whole messages.
#pragma once

#include <cstdint>
#include <optional>

#include "support/camera/protocol.h"

namespace kelcam2::test::cam {

class Connection {
public:
    // Connects to the lab, or throws.
    Connection();
    explicit Connection(int accepted);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Both fail when the other end has gone.
    bool send(const Message& message) const;
    std::optional<Message> receive() const;

private:
    bool receiveAll(Buffer& bytes) const;

    std::intptr_t socket_;
};

} // namespace kelcam2::test::cam
