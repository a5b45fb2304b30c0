#include "transport/sockets/filter_drivers.h"

#include <atomic>

#include "platform/driver_binding.h"
#include "platform/lifetime.h"

namespace kelcam2 {
namespace {

struct Connectors {
    explicit Connectors(const std::filesystem::path& folder) : performance(folder), older(folder) {}

    FilterPacketConnector performance;
    FilterConnector older;
};

std::optional<Connectors>& connectors() {
    static platform::ProcessWide<std::optional<Connectors>> instance;
    return *instance;
}

std::atomic<const char*> lastCheckedFileName{""};

bool isBound(const char* componentId, const char* fileName, const std::string& adapterName) {
    lastCheckedFileName = fileName;
    return platform::isDriverBound(componentId, adapterName);
}

} // namespace

void createFilterConnectors(const std::filesystem::path& folder) {
    connectors().emplace(folder);
}

void destroyFilterConnectors() {
    connectors().reset();
}

const FilterPacketConnector* getFilterPacketConnector() {
    return connectors() ? &connectors()->performance : nullptr;
}

const FilterConnector* getFilterConnector() {
    return connectors() ? &connectors()->older : nullptr;
}

bool isAnyFilterDriverInstalled() {
    return connectors() &&
           (connectors()->performance.isDriverInstalled() || connectors()->older.IsDriverInstalled());
}

std::vector<std::filesystem::path> loadedControlLibraries() {
    std::vector<std::filesystem::path> loaded;
    if (connectors()) {
        for (std::filesystem::path path :
             {connectors()->performance.libraryPath(), connectors()->older.libraryPath()}) {
            if (!path.empty()) {
                loaded.push_back(std::move(path));
            }
        }
    }
    return loaded;
}

std::optional<DriverVersion> getPacketFilterDriverVersion() {
    return isAnyFilterDriverInstalled() ? connectors()->performance.getDrvVersion() : std::nullopt;
}

std::optional<DriverVersion> getFilterDriverVersion() {
    return isAnyFilterDriverInstalled() ? connectors()->older.GetDrvVersion() : std::nullopt;
}

FilterDriver findBoundFilterDriver(const std::string& adapterName) {
    if (getPacketFilterDriverVersion() && isBound("KHPFDEV", "khpfdrv.sys", adapterName)) {
        return FilterDriver::Performance;
    }
    if (getFilterDriverVersion() && isBound("kh_KHFDRV", "khfdrv.sys", adapterName)) {
        return FilterDriver::Older;
    }
    return FilterDriver::None;
}

std::string filterDriverFileName() {
    return lastCheckedFileName.load();
}

} // namespace kelcam2
