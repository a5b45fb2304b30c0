#include "support/camera/lab/memory.h"

#include <sstream>
#include <stdexcept>

namespace kelcam2::test::cam {
namespace {

constexpr std::uint32_t kMostChannels = 512;
constexpr std::uint32_t kSmallestPacket = 72;
constexpr std::uint32_t kLongestSide = 0xFFFF;
constexpr std::uint32_t kBigEndianUtf8 = 0x80000001;

// File version 1.2.3 and schema version 1.1, in fields of six bits.
constexpr std::uint32_t kManifestVersions = 1 << 26 | 2 << 20 | 3 << 14 | 1 << 8 | 1 << 2;
constexpr std::uint32_t kOneManifestEntry = 1 << 26;

constexpr std::uint32_t kWritableRegisters[] = {
    kActionDeviceKey,   kHeartbeatTimeout,    kControlConfiguration, kSwitchOverKey,  kStreamConfiguration,
    kPrivilege,         kMessagePort,         kMessageDestination,   kMessageTimeout, kMessageRetries,
    kActionGroupKey,    kActionGroupMask,     kStreamPort,           kPacketSize,     kPacketDelay,
    kStreamDestination, kChannelConfiguration};

bool inChannel(std::uint32_t address) {
    return address >= kStreamPort && address < kStreamPort + kMostChannels * kChannelStride;
}

void requireMapped(std::uint32_t address, std::size_t size) {
    if (address + size > kUnmapped) {
        throw std::out_of_range("the camera has no memory at this address");
    }
}

} // namespace

std::string_view description() {
    return
#include "description.inc"
        ;
}

std::uint32_t inFirstChannel(std::uint32_t address) {
    return inChannel(address) ? kStreamPort + (address - kStreamPort) % kChannelStride : address;
}

Memory::Memory(const CameraOptions& options) : bytes_(kUnmapped), longIds_(options.longIds) {
    setIdentity(options);
    setDescription();
    const std::uint32_t sourcePort = options.sourcePorts ? kHasSourcePort : 0;
    setWord(kInterfaceCount, 1);
    setWord(kLinkSpeed, options.linkSpeed);
    setWord(kMessageChannelCount, 1);
    setWord(kStreamChannelCount, options.channels);
    setWord(kStreamCapability, sourcePort | kHasShortIds);
    setWord(kMessageCapability, sourcePort);
    setWord(kControlCapability, options.capabilities);
    setWord(kHeartbeatTimeout, options.heartbeatTimeout.count());
    setWord(kTickFrequencyLow, kTicksPerSecond);
    setWord(kActionGroupMask, kAlways);
    for (std::uint32_t channel = 0; channel < options.channels; ++channel) {
        setWord(kPacketSize + channel * kChannelStride, options.packetSize);
    }
    setWord(kWidth, options.width);
    setWord(kHeight, options.height);
    setWord(kPixelFormat, kMono8);
    setWord(kFrameRate, options.frameRate);
}

View Memory::read(std::uint32_t address, std::size_t size) const {
    requireMapped(address, size);
    return View(bytes_).subspan(address, size);
}

void Memory::write(std::uint32_t address, View bytes) {
    requireMapped(address, bytes.size());
    std::ranges::copy(bytes, bytes_.begin() + address);
}

std::uint32_t Memory::word(std::uint32_t address) const {
    return get<std::uint32_t>(read(address, sizeof(std::uint32_t)), 0);
}

void Memory::setWord(std::uint32_t address, std::uint64_t value) {
    requireMapped(address, sizeof(std::uint32_t));
    put<std::uint32_t>(bytes_, address, value);
}

std::uint16_t Memory::checkAccess(std::uint32_t address, std::size_t size) {
    if (address % 4 != 0 || size % 4 != 0) {
        return kBadAlignment;
    }
    return address + size > kUnmapped ? kInvalidAddress : kSuccess;
}

std::uint16_t Memory::checkWrite(std::uint32_t address, std::uint32_t value) const {
    if (const std::uint16_t status = checkAccess(address, sizeof value); status != kSuccess) {
        return status;
    }
    if (inChannel(address) && address >= kStreamPort + word(kStreamChannelCount) * kChannelStride) {
        return kInvalidAddress;
    }
    if (!isWritable(address)) {
        return kWriteProtected;
    }
    return isValid(address, value) ? kSuccess : kInvalidParameter;
}

void Memory::setText(std::uint32_t address, std::uint32_t end, std::string_view text) {
    std::ranges::copy(text.substr(0, end - address), bytes_.begin() + address);
}

void Memory::setIdentity(const CameraOptions& options) {
    setWord(kVersion, options.version);
    setWord(kDeviceMode, kBigEndianUtf8);
    setWord(kMacHigh, options.mac >> 32);
    setWord(kMacLow, options.mac);
    setWord(kCurrentAddress, options.address);
    setWord(kCurrentMask, options.mask);
    setWord(kCurrentGateway, options.gateway);
    setText(kManufacturerName, kModelName, options.manufacturer);
    setText(kModelName, kDeviceVersion, options.model);
    setText(kDeviceVersion, kManufacturerInfo, "1.0");
    setText(kManufacturerInfo, kSerialNumber, options.manufacturerInfo);
    setText(kSerialNumber, kUserName, options.serial);
    setText(kUserName, kIdentityEnd, options.userName);
}

void Memory::setDescription() {
    setText(kDescription, kUnmapped, description());
    std::ostringstream url;
    url << "Local:camera.xml;" << std::hex << kDescription << ';' << description().size();
    setText(kFirstUrl, kSecondUrl, url.str());
    setWord(kManifestTable, kOneManifestEntry);
    setWord(kManifestTable + 8, kManifestVersions);
    setWord(kManifestTable + 12, kFirstUrl);
}

bool Memory::isWritable(std::uint32_t address) const {
    return (address >= kUserName && address < kIdentityEnd) ||
           (address >= kWidth && address < kDescription && address != kPayloadSize) ||
           std::ranges::count(kWritableRegisters, inFirstChannel(address)) != 0;
}

bool Memory::isValid(std::uint32_t address, std::uint32_t value) const {
    switch (inFirstChannel(address)) {
    case kPacketSize:
        return (value & 0xFFFF) >= kSmallestPacket;
    case kStreamConfiguration:
        return longIds_ || (value & kLongIdsEnabled) == 0;
    case kWidth:
    case kHeight:
        return value >= 1 && value <= kLongestSide;
    case kPixelFormat:
        return value == kMono8 || value == kMono16;
    default:
        return true;
    }
}

} // namespace kelcam2::test::cam
