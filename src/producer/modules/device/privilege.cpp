#include "producer/modules/device/privilege.h"

#include "platform/text.h"
#include "producer/core/last_error.h"
#include "transport/gvcp/device.h"

namespace kelcam2 {
namespace {

using Outcome = std::variant<RemoteAccessState, Refusal>;
using FailureText = platform::Format<GC_ERROR>;

std::optional<Refusal> clearChannelPort(EvisionDevice& client, std::uint32_t address, FailureText readFailure,
                                        FailureText writeFailure) {
    const auto refusal = [](FailureText text, EvisionStatus status) {
        const GC_ERROR code = gvcpStatusToGenTLError(status);
        return Refusal{code, formatString(text, code)};
    };
    std::uint32_t port = 0;
    if (const EvisionStatus status = client.readReg(address, port); status != EV_OK) {
        return refusal(readFailure, status);
    }
    if (const EvisionStatus status = port != 0 ? client.writeReg(address, 0) : EV_OK; status != EV_OK) {
        return refusal(writeFailure, status);
    }
    return std::nullopt;
}

// After a switch-over the camera still sends its images and events to the previous controller.
std::optional<Refusal> releaseChannels(EvisionDevice& client) {
    const std::uint32_t channels = client.getCapabilities().streamChannelCount;
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
        if (auto refusal =
                clearChannelPort(client, bootstrap::ofChannel(bootstrap::kStreamPort, channel),
                                 "switch over failed. Reading stream channel port failed with 0x%x",
                                 "switch over failed. Writing stream channel port failed with 0x%x")) {
            return refusal;
        }
    }
    return clearChannelPort(client, bootstrap::kMessagePort,
                            "switch over failed. Reading message channel port failed with 0x%x",
                            "switch over failed. Writing message channel port failed with 0x%x");
}

Outcome switchOver(EvisionDevice& client, std::optional<std::uint16_t> key) {
    if (key) {
        const EvisionStatus status = client.writeCCP(std::uint32_t{*key} << bootstrap::kSwitchoverKeyShift |
                                                     bootstrap::kControlWithSwitchover);
        if (status != EV_OK) {
            return Refusal{gvcpStatusToGenTLError(status), "switch over failed."};
        }
    } else if (client.writeCCP(bootstrap::kControlAccess) != EV_OK) {
        return Refusal{GC_ERR_ACCESS_DENIED,
                       "Open device with control access failed. Device is currently in "
                       "control with switch over enabled."};
    }
    if (auto refusal = releaseChannels(client)) {
        return *std::move(refusal);
    }
    return key ? RemoteAccessState::Switchover : RemoteAccessState::Control;
}

} // namespace

Outcome takeAccess(EvisionDevice& client, DEVICE_ACCESS_FLAGS access,
                   std::optional<std::uint16_t> switchoverKey) {
    client.setReachable();
    std::uint32_t privilege = 0;
    if (client.readCapabilities() != EV_OK || client.readCCP(privilege) != EV_OK) {
        return Refusal{GC_ERR_ACCESS_DENIED,
                       "Open device failed. Possibly the device is opened exclusive by an "
                       "other application or the device is in a wrong subnet."};
    }
    if (access == DEVICE_ACCESS_READONLY) {
        return RemoteAccessState::ReadOnly;
    }
    if (access == DEVICE_ACCESS_EXCLUSIVE) {
        if (client.writeCCP(bootstrap::kExclusiveAccess) != EV_OK) {
            return Refusal{GC_ERR_ACCESS_DENIED, "Open device with exclusive access failed."};
        }
        return RemoteAccessState::Exclusive;
    }
    if (privilege == bootstrap::kControlWithSwitchover &&
        client.getCapabilities().hasGvcp(bootstrap::kHasSwitchover)) {
        return switchOver(client, switchoverKey);
    }
    if (client.writeCCP(bootstrap::kControlAccess) != EV_OK) {
        return Refusal{GC_ERR_ACCESS_DENIED, "Open device with control access failed."};
    }
    return RemoteAccessState::Control;
}

DEVICE_ACCESS_STATUS probeAccess(EvisionDevice& client) {
    // A camera that does not answer counts as free, so that the consumer tries an open and learns why.
    std::uint32_t privilege = bootstrap::kNoPrivilege;
    if (client.readCCP(privilege) == EV_DEVICE_ACCESS_DENIED) {
        // Under another host's exclusive access even reading is refused.
        return DEVICE_ACCESS_STATUS_NOACCESS;
    }
    switch (privilege) {
    case bootstrap::kNoPrivilege:
        return DEVICE_ACCESS_STATUS_READWRITE;
    case bootstrap::kControlAccess:
    case bootstrap::kControlWithSwitchover:
        return DEVICE_ACCESS_STATUS_READONLY;
    default:
        return DEVICE_ACCESS_STATUS_NOACCESS;
    }
}

} // namespace kelcam2
