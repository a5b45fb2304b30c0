// A module's place for one kind of event. Whoever fires goes through the slot, so an event is unhooked
// before it is deleted.
#pragma once

#include <memory>
#include <mutex>

#include "producer/core/handle_registry.h"
#include "producer/core/last_error.h"
#include "producer/events/event.h"

namespace kelcam2 {

template <class Event>
class EventSlot {
public:
    // The texts are the last errors of a second registration and of a needless unregistration.
    EventSlot(const char* alreadyRegistered, const char* notRegistered)
        : alreadyRegistered_(alreadyRegistered), notRegistered_(notRegistered) {}

    template <class... Args>
    [[nodiscard]] GC_ERROR create(EVENT_HANDLE* handle, Args&&... args) {
        if (isRegistered()) {
            return fail(GC_ERR_RESOURCE_IN_USE, alreadyRegistered_);
        }
        Owner event(std::make_unique<Event>(std::forward<Args>(args)...).release());
        CEvent* const address = event.get();
        registerHandle(address, HandleType::Event);
        exchange(std::move(event));
        *handle = address;
        return GC_ERR_SUCCESS;
    }

    // Waits for the consumer's threads that are inside the event.
    [[nodiscard]] GC_ERROR destroy() {
        return exchange(nullptr) ? GC_ERR_SUCCESS : fail(GC_ERR_NOT_INITIALIZED, notRegistered_);
    }

    bool isRegistered() const {
        return with([](const Event&) {});
    }

    // Calls the function with the event, which stays meanwhile; false when none is registered.
    template <class Function>
    bool with(Function function) const {
        const std::lock_guard lock(mutex_);
        if (event_) {
            function(*event_);
        }
        return event_ != nullptr;
    }

    template <class... Args>
    bool fire(Args&&... args) const {
        return with([&](Event& event) { event.fire(std::forward<Args>(args)...); });
    }

private:
    using Owner = std::unique_ptr<Event, CEvent::Retire>;

    // The caller deletes the old event, outside the lock.
    Owner exchange(Owner event) {
        const std::lock_guard lock(mutex_);
        event_.swap(event);
        return event;
    }

    const char* alreadyRegistered_;
    const char* notRegistered_;

    mutable std::mutex mutex_; // guards the pointer; comes before the event's own lock
    Owner event_;
};

} // namespace kelcam2
