#include "transport/gvcp/device.h"

#include <array>

#include "transport/address_text.h"
#include "transport/gvcp/stream_channel.h"

namespace kelcam2 {

EvisionDevice::EvisionDevice(DeviceLocation location, const EvisionDiscoveryAcknowledge& acknowledge)
    : location_(std::move(location)), acknowledge_(acknowledge) {
    if (control_.open() == EV_OK && location_.isInHostSubnet()) {
        // A failure shows at the first command.
        (void)readCapabilities();
    }
}

EvisionDevice::~EvisionDevice() {
    // The host lets go of the channel whatever the camera answers.
    (void)closeMessageChannel();
    closeAllChannels();
}

std::string EvisionDevice::getIpString() const {
    return ipToString(location_.ip);
}

bool EvisionDevice::makerPrefixMatch() const {
    return macPrefix(getMacAddress()) == kMakerMacPrefix;
}

bool EvisionDevice::isSameDevice(const EvisionDiscoveryAcknowledge& acknowledge, Ipv4 sender) const {
    return sender == location_.ip && acknowledge_.isSameMac(acknowledge);
}

EvisionStatus EvisionDevice::readCapabilities() {
    Capabilities capabilities = getCapabilities();
    const EvisionStatus status = kelcam2::readCapabilities(control_, capabilities);

    const std::lock_guard lock(mutex_);
    capabilities_ = capabilities;
    if (capabilities.isDualLink()) {
        // Packets that come over two links overtake each other.
        resendTuning_.firstResendWaitPackets = settings.firstResendWaitPacketsDualLink;
        resendTuning_.nextResendWaitPackets = settings.nextResendWaitPacketsDualLink;
    }
    return status;
}

Capabilities EvisionDevice::getCapabilities() const {
    const std::lock_guard lock(mutex_);
    return capabilities_;
}

EvisionStatus EvisionDevice::writeRegs(std::span<const RegisterWrite> writes) {
    return getCapabilities().hasGvcp(bootstrap::kHasConcatenation) ? control_.writeRegs(writes)
                                                                   : EV_ERR_OUT_OF_RANGE;
}

EvisionStatus EvisionDevice::writeMem(std::uint32_t address, Bytes data) {
    return getCapabilities().hasGvcp(bootstrap::kHasWriteMem) ? control_.writeMem(address, data)
                                                              : EV_ERR_OUT_OF_RANGE;
}

EvisionStatus EvisionDevice::writeMemWord(std::uint32_t address, std::uint32_t word) {
    if (const EvisionStatus status = control_.checkUsable(); status != EV_OK) {
        return status;
    }
    if (!getCapabilities().hasGvcp(bootstrap::kHasWriteMem)) {
        return EV_DEVICE_NOT_IMPLEMENTED;
    }
    std::array<std::uint8_t, kGvcpWordSize> data{};
    writeBig<std::uint32_t>(data, 0, word);
    return control_.writeMem(address, data);
}

// A request that is not sent is as good as one that is lost: the handler asks again.
void EvisionDevice::sendPacketResend(std::uint32_t channel, std::uint64_t blockId, std::uint32_t first,
                                     std::uint32_t last, bool extendedIds) {
    const auto index = static_cast<std::uint16_t>(channel);
    if (extendedIds) {
        (void)control_.sendUnacknowledged(EvisionPacketresendCommand20(index, blockId, first, last));
    } else {
        (void)control_.sendUnacknowledged(
            EvisionPacketresendCommand(index, static_cast<std::uint16_t>(blockId), first, last));
    }
}

EvisionStatus EvisionDevice::openMessageChannel(std::uint32_t timeoutMs, std::uint32_t retries) {
    return messages_.open(getCapabilities(), timeoutMs, retries);
}

EvisionStatus EvisionDevice::openStreamChannel(std::uint32_t channel, SocketType type) {
    return channel < getCapabilities().streamChannelCount ? streams_.open(channel, type)
                                                          : EV_ERR_OUT_OF_RANGE;
}

EvisionStatus EvisionDevice::attachStreamHandler(std::uint32_t channel, EvisionStreamHandler& handler) {
    std::unique_lock lock(mutex_);
    const StreamSetup setup{
        .context = {.channel = channel, .sender = this, .makerCamera = makerPrefixMatch()},
        .hasSourcePort = capabilities_.hasGvsp(bootstrap::kHasStreamSourcePort),
        .boundDriver = boundDriver_,
        .resendTuning = resendTuning_};
    lock.unlock();
    return streams_.attach(channel, handler, setup);
}

void EvisionDevice::closeAllChannels() {
    streams_.closeAll();
    control_.releasePrivilege();
}

EvisionStatus EvisionDevice::testPacketSize(std::uint32_t& size, std::uint32_t maximum) {
    const Capabilities capabilities = getCapabilities();
    return streams_.testPacketSize({.maximum = maximum,
                                    .hasSourcePort = capabilities.hasGvsp(bootstrap::kHasStreamSourcePort),
                                    .hasTestData = capabilities.hasGvcp(bootstrap::kHasTestData),
                                    .dumpTestData = testDataDump_},
                                   size);
}

bool EvisionDevice::checkFilterDriver() {
    const FilterDriver driver = findBoundFilterDriver(location_.adapterName);
    boundDriver_ = driver;
    return driver != FilterDriver::None;
}

} // namespace kelcam2
