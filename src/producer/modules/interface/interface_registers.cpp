// The interface's register map, as descriptions/interface.xml presents it.
#include "producer/modules/interface/interface.h"

#include "trace/trace.h"
#include "transport/address_text.h"
#include "transport/gvcp/device.h"

namespace kelcam2 {
namespace {

// The timeout for a device search started through the port, since the register write brings none
// of its own.
constexpr std::uint64_t kPortDiscoveryMs = 100;

// This and the next two are plain functions so that they can serve both as getters and as template
// arguments of lengthOf().
std::string idOf(CDevice& device) {
    return device.getID();
}

std::string vendorOf(CDevice& device) {
    return device.getEvisionDevice()->getManufacturerName();
}

std::string modelOf(CDevice& device) {
    return device.getEvisionDevice()->getModelName();
}

// Builds the text anew and measures it, so a length register follows the same getter as its text
// register. The terminating NUL counts: "ABC" gives 4.
template <std::string (*Text)(CDevice&)>
std::uint32_t lengthOf(CDevice& device) {
    return lengthWithNul(Text(device));
}

// It tells what this producer holds or last held, not what the camera would grant.
DEVICE_ACCESS_STATUS accessStatusOf(CDevice& device) {
    return toAccessStatus(device.getRemoteDevice().accessState());
}

} // namespace

// A selector for which the adapter has no address yields a default IpAndMask, so the address and
// mask registers still answer instead of failing.
IpAndMask CInterface::selectedSubnet() const {
    return adapter_->getIpAndMask(subnetSelector_).value_or(IpAndMask{});
}

// The getters run at each read, so the values are current. The choice of helper also decides what
// a write gets: a readOnly() address is refused as not writable, an indicator() address as
// unknown. The address and mask registers depend on the subnet selector, which the consumer
// therefore writes first.
RegisterTable CInterface::adapterRegisters() {
    return {
        {kInterfaceIdRegister, readOnly([this] { return getID(); })},
        {kInterfaceIdLengthRegister, indicator([this] { return lengthWithNul(getID()); })},
        {0x20020000, readOnly([] { return kGevTypeCode; })},
        {0x20030000, readOnly([] { return 0U; })}, // regGevInterfaceGatewaySelector
        {kInterfaceGatewayRegister, readOnly([] { return kAnyAddress; })},
        {kInterfaceMacRegister, readOnly([this] { return adapter_->getMac(); })},
        {0x20060000, stored(subnetSelector_)},
        {kInterfaceAddressRegister, readOnly([this] { return selectedSubnet().ip; })},
        {kInterfaceMaskRegister, readOnly([this] { return selectedSubnet().mask; })},
        {0x201D0000, indicator([this] { return static_cast<std::uint32_t>(adapter_->getIpCount()); })},
    };
}

// Makes a reader that looks the device up at each read, not when the table is built. A new
// selector value or a changed list thus takes effect with the next read. If the selector points at
// no device, the read fails with GC_ERR_ACCESS_DENIED.
template <class Getter>
auto CInterface::ofSelectedDevice(Getter get) {
    // get is captured by copy because the reader lives on in the register table after this call
    // has returned.
    return [this, get](PortRead read) {
        if (const auto device = devices().at(deviceSelector_)) {
            return read.answer(get(*device));
        }
        traceError("ReadPort Iface; no devices");
        return fail(GC_ERR_ACCESS_DENIED, "No devices.");
    };
}

// The description offers these without any device too, so an empty list is no error for them.
template <class Getter>
Register CInterface::selectedAddress(Getter get) {
    const auto selected =
        ofSelectedDevice([get](CDevice& device) { return get(*device.getEvisionDevice()); });
    return readOnly([this, selected](PortRead read) -> GC_ERROR {
        // Only an empty list is excused, and then the consumer's buffer and size stay as they
        // came. With 2 devices and the selector at 2, the read goes to the common reader and fails
        // with GC_ERR_ACCESS_DENIED.
        if (devices().size() != 0) {
            return selected(read);
        }
        traceError("ReadPort Iface; no devices");
        return GC_ERR_SUCCESS;
    });
}

// The selector at 0x200A0000 decides which device the text, length, status, address and switchover
// key registers refer to. It is an index into the current list, so after an update the same value
// may mean another device.
RegisterTable CInterface::deviceRegisters() {
    // The key goes to the device selected at the time of the write; without one the write fails,
    // so the consumer learns that no device took the key.
    const auto setSwitchoverKey = [this](std::uint16_t key) -> GC_ERROR {
        if (const auto device = devices().at(deviceSelector_)) {
            device->setSwitchoverKey(key);
            return GC_ERR_SUCCESS;
        }
        traceError("WritePort Iface; no devices");
        return fail(GC_ERR_ACCESS_DENIED, "No devices.");
    };
    using Client = const EvisionDevice&;
    // The first entry runs the device search from a port write. It passes null for the changed
    // flag, as a register write has no place to return it.
    return {
        {0x20090000, updateCommand([this] { return IFUpdateDeviceList(nullptr, kPortDiscoveryMs); })},
        {0x200A0000, stored(deviceSelector_)},
        {0x200B0000, readOnly([this] { return static_cast<std::uint32_t>(devices().size()); })},
        {0x200C0000, readOnly(ofSelectedDevice(idOf))},
        {0x200D0000, readOnly(ofSelectedDevice(vendorOf))},
        {0x200E0000, readOnly(ofSelectedDevice(modelOf))},
        {0x200F0000, readOnly(ofSelectedDevice(accessStatusOf))},
        {0x20100000, selectedAddress([](Client client) { return client.getIp(); })},
        {0x20110000, selectedAddress([](Client client) { return client.getSubnetMask(); })},
        {0x20120000, selectedAddress([](Client client) { return macToNumber(client.getMacAddress()); })},
        {0x201A0000, indicator(ofSelectedDevice(lengthOf<idOf>))},
        {0x201B0000, indicator(ofSelectedDevice(lengthOf<vendorOf>))},
        {0x201C0000, indicator(ofSelectedDevice(lengthOf<modelOf>))},
        {0x201E0000, writeOnly<std::uint16_t>(setSwitchoverKey)},
    };
}

// Wait time and device add live in the periodic watcher, so their registers read 0 and drop writes
// while nothing watches. The power-on flag is kept by the watch itself and global discovery by the
// adapter, so these two hold without a watcher.
RegisterTable CInterface::plugAndPlayRegisters() {
    // Shared by the setting at 0x20160000 and the indicator at 0x20170000, so both report the same
    // state.
    const auto deviceAdd = [this] { return watch_.getDeviceAdd(); };
    return {
        {0x20130000, readWrite([this] { return watch_.getWaitTime(); },
                               [this](std::uint32_t ms) { watch_.setWaitTime(ms); })},
        {0x20140000, indicator([] { return true; })}, // regPnPAvailable
        {0x20150000,
         readWrite<std::uint8_t>([this] { return adapter_->getGlobalDiscovery() != 0; },
                                 [this](std::uint8_t flag) { adapter_->setGlobalDiscovery(flag); })},
        {0x20160000,
         readWrite<std::uint8_t>(deviceAdd, [this](std::uint8_t flag) { watch_.setDeviceAdd(flag); })},
        {0x20170000, indicator(deviceAdd)}, // regPnPBroadcastAvailable
        {0x20180000,
         readWrite<std::uint8_t>([this] { return watch_.getDeviceAtPowerOn(); },
                                 [this](std::uint8_t flag) { watch_.setDeviceAtPowerOn(flag != 0); })},
    };
}

// The first four registers only store values; nothing is sent until the command at 0x400D0000 is
// written. The consumer must therefore fill them beforehand. The adapter's index is read at that
// moment and passed along with the request.
RegisterTable CInterface::forceIpRegisters() {
    return {
        {0x40090000, stored(forceIp_.macToForce)},
        {0x400A0000, stored(forceIp_.forcedIp)},
        {0x400B0000, stored(forceIp_.forcedMask)},
        {0x400C0000, stored(forceIp_.forcedGateway)},
        {0x400D0000, command([this] { return forceIp_.send(adapter_->getIndex()); })},
    };
}

} // namespace kelcam2
