// The plug-and-play event: a camera appeared on an interface, or vanished from it.
#pragma once

#include "kelcam2/extensions.h"
#include "producer/events/event.h"

namespace kelcam2 {

class CEventPnpEvent final : public QueuedEvent<PnPRecord> {
public:
    CEventPnpEvent();

    void fire(std::string_view deviceId, std::string_view serialNumber, KELCAM2_PNP_STATES state);

private:
    [[nodiscard]] GC_ERROR handOutEntry(const PnPRecord& entry, void* buffer, size_t* size) override;

    InfoValue dataId(Bytes data) const override;
    InfoValue dataValue(Bytes data) const override;
    InfoValue dataNumId(Bytes data) const override;
};

} // namespace kelcam2
