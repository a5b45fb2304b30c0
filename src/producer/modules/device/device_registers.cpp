// The registers of the device port, as device.xml describes them.
#include "producer/modules/device/device.h"
#include "producer/modules/stream/stream.h"
#include "transport/gvcp/device.h"

namespace kelcam2 {
namespace {

// The stream selector cannot be changed.
constexpr std::uint32_t kSelectedStream = 0;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr const char* kNoStreamID = "-1";

// "Legacy" in DeviceEndianessMechanism.
constexpr std::uint32_t kLegacyEndianness = 1;

// The message channel registers are placeholders: they show these, and ignore what is written.
constexpr std::uint32_t kShownMessageTimeout = 333;
constexpr std::uint32_t kShownMessageRetries = 444;

// Writing this value to this register makes a ZT5 camera override its control channel privilege.
constexpr std::uint32_t kCcpOverrideRegister = 0xA024;
constexpr std::uint32_t kCcpOverrideValue = 1;

Register placeholder(std::uint32_t value) {
    return readWrite([value] { return value; }, [](std::uint32_t) {});
}

// A text that is refused, not cut, when the consumer's buffer is too small.
[[nodiscard]] GC_ERROR answerWhole(PortRead read, const std::string& text) {
    return SetReturnParam({nullptr, read.buffer, read.size}, text);
}

std::optional<std::string> selectedStreamID(const StreamList& streams) {
    std::optional<std::string> id;
    streams.with(kSelectedStream, [&](const CStream& stream) { id = stream.getID(); });
    return id;
}

Register packetSize(const StreamList& streams, std::uint32_t (PacketSizes::*get)() const) {
    return readOnly([&streams, get] {
        std::uint32_t size = 0;
        streams.with(kSelectedStream, [&](const CStream& stream) { size = (stream.packetSizes().*get)(); });
        return size;
    });
}

} // namespace

RegisterTable CDevice::identityRegisters() {
    const CRemoteDevice& remote = getRemoteDevice();
    return {
        {0x30010000, indicator([this] { return getID(); })},
        {0x30020000, indicator([&remote](PortRead read) { return answerWhole(read, remote.getVendor()); })},
        {0x30030000, indicator([&remote](PortRead read) { return answerWhole(read, remote.getModel()); })},
        {0x30050000, indicator([] { return kGevTypeCode; })},
        {0x300B0000, indicator([] { return kLegacyEndianness; })},
        {0x302A0000, indicator([&remote] { return lengthWithNul(remote.getVendor()); })},
        {0x302B0000, indicator([&remote] { return lengthWithNul(remote.getModel()); })},
        {0x302C0000, indicator([this] { return lengthWithNul(getID()); })},
    };
}

RegisterTable CDevice::addressRegisters() {
    return {
        {0x30070000, indicator([this] { return getEvisionDevice()->getIp(); })},
        {0x30080000, indicator([this] { return getEvisionDevice()->getSubnetMask(); })},
        {0x30090000, indicator([this] { return readMacAddress(); })},
        {0x300A0000, indicator([this] { return getEvisionDevice()->getGateway(); })},
        {0x300C0000, stored(forceIp_.macToForce)},
        {0x300D0000, stored(forceIp_.forcedIp)},
        {0x300E0000, stored(forceIp_.forcedMask)},
        {0x300F0000, stored(forceIp_.forcedGateway)},
        {0x30100000, command([this] { return forceIp_.send(getEvisionDevice()->getAdapterIndex()); })},
        {0x302F0000, indicator([this] { return !getRemoteDevice().hasControlAccess(); })}, // ForceIPAvailable
    };
}

RegisterTable CDevice::controlRegisters() {
    const CRemoteDevice& remote = getRemoteDevice();
    const auto setTimeout = [this](std::uint32_t ms) {
        return checkStatus(getEvisionDevice()->setControlChannelTimeout(ms), "ControlChannelTimeout");
    };
    const auto isPresent = [this] {
        std::uint32_t privilege = 0;
        return getEvisionDevice()->readCCP(privilege) == EV_OK;
    };
    return {
        {0x30120000, readOnly([&remote] { return !remote.isHeartbeatEnabled(); })},
        {0x30170000,
         readWrite([this] { return getEvisionDevice()->getControlChannelTimeout(); }, setTimeout)},
        {0x30180000,
         readWrite([this] { return getEvisionDevice()->getControlChannelRetries(); },
                   [this](std::uint32_t count) { getEvisionDevice()->setControlChannelRetries(count); })},
        {0x30190000, placeholder(kShownMessageTimeout)},
        {0x30200000, placeholder(kShownMessageRetries)},
        {0x30210000, indicator([this] { return getEvisionDevice()->getPendingTimeout(); })},
        {0x302E0000, indicator([&remote] { return toAccessStatus(remote.accessState()); })},
        {0x30300000, indicator(isPresent)},
        {0x30320000, readOnly([this] { return isOpen(); })}, // HeartbeatThreadDisableAvailable
        {0x30340000,
         readWrite([this] { return getEvisionDevice()->getUseControlChannelLocking(); },
                   [this](std::uint32_t on) { getEvisionDevice()->setUseControlChannelLocking(on != 0); })},
        {0x30360000, command([this] { return overridePrivilege(); })},
        {0x30370000, indicator([&remote] { return remote.zt5ChunkMode(); })}, // GevCCPOverrideAvailable
    };
}

RegisterTable CDevice::streamRegisters() {
    const StreamList& list = streams();
    const auto readID = [&list](PortRead read) {
        const auto id = selectedStreamID(list);
        return id ? answerWhole(read, *id) : read.answer(std::string(kNoStreamID));
    };
    return {
        {0x30040000, indicator(readID)},
        {0x30060000, indicator([&list] { return list.size() > 0 ? kSelectedStream : kNoStream; })},
        {0x30130000, packetSize(list, &PacketSizes::configured)},
        {0x30140000, packetSize(list, &PacketSizes::maximum)},
        {0x30150000, indicator([&list] { return list.size(); })},
        {0x30160000, indicator([&list] { return list.size() > 0; })}, // StreamIsAvailable
        {0x302D0000,
         indicator([&list] { return lengthWithNul(selectedStreamID(list).value_or(kNoStreamID)); })},
        {0x30310000, packetSize(list, &PacketSizes::minimum)},
        {0x30350000, readWrite<std::uint8_t>([this] { return std::uint32_t{disableTLParamsLocked_}; },
                                             [this](std::uint8_t value) { disableTLParamsLocked_ = value; })},
    };
}

GC_ERROR CDevice::overridePrivilege() const {
    if (!getRemoteDevice().zt5ChunkMode()) {
        return GC_ERR_ACCESS_DENIED;
    }
    return checkStatus(getEvisionDevice()->writeMemWord(kCcpOverrideRegister, kCcpOverrideValue),
                       "GevCCPOverride");
}

} // namespace kelcam2
