// The optional parts of the protocol that are switched on while a camera is open. The camera works
// without them, so a failure is only a warning in the trace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "transport/gvcp/capabilities.h"

namespace kelcam2 {

class EvisionDevice;

// Whether a GVCP configuration stops the heartbeat: a camera that cannot do without one ignores the bit.
bool disablesHeartbeat(const Capabilities& capabilities, std::uint32_t gvcpConfiguration);

class ProtocolOptions {
public:
    ProtocolOptions(EvisionDevice& client, std::string traceName);

    // Extended status codes, 64-bit block ids and PENDING_ACK, as far as the camera has them. Needs control.
    void enable() const;
    // Leaves the camera fit for an application that knows neither PENDING_ACK nor 64-bit block ids.
    void restore() const;

    // Makes the client wait as long as the camera may take to announce a late answer.
    void adoptPendingTimeout() const;

    bool isHeartbeatDisabled() const;
    std::optional<std::uint32_t> readHeartbeatTimeout() const;

private:
    void enableExtendedStatus() const;
    void enable64BitBlockIds() const;
    void switchPendingAck(bool on) const;

    std::optional<std::uint32_t> read(std::uint32_t address, const char* failure) const;
    bool succeeded(EvisionStatus status, const char* operation, const char* failure) const;

    EvisionDevice& client_;
    const Capabilities capabilities_;
    const std::string traceName_;
};

} // namespace kelcam2
