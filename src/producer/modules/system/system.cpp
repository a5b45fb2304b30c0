#include "producer/modules/system/system.h"

#include "platform/module_path.h"
#include "platform/text.h"
#include "trace/trace.h"
#include "transport/network/network.h"
#include "transport/sockets/filter_drivers.h"

namespace kelcam2 {
namespace {

// A driver will do when it has this major version and at least this minor one.
struct NeededVersion {
    std::uint32_t major;
    std::uint32_t minor;
};

constexpr NeededVersion kPerformanceDriver{3, 0};
constexpr NeededVersion kOlderDriver{2, 3};

} // namespace

CTL::CTL() : CTLBase(platform::modulePath()) {
    addRegisters(identityRegisters());
    addRegisters(settingsRegisters());
    addRegisters(interfaceRegisters());
    addRegisters(actions_.registers());
    addRegisters(filterDriverRegisters());
    // Without a network the library still answers; each socket then fails on its own.
    (void)startNetwork(moduleFolder());
}

CTL::~CTL() {
    TLClose();
    unregisterAllEvents();
    shutdownNetwork();
}

bool CTL::TInit(std::string& errorText) {
    // They may come from any folder of the search path, and run in this process.
    for (const std::filesystem::path& library : loadedControlLibraries()) {
        traceInfo("TInit; %s", "Loaded the filter driver control library " + platform::pathToText(library));
    }
    std::optional<DriverVersion> installed = getPacketFilterDriverVersion();
    const NeededVersion needed = installed ? kPerformanceDriver : kOlderDriver;
    if (!installed) {
        installed = getFilterDriverVersion();
    }
    const DriverVersion version = installed.value_or(DriverVersion{});
    filterDriverVersion_ = formatString("%u.%u.%u.%u", version[0], version[1], version[2], version[3]);
    if (!installed) {
        return true;
    }
    filterDriverAvailable_ = version[0] == needed.major && version[1] >= needed.minor;
    if (filterDriverAvailable_) {
        traceInfo("TInit; %s", "Installed filter driver version " + filterDriverVersion_);
    } else {
        errorText = formatString(
            "Incompatible filter driver version %s installed! This producer needs filter driver version %u.%u.",
            filterDriverVersion_, needed.major, needed.minor);
        traceError("TInit; Wrong Driver %s not readable", errorText);
    }
    return filterDriverAvailable_;
}

} // namespace kelcam2
