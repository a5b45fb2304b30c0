// The error event. Every module offers it, and nothing in the library fires it.
#pragma once

#include "producer/events/event.h"

namespace kelcam2 {

// The module that offers an error event, as the event sees it.
class ErrorSource {
public:
    // While true, its error event refuses a flush and keeps its queue: so it is for a closed data stream.
    virtual bool refusesErrorFlush() const = 0;

protected:
    ~ErrorSource() = default;
};

class CErrorEvent final : public CEvent {
public:
    // The owner outlives the event.
    explicit CErrorEvent(const ErrorSource& owner);

private:
    std::size_t queueSize() const override { return 0; }
    void clearQueue() override {}
    [[nodiscard]] GC_ERROR handOutOldest(void* /*buffer*/, size_t* /*size*/) override {
        return GC_ERR_TIMEOUT;
    }
    [[nodiscard]] GC_ERROR flushRefusal() const override {
        return owner_.refusesErrorFlush() ? GC_ERR_NOT_IMPLEMENTED : GC_ERR_SUCCESS;
    }

    bool isPlausible(Bytes data) const override;
    InfoValue dataId(Bytes data) const override;
    InfoValue dataValue(Bytes data) const override;
    InfoValue dataNumId(Bytes data) const override;

    const ErrorSource& owner_;
};

} // namespace kelcam2
