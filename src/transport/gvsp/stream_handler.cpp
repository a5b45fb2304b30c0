#include "transport/gvsp/stream_handler.h"

namespace kelcam2 {

void EvisionStreamHandler::deliverBuffer(std::uint32_t bufferIndex) {
    ++deliveredCount_;
    notifyStream(bufferIndex);
}

std::vector<EvisionBlock*> EvisionStreamHandler::getBuffers() const {
    const std::lock_guard lock(buffersMutex_);
    return buffers_;
}

void EvisionStreamHandler::setBuffers(std::span<EvisionBlock* const> buffers) {
    const std::lock_guard lock(buffersMutex_);
    buffers_.assign(buffers.begin(), buffers.end());
}

EvisionBlock* EvisionStreamHandler::takeQueuedBuffer() {
    const std::lock_guard lock(buffersMutex_);
    for (EvisionBlock* buffer : buffers_) {
        // Looking first spares a long list one locked instruction for each buffer that is in use.
        if (buffer->getState() == BufferState::Queued &&
            buffer->compareAndSetState(BufferState::Queued, BufferState::Acquiring)) {
            return buffer;
        }
    }
    return nullptr;
}

} // namespace kelcam2
