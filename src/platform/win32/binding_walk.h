// The walk through the Windows network configuration that tells whether a component is bound to an adapter.
#pragma once

#include <objbase.h>
// After the one above.
#include <netcfgx.h>

#include <string>

namespace kelcam2::platform {

// Initialises the configuration object for the walk, and uninitialises it again. Every failure counts as
// not bound. The adapter's name is its instance GUID in braces.
bool isBoundInConfiguration(INetCfg& configuration, const std::string& componentId,
                            const std::string& adapterName);

} // namespace kelcam2::platform
