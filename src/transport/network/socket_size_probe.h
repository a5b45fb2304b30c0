// Finds the smallest and the largest receive buffer that the operating system grants.
#pragma once

namespace kelcam2 {

// Stores them in settings.minSocketSize and settings.maxSocketSize. A bound that cannot be found keeps
// its value.
void probeSocketSizes();

} // namespace kelcam2
