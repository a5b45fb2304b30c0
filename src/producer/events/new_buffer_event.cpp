/*
 * Queues pointers to filled buffers and, on handing one out, gives the consumer its handle and
 * user pointer. The data methods then pick those two pointers out of the delivered bytes again.
 */
#include "producer/events/new_buffer_event.h"

namespace kelcam2 {
namespace {

// The range must lie within the data, since subspan() does not check it. The exact size that
// isPlausible() asks for guarantees this.
Bytes pointerAt(Bytes data, std::size_t offset) {
    return data.subspan(offset, sizeof(void*));
}

} // namespace

CNewBufferEvent::CNewBufferEvent()
    : QueuedEvent(
          {EVENT_NEW_BUFFER, sizeof(EVENT_NEW_BUFFER_DATA), sizeof(void*), GC_ERR_NOT_IMPLEMENTED, true}) {}

GC_ERROR CNewBufferEvent::handOutEntry(DeliveredBuffer* const& entry, void* buffer, size_t* size) {
    // Read first: once the buffer is the consumer's, another of its threads may revoke it.
    const EVENT_NEW_BUFFER_DATA data{entry->bufferHandle(), entry->getUserPtr()};
    entry->setAnnouncedOnly();
    // Without a destination the buffer still becomes Announced, and nothing is written.
    return buffer == nullptr ? GC_ERR_SUCCESS : handOut(buffer, size, bytesOf(data));
}

bool CNewBufferEvent::isPlausible(Bytes data) const {
    return data.size() == sizeof(EVENT_NEW_BUFFER_DATA);
}

InfoValue CNewBufferEvent::dataId(Bytes data) const {
    return {INFO_DATATYPE_PTR, pointerAt(data, offsetof(EVENT_NEW_BUFFER_DATA, BufferHandle))};
}

InfoValue CNewBufferEvent::dataValue(Bytes data) const {
    return {INFO_DATATYPE_PTR, pointerAt(data, offsetof(EVENT_NEW_BUFFER_DATA, pUserPointer))};
}

InfoValue CNewBufferEvent::dataNumId(Bytes data) const {
    return {INFO_DATATYPE_UINT64, pointerAt(data, offsetof(EVENT_NEW_BUFFER_DATA, BufferHandle))};
}

} // namespace kelcam2
