// How a data stream sees its device.
#pragma once

#include <cstdint>
#include <string_view>

#include "kelcam2/gentl.h"
#include "producer/threads/client_source.h"

namespace kelcam2 {

// There is a client for as long as there are streams. A stream calls these under its own locks, also from
// its destructor, so they take no lock that is held to call a stream.
class StreamParent : public ClientSource {
public:
    virtual DEV_HANDLE deviceHandle() = 0;

    // Tells the consumer that its cached value of a camera feature is no longer good.
    virtual void invalidateFeature(std::string_view name) = 0;

    // The stream of this channel starts or stops acquiring.
    virtual void setTLParamsLocked(std::uint32_t channel, bool locked) = 0;

protected:
    ~StreamParent() = default;
};

} // namespace kelcam2
