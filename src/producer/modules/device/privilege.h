// Taking access to a camera through its control channel privilege register.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "producer/modules/device/access_state.h"

namespace kelcam2 {

class EvisionDevice;

struct Refusal {
    GC_ERROR code;
    std::string text;
};

// Also gives a camera that counts as lost a new chance, and reads its capabilities anew. Read-only access
// writes nothing.
std::variant<RemoteAccessState, Refusal> takeAccess(EvisionDevice& client, DEVICE_ACCESS_FLAGS access,
                                                    std::optional<std::uint16_t> switchoverKey);

// The access that is left for an application which holds none.
DEVICE_ACCESS_STATUS probeAccess(EvisionDevice& client);

} // namespace kelcam2
