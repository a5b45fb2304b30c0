// The data streams of an open device; a stream's index is its channel. The device and both of its ports
// reach them through here, so a close on another thread never deletes a stream that is in use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "producer/modules/gentl_port.h"

namespace kelcam2 {

class CStream;

class StreamList {
public:
    using Streams = std::vector<OwnedModule<CStream>>;
    using Use = std::function<void(CStream&)>;

    StreamList();
    ~StreamList();

    // Deletes the streams that were listed, last first.
    void replace(Streams streams);

    std::uint32_t size() const;

    // These call the function with the stream, which stays meanwhile; false when there is no such stream.
    bool with(std::uint32_t index, const Use& use) const;
    bool findStream(std::string_view id, const Use& use) const;

private:
    // Guards the list. Comes before the streams' own locks, and no stream ever takes it.
    mutable std::mutex mutex_;
    Streams streams_;
};

} // namespace kelcam2
