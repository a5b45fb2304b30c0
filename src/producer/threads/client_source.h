// How a camera's threads reach its control client, which is replaced when the camera's address changes.
#pragma once

#include <memory>

namespace kelcam2 {

class EvisionDevice;

class ClientSource {
public:
    // Null while there is none. The threads call this, so it takes no lock that is held to stop them.
    virtual std::shared_ptr<EvisionDevice> getEvisionDevice() const = 0;

protected:
    ~ClientSource() = default;
};

} // namespace kelcam2
