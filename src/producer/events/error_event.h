// The error event. Every module offers it, and nothing in the library fires it.
#pragma once

#include "producer/events/event.h"

namespace kelcam2 {

class CErrorEvent final : public CEvent {
public:
    CErrorEvent();

private:
    std::size_t queueSize() const override { return 0; }
    void clearQueue() override {}
    GC_ERROR handOutOldest(void* /*buffer*/, size_t* /*size*/) override { return GC_ERR_TIMEOUT; }

    bool isPlausible(Bytes data) const override;
    InfoValue dataId(Bytes data) const override;
    InfoValue dataValue(Bytes data) const override;
    InfoValue dataNumId(Bytes data) const override;
};

} // namespace kelcam2
