#include "producer/modules/device/protocol_options.h"

#include "trace/trace.h"
#include "transport/gvcp/device.h"

namespace kelcam2 {
namespace {

using namespace bootstrap;

constexpr std::uint32_t kShortestPendingTimeoutMs = 2;

constexpr const char* kGvcpReadFailure = "Read GVCP Configuration failed with";
constexpr const char* kGvspReadFailure = "Read GVSP Configuration for set 64bit id mode failed with";
constexpr const char* kGvspWriteFailure = "Write GVSP Configuration set 64bit id mode failed with";

} // namespace

bool disablesHeartbeat(const Capabilities& capabilities, std::uint32_t gvcpConfiguration) {
    return capabilities.hasGvcp(kHasHeartbeatDisable) && (gvcpConfiguration & kDisableHeartbeat) != 0;
}

ProtocolOptions::ProtocolOptions(EvisionDevice& client, std::string traceName)
    : client_(client), capabilities_(client.getCapabilities()), traceName_(std::move(traceName)) {}

void ProtocolOptions::enable() const {
    enableExtendedStatus();
    enable64BitBlockIds();
    switchPendingAck(true);
}

void ProtocolOptions::restore() const {
    switchPendingAck(false);
    if (!capabilities_.hasGvsp(kHas16BitBlockIds)) {
        return;
    }
    const auto configuration = read(kGvspConfiguration, kGvspReadFailure);
    if (configuration && (*configuration & kEnable64BitBlockIds) != 0) {
        succeeded(client_.writeReg(kGvspConfiguration, *configuration & ~kEnable64BitBlockIds), "close",
                  kGvspWriteFailure);
    }
}

// A time-out that cannot be read counts as 0. One beyond what the client allows leaves the client's own.
void ProtocolOptions::adoptPendingTimeout() const {
    std::uint32_t timeoutMs = 0;
    if (capabilities_.hasGvcp(kHasPendingAck)) {
        (void)client_.readReg(kPendingTimeout, timeoutMs);
    }
    if (timeoutMs > settings.controlChannelTimeout) {
        (void)client_.setControlChannelTimeout(timeoutMs);
    }
    (void)client_.setPendingTimeout(timeoutMs != 0 ? timeoutMs : kShortestPendingTimeoutMs);
}

// Without the capability the register is not even read.
bool ProtocolOptions::isHeartbeatDisabled() const {
    return capabilities_.hasGvcp(kHasHeartbeatDisable) &&
           disablesHeartbeat(capabilities_, read(kGvcpConfiguration, kGvcpReadFailure).value_or(0));
}

std::optional<std::uint32_t> ProtocolOptions::readHeartbeatTimeout() const {
    return read(kHeartbeatTimeout, "Read heartbeat timeout failed with");
}

void ProtocolOptions::enableExtendedStatus() const {
    if (!capabilities_.hasGvcp(kHasExtendedStatus | kHasExtendedStatus2)) {
        return;
    }
    if (const auto configuration = read(kGvcpConfiguration, kGvcpReadFailure)) {
        const std::uint32_t bit = capabilities_.hasGvcp(kHasExtendedStatus) ? kEnableExtendedStatus : 0;
        succeeded(client_.writeReg(kGvcpConfiguration, *configuration | bit), "open",
                  "Write GVCP Configuration for GVCP_CONFIG_REG_ES failed with");
    }
}

void ProtocolOptions::enable64BitBlockIds() const {
    // The older filter driver knows only 16-bit ids.
    client_.checkFilterDriver();
    if (client_.getBoundFilterDriver() == FilterDriver::Older) {
        return;
    }
    std::uint32_t version = 0;
    if (!succeeded(client_.readReg(bootstrap::kVersion, version), "ctor", "read version register") ||
        version < kVersion2) {
        return;
    }
    if (const auto configuration = read(kGvspConfiguration, kGvspReadFailure)) {
        succeeded(client_.writeReg(kGvspConfiguration, *configuration | kEnable64BitBlockIds), "open",
                  kGvspWriteFailure);
    }
}

// Nothing is written after a failed read: that would clear the register's other bits. A refused write leaves
// the camera as it was, and there is nothing else to try.
void ProtocolOptions::switchPendingAck(bool on) const {
    if (!capabilities_.hasGvcp(kHasPendingAck)) {
        return;
    }
    if (const auto configuration = read(kGvcpConfiguration, kGvcpReadFailure)) {
        (void)client_.writeReg(kGvcpConfiguration,
                               on ? *configuration | kEnablePendingAck : *configuration & ~kEnablePendingAck);
    }
}

std::optional<std::uint32_t> ProtocolOptions::read(std::uint32_t address, const char* failure) const {
    std::uint32_t value = 0;
    return succeeded(client_.readReg(address, value), "open", failure) ? std::optional(value) : std::nullopt;
}

bool ProtocolOptions::succeeded(EvisionStatus status, const char* operation, const char* failure) const {
    if (status != EV_OK) {
        traceWarning("%s; %s; %s %d", traceName_, operation, failure, status);
    }
    return status == EV_OK;
}

} // namespace kelcam2
