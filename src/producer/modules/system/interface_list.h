// The interfaces that the system module owns. Any thread may use the list; an interface that it hands out
// stays alive while the caller holds it.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "producer/modules/interface/interface.h"

namespace kelcam2 {

class InterfaceList {
public:
    using Interface = std::shared_ptr<CInterface>;

    explicit InterfaceList(TL_HANDLE owner) : owner_(owner) {}

    // These two know the interfaces of the last update only.
    std::uint32_t size() const;
    Interface at(std::uint32_t index) const;

    // For an adapter that no update has listed yet, an interface is made on demand. Null without one.
    Interface findInterface(std::string_view id);

    // Makes the list that of the host's adapters; true when an interface came or went.
    bool update();

    // It is neither listed nor found by its ID.
    Interface addTestInterface(const std::string& description);

    void clear();

private:
    using Interfaces = std::vector<Interface>;

    TL_HANDLE owner_;

    // Guards the three lists. No interface is deleted under it, because that talks to cameras.
    mutable std::mutex mutex_;
    Interfaces listed_;
    Interfaces onDemand_;
    Interfaces testInterfaces_;
};

} // namespace kelcam2
