// The event through which a data stream hands filled buffers to the consumer.
#pragma once

#include "producer/events/event.h"

namespace kelcam2 {

// A buffer as the event sees it. It must stay alive while it is in the event's queue.
class DeliveredBuffer {
public:
    virtual BUFFER_HANDLE bufferHandle() = 0;
    virtual void* getUserPtr() const = 0;
    // The buffer passes into the consumer's hands. Called under the event's lock.
    virtual void setAnnouncedOnly() = 0;

protected:
    ~DeliveredBuffer() = default;
};

class CNewBufferEvent final : public QueuedEvent<DeliveredBuffer*> {
public:
    CNewBufferEvent();

    void fire(DeliveredBuffer& buffer) { append(&buffer); }

private:
    [[nodiscard]] GC_ERROR handOutEntry(DeliveredBuffer* const& entry, void* buffer, size_t* size) override;

    bool isPlausible(Bytes data) const override;
    InfoValue dataId(Bytes data) const override;
    InfoValue dataValue(Bytes data) const override;
    InfoValue dataNumId(Bytes data) const override;
};

} // namespace kelcam2
