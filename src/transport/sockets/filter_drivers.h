// The two filter drivers as the process sees them: their connectors, their versions, and which of them
// serves an adapter.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "transport/sockets/filter_connector.h"
#include "transport/sockets/filter_packet_connector.h"

namespace kelcam2 {

// For network start-up and shutdown, when no other thread uses the transport. The folder is the one that
// holds the library's own file.
void createFilterConnectors(const std::filesystem::path& folder);
void destroyFilterConnectors();

// Null while the network is not started.
const FilterPacketConnector* getFilterPacketConnector();
const FilterConnector* getFilterConnector();

bool isAnyFilterDriverInstalled();

// The drivers' control libraries that were found, each with its whole path.
std::vector<std::filesystem::path> loadedControlLibraries();

// Of the performance driver and of the older driver. Nothing when neither is installed, or when this one
// does not tell.
std::optional<DriverVersion> getPacketFilterDriverVersion();
std::optional<DriverVersion> getFilterDriverVersion();

enum class FilterDriver { None, Performance, Older };

// The driver that is bound to the adapter; the performance driver when both are.
FilterDriver findBoundFilterDriver(const std::string& adapterName);

// The file of the driver whose binding was checked last; empty before the first check.
std::string filterDriverFileName();

} // namespace kelcam2
