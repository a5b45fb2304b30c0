// The system module's register map, as descriptions/system.xml presents it. The action command has its
// own part.
#include "producer/modules/system/system.h"

#include "settings/settings.h"
#include "trace/trace.h"
#include "transport/gvsp/packet_dropper.h"
#include "transport/sockets/filter_drivers.h"

namespace kelcam2 {
namespace {

constexpr std::uint32_t kGevVersionMajor = 2;
constexpr std::uint32_t kGevVersionMinor = 0;

template <class T>
auto constant(T value) {
    return [value] { return value; };
}

Register socketSize(Settings::Size& size) {
    return strict(readWrite([&size] { return size.load(); },
                            [&size](std::uint32_t bytes) { size = clampSocketSize(bytes); }));
}

template <class Rule>
Register switchSetting(Settings::Switch& on, Rule meansOn) {
    return strict(
        readWrite([&on] { return on.load(); }, [&on, meansOn](std::uint32_t value) { on = meansOn(value); }));
}

} // namespace

RegisterTable CTL::identityRegisters() {
    return {
        {0x10010000, readOnly(constant<std::string>(kVendor))},
        {0x10020000, readOnly(constant<std::string>(kModel))},
        {0x10030000, readOnly(constant(id()))},
        {0x10040000, readOnly(constant<std::string>(kVersion))},
        {0x10050000, readOnly(constant(path()))},
        {0x10060000, readOnly(constant(kGevTypeCode))},
        {0x10070000, readOnly(constant(GenTLMajorVersion))},
        {0x10080000, readOnly(constant(GenTLMinorVersion))},
        {0x10090000, readOnly(constant(kGevVersionMajor))},
        {0x100A0000, readOnly(constant(kGevVersionMinor))},
        {0x10130000, indicator(constant(lengthWithNul(kVendor)))},
        {0x10140000, indicator(constant(lengthWithNul(kModel)))},
        {0x10150000, indicator(constant(lengthWithNul(id())))},
        {0x10160000, indicator(constant(lengthWithNul(path())))},
        {0x10170000, indicator(constant(lengthWithNul(kVersion)))},
    };
}

RegisterTable settingsRegisters() {
    return {
        {0x100A1000, setting(settings.streamChannelSendInterval)},
        {0x100A1004, setting(settings.messageChannelSendInterval)},
        {0x100A1008,
         switchSetting(settings.packetDropperEnable, [](std::uint32_t value) { return value != 0; })},
        {0x100A100C, indicator(isPacketDropperLoaded)},
        {0x100A1010, readWrite(getIncreaseThreadPriority, setIncreaseThreadPriority)},
        {0x100A1014, readWrite(getIncreasePriorityClass, setIncreasePriorityClass)},
        {0x100A1018, setting(settings.deviceStreamChannelPacketSizeMax)},
        {0x100A101C, setting(settings.deviceStreamChannelPacketSizeFix)},
        {0x100A1020, switchSetting(settings.useMTUDetection, [](std::uint32_t value) { return value == 1; })},
        {0x100A1024, socketSize(settings.controlSocketSize)},
        {0x100A1028, socketSize(settings.streamSocketSize)},
        {0x100A102C, socketSize(settings.messageSocketSize)},
        {0x100A1030, indicator([] { return settings.minSocketSize.load(); })},
        {0x100A1034, indicator([] { return settings.maxSocketSize.load(); })},
    };
}

RegisterTable CTL::interfaceRegisters() {
    const auto ofSelected = [this](InterfaceRegister address) {
        return [this, address](PortRead read) {
            if (const auto selected = interfaces().at(interfaceSelector_)) {
                return selected->ReadPort(address, read.buffer, read.size);
            }
            traceError("ReadPort TL; no interfaces");
            return fail(GC_ERR_ACCESS_DENIED, "No interfaces.");
        };
    };
    return {
        {0x100B0000, updateCommand([this] { return TLUpdateInterfaceList(nullptr); })},
        {0x100C0000, setting(interfaceSelector_)},
        {0x100D0000, readOnly([this] { return interfaces().size(); })},
        {0x100E0000, readOnly(ofSelected(kInterfaceIdRegister))},
        {0x100F0000, readOnly(ofSelected(kInterfaceMacRegister))},
        {0x10100000, readOnly(ofSelected(kInterfaceAddressRegister))},
        {0x10110000, readOnly(ofSelected(kInterfaceMaskRegister))},
        {0x10120000, readOnly(ofSelected(kInterfaceGatewayRegister))},
        {0x10180000, indicator(ofSelected(kInterfaceIdLengthRegister))},
    };
}

RegisterTable CTL::filterDriverRegisters() {
    const Register available = indicator([this] { return filterDriverAvailable_; });
    const Register implemented = indicator(constant(true));
    return {
        {0x102F0000, indicator([this] { return filterDriverVersion_; })},
        {0x10300000, indicator([this] { return lengthWithNul(filterDriverVersion_); })},
        {0x10310000, indicator(filterDriverFileName)},
        {0x10320000, indicator([] { return lengthWithNul(filterDriverFileName()); })},
        {0x10330000, available}, // of the version
        {0x10340000, implemented},
        {0x10350000, available}, // of the name
        {0x10360000, implemented},
    };
}

} // namespace kelcam2
