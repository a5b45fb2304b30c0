// A module on which the consumer registers events. Every module offers the error event; it overrides
// the pair of operations of each further kind that it offers.
#pragma once

#include <mutex>

#include "producer/events/error_event.h"
#include "producer/events/event_slot.h"

namespace kelcam2 {

class IEventSrc : public ErrorSource {
public:
    // Registering needs an open module; unregistering does not.
    [[nodiscard]] GC_ERROR registerEvent(EVENT_TYPE type, EVENT_HANDLE* handle);
    [[nodiscard]] GC_ERROR unregisterEvent(EVENT_TYPE type);

    virtual bool isOpen() const = 0;
    bool refusesErrorFlush() const override { return false; }

protected:
    ~IEventSrc() = default;

    // For a module's close, and for its most derived destructor.
    void unregisterAllEvents();

    // These run one at a time, and the handle pointer is not null.
    [[nodiscard]] virtual GC_ERROR registerNewBufferEvent(EVENT_HANDLE* handle);
    [[nodiscard]] virtual GC_ERROR unregisterNewBufferEvent();
    [[nodiscard]] virtual GC_ERROR registerFeatureInvalidateEvent(EVENT_HANDLE* handle);
    [[nodiscard]] virtual GC_ERROR unregisterFeatureInvalidateEvent();
    [[nodiscard]] virtual GC_ERROR registerFeatureChangeEvent(EVENT_HANDLE* handle);
    [[nodiscard]] virtual GC_ERROR unregisterFeatureChangeEvent();
    [[nodiscard]] virtual GC_ERROR registerDeviceEvent(EVENT_HANDLE* handle);
    [[nodiscard]] virtual GC_ERROR unregisterDeviceEvent();
    [[nodiscard]] virtual GC_ERROR registerPnPEvent(EVENT_HANDLE* handle);
    [[nodiscard]] virtual GC_ERROR unregisterPnPEvent();

private:
    struct Kind {
        EVENT_TYPE type;
        GC_ERROR (IEventSrc::*add)(EVENT_HANDLE*);
        GC_ERROR (IEventSrc::*remove)();
    };
    static const Kind* findKind(EVENT_TYPE type);

    [[nodiscard]] GC_ERROR registerErrorEvent(EVENT_HANDLE* handle) {
        return errorEvent_.create(handle, *this);
    }
    [[nodiscard]] GC_ERROR unregisterErrorEvent() { return errorEvent_.destroy(); }
    [[nodiscard]] GC_ERROR unregisterLocked(EVENT_TYPE type);

    // Serialises registrations and guards their count. It comes before the locks that the operations
    // above take.
    std::mutex registrationMutex_;
    int registrations_ = 0;
    EventSlot<CErrorEvent> errorEvent_{"Error event already registered.", "Error event was not registered."};
};

} // namespace kelcam2
