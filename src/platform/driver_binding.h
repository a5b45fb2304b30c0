// Whether a network filter driver is bound to an adapter.
#pragma once

#include <string>

namespace kelcam2::platform {

// Asks the Windows network configuration. On Linux nothing is ever bound.
bool isDriverBound(const std::string& componentId, const std::string& adapterName);

} // namespace kelcam2::platform
