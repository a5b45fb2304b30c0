// The way back to the camera for a handler that misses packets. The control client implements it.
#pragma once

#include <cstdint>

namespace kelcam2 {

class ResendSender {
public:
    // Called under the handler's lock, so it waits neither for the control channel nor for an answer.
    virtual void sendPacketResend(std::uint32_t channel, std::uint64_t blockId, std::uint32_t first,
                                  std::uint32_t last, bool extendedIds) = 0;

protected:
    ~ResendSender() = default;
};

} // namespace kelcam2
