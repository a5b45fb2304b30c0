// The search for a free port of a range on which a socket binds when it is given none.
#pragma once

#include <concepts>
#include <cstdint>

#include "platform/udp_socket.h"

namespace kelcam2 {

struct PortRange {
    std::uint16_t first;
    std::uint16_t last;
};

inline constexpr PortRange kUnicastPorts{50000, 59999};
inline constexpr PortRange kMulticastPorts{60001, 63999};

// Tries each port in order until `take` binds it. It stops at the first failure that another port cannot
// cure: when the host no longer has the address, every port would fail alike. A range in which every port
// is taken answers PortTaken. The count is wider than a port, so that a range that ends at 65535 ends too.
template <std::invocable<std::uint16_t> Take>
platform::BindResult takeFirstFree(PortRange range, Take take) {
    for (std::uint32_t port = range.first; port <= range.last; ++port) {
        const platform::BindResult result = take(static_cast<std::uint16_t>(port));
        if (result.outcome != platform::BindOutcome::PortTaken) {
            return result;
        }
    }
    return {platform::BindOutcome::PortTaken};
}

} // namespace kelcam2
