// The remote-device event: what the camera sends on its message channel. An entry is the message's
// GVCP header followed by one event.
#pragma once

#include <vector>

#include "producer/events/event.h"

namespace kelcam2 {

class CEventDevEvent final : public QueuedEvent<std::vector<std::uint8_t>> {
public:
    CEventDevEvent();

    // Takes any datagram: one entry for each event of an EVENT, one for a whole EVENTDATA, else none.
    void fire(Bytes message);

private:
    [[nodiscard]] GC_ERROR handOutEntry(const std::vector<std::uint8_t>& entry, void* buffer,
                                        size_t* size) override;

    bool isPlausible(Bytes data) const override;
    InfoValue dataId(Bytes data) const override;
    InfoValue dataValue(Bytes data) const override;
    InfoValue dataNumId(Bytes data) const override;
};

} // namespace kelcam2
