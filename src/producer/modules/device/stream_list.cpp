#include "producer/modules/device/stream_list.h"

#include <algorithm>

#include "producer/modules/stream/stream.h"

namespace kelcam2 {

StreamList::StreamList() = default;
StreamList::~StreamList() = default;

void StreamList::replace(Streams streams) {
    {
        const std::lock_guard lock(mutex_);
        streams_.swap(streams);
    }
    // Outside the lock: a stream that is still acquiring waits for the camera.
    while (!streams.empty()) {
        streams.pop_back();
    }
}

std::uint32_t StreamList::size() const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(streams_.size());
}

bool StreamList::with(std::uint32_t index, const Use& use) const {
    const std::lock_guard lock(mutex_);
    if (index >= streams_.size()) {
        return false;
    }
    use(*streams_[index]);
    return true;
}

bool StreamList::findStream(std::string_view id, const Use& use) const {
    const std::lock_guard lock(mutex_);
    const auto named = std::ranges::find(streams_, id, &CStream::getID);
    if (named == streams_.end()) {
        return false;
    }
    use(**named);
    return true;
}

} // namespace kelcam2
