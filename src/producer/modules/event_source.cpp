#include "producer/modules/event_source.h"

#include "kelcam2/extensions.h"

namespace kelcam2 {
namespace {

constexpr const char* kUnknownKind = "Unknown Event not implemented.";

} // namespace

const IEventSrc::Kind* IEventSrc::findKind(EVENT_TYPE type) {
    static constexpr Kind kKinds[] = {
        {EVENT_ERROR, &IEventSrc::registerErrorEvent, &IEventSrc::unregisterErrorEvent},
        {EVENT_NEW_BUFFER, &IEventSrc::registerNewBufferEvent, &IEventSrc::unregisterNewBufferEvent},
        {EVENT_FEATURE_INVALIDATE, &IEventSrc::registerFeatureInvalidateEvent,
         &IEventSrc::unregisterFeatureInvalidateEvent},
        {EVENT_FEATURE_CHANGE, &IEventSrc::registerFeatureChangeEvent,
         &IEventSrc::unregisterFeatureChangeEvent},
        {EVENT_REMOTE_DEVICE, &IEventSrc::registerDeviceEvent, &IEventSrc::unregisterDeviceEvent},
        {KELCAM2_EVENT_PLUG_AND_PLAY, &IEventSrc::registerPnPEvent, &IEventSrc::unregisterPnPEvent},
    };
    const Kind* kind = std::ranges::find(kKinds, type, &Kind::type);
    return kind != std::end(kKinds) ? kind : nullptr;
}

GC_ERROR IEventSrc::registerEvent(EVENT_TYPE type, EVENT_HANDLE* handle) {
    const std::lock_guard lock(registrationMutex_);
    if (!isOpen()) {
        return fail(GC_ERR_INVALID_HANDLE, "The device module is not opened.");
    }
    if (handle == nullptr) {
        return GC_ERR_INVALID_PARAMETER;
    }
    const Kind* kind = findKind(type);
    const GC_ERROR result =
        kind != nullptr ? (this->*kind->add)(handle) : fail(GC_ERR_NOT_IMPLEMENTED, kUnknownKind);
    if (result == GC_ERR_SUCCESS) {
        ++registrations_;
    }
    return result;
}

GC_ERROR IEventSrc::unregisterEvent(EVENT_TYPE type) {
    const std::lock_guard lock(registrationMutex_);
    return unregisterLocked(type);
}

GC_ERROR IEventSrc::unregisterLocked(EVENT_TYPE type) {
    const Kind* kind = findKind(type);
    const GC_ERROR result =
        kind != nullptr ? (this->*kind->remove)() : fail(GC_ERR_INVALID_PARAMETER, kUnknownKind);
    if (result == GC_ERR_SUCCESS) {
        --registrations_;
    }
    return result;
}

void IEventSrc::unregisterAllEvents() {
    const std::lock_guard lock(registrationMutex_);
    if (registrations_ == 0) {
        return;
    }
    // Every kind that is not registered refuses, and leaves its last error, as it would alone.
    for (EVENT_TYPE type = EVENT_ERROR; type <= EVENT_MODULE; ++type) {
        (void)unregisterLocked(type);
    }
    (void)unregisterLocked(KELCAM2_EVENT_PLUG_AND_PLAY);
}

// A kind that a module does not offer is refused alike in both directions.

GC_ERROR IEventSrc::registerNewBufferEvent(EVENT_HANDLE* /*handle*/) {
    return IEventSrc::unregisterNewBufferEvent();
}

GC_ERROR IEventSrc::unregisterNewBufferEvent() {
    return fail(GC_ERR_NOT_IMPLEMENTED, "New buffer event not implemented.");
}

GC_ERROR IEventSrc::registerFeatureInvalidateEvent(EVENT_HANDLE* /*handle*/) {
    return IEventSrc::unregisterFeatureInvalidateEvent();
}

GC_ERROR IEventSrc::unregisterFeatureInvalidateEvent() {
    return fail(GC_ERR_NOT_IMPLEMENTED, "Feature invalidate event not implemented.");
}

GC_ERROR IEventSrc::registerFeatureChangeEvent(EVENT_HANDLE* /*handle*/) {
    return IEventSrc::unregisterFeatureChangeEvent();
}

GC_ERROR IEventSrc::unregisterFeatureChangeEvent() {
    return fail(GC_ERR_NOT_IMPLEMENTED, "Feature change event not implemented.");
}

GC_ERROR IEventSrc::registerDeviceEvent(EVENT_HANDLE* /*handle*/) {
    return IEventSrc::unregisterDeviceEvent();
}

GC_ERROR IEventSrc::unregisterDeviceEvent() {
    return fail(GC_ERR_NOT_IMPLEMENTED, "Feature device event not implemented.");
}

GC_ERROR IEventSrc::registerPnPEvent(EVENT_HANDLE* /*handle*/) {
    return IEventSrc::unregisterPnPEvent();
}

GC_ERROR IEventSrc::unregisterPnPEvent() {
    return fail(GC_ERR_NOT_IMPLEMENTED, "PnP event not implemented.");
}

} // namespace kelcam2
