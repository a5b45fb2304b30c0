// The GVCP acknowledges. Each checks a received datagram of any length and never reads past its end.
// Only the discovery acknowledge keeps a copy; the others are views that must not outlive the datagram.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/adapter_table.h"
#include "platform/endpoint.h"
#include "transport/bytes.h"
#include "transport/gvcp/packet.h"
#include "transport/status.h"

namespace kelcam2 {

class EvisionAcknowledge {
public:
    // EV_OK, the camera's own status, EV_PENDING_ACK or EV_ERR_INVALID_ANSWER.
    EvisionStatus status() const { return status_; }

protected:
    explicit EvisionAcknowledge(EvisionStatus status) : status_(status) {}

private:
    EvisionStatus status_;
};

// The getters of an acknowledge that is not valid answer zeros and empty texts.
class EvisionDiscoveryAcknowledge : public EvisionAcknowledge {
public:
    explicit EvisionDiscoveryAcknowledge(Bytes datagram);

    MacAddress getMacAddress() const;
    std::string getMac() const; // "00_1a_2b_3c_4d_5e"
    Ipv4 getCurrentIp() const;
    Ipv4 getSubnetMask() const;
    Ipv4 getGateway() const;
    std::string getManufacturerName() const;
    std::string getModelName() const;
    std::string getManufacturerInfo() const;
    std::string getSerialNumber() const;
    std::string getUserDefinedName() const;

    // False when either is not valid.
    bool isSameMac(const EvisionDiscoveryAcknowledge& other) const;

private:
    static constexpr std::size_t kFullSize = 256;

    std::array<std::uint8_t, kFullSize> datagram_{};
};

class EvisionForceIPAcknowledge : public EvisionAcknowledge {
public:
    explicit EvisionForceIPAcknowledge(Bytes datagram);
};

class EvisionReadregAcknowledge : public EvisionAcknowledge {
public:
    explicit EvisionReadregAcknowledge(Bytes datagram);

    // The first value, in host order. EV_ERR_INVALID_ARGUMENT when there is none.
    EvisionStatus getValue(std::uint32_t& value) const;

private:
    Bytes values_;
};

class EvisionWriteregAcknowledge : public EvisionAcknowledge {
public:
    explicit EvisionWriteregAcknowledge(Bytes datagram);
};

class EvisionReadmemAcknowledge : public EvisionAcknowledge {
public:
    explicit EvisionReadmemAcknowledge(Bytes datagram);

    // Fills all of the data, or answers EV_ERR_INVALID_ANSWER: for another address, or too few bytes.
    EvisionStatus getData(std::uint32_t address, MutableBytes data) const;

private:
    Bytes payload_;
};

class EvisionWritememAcknowledge : public EvisionAcknowledge {
public:
    explicit EvisionWritememAcknowledge(Bytes datagram);
};

// How much longer the camera needs. Nothing unless the datagram is a PENDING_ACK that holds this time.
std::optional<std::chrono::milliseconds> timeToCompletion(Bytes datagram);

} // namespace kelcam2
