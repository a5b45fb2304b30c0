// Keep this function alone in its file: tests link another one in its place.
#include "platform/driver_binding.h"

namespace kelcam2::platform {

bool isDriverBound(const std::string& /*componentId*/, const std::string& /*adapterName*/) {
    return false;
}

} // namespace kelcam2::platform
