// Finds out where a camera's XML descriptions lie.
#pragma once

#include <vector>

#include "producer/modules/port_info.h"

namespace kelcam2 {

class EvisionDevice;

// First the file "GigE.xml" of the working directory, with which a user overrides the camera's own; then
// the manifest table or, without one, the two URL registers. What cannot be read is left out.
std::vector<PortUrlRecord> findXmlLocations(EvisionDevice& client);

} // namespace kelcam2
