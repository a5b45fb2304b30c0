// The exports that register events and wait for them.
#include "producer/api/frame.h"
#include "producer/events/event.h"

using namespace kelcam2;

namespace {

// A remote device is no event source. The module stays alive for the call.
template <class Body>
[[nodiscard]] GC_ERROR withEventSource(CallName call, EVENTSRC_HANDLE handle, Body body) {
    return initialised(call, true, [&](CTL&) -> GC_ERROR {
        // The filter judges the handle's type. A handle that yields no source ends as
        // GC_ERR_INVALID_HANDLE, without a call of the body.
        const auto source = HandleUse<IPort>::of(handle, [](HandleType type) {
                                return type != HandleType::Event && type != HandleType::RemoteDevice;
                            }).template as<CGenTLPort>();
        return source ? body(static_cast<IEventSrc&>(*source)) : GC_ERR_INVALID_HANDLE;
    });
}

// The event stays alive for the call, however long that waits.
template <class Body>
[[nodiscard]] GC_ERROR withEvent(CallName call, EVENT_HANDLE handle, bool argumentsAreValid, Body body) {
    // `argumentsAreValid` is settled by the caller before the handle is looked up, so a bad
    // argument outranks a bad handle. Checks that must come after the handle belong in the body
    // instead.
    return initialised(call, argumentsAreValid, [&](CTL&) -> GC_ERROR {
        const CEvent::Use event = CEvent::lookupEventHandle(handle);
        return event ? resultOf(body, *event) : GC_ERR_INVALID_HANDLE;
    });
}

} // namespace

GC_ERROR GC_CALLTYPE GCRegisterEvent(EVENTSRC_HANDLE hEventSrc, EVENT_TYPE iEventID, EVENT_HANDLE* phEvent) {
    // phEvent is not checked here. A null one reaches registerEvent().
    return withEventSource(__func__, hEventSrc,
                           [&](IEventSrc& source) { return source.registerEvent(iEventID, phEvent); });
}

GC_ERROR GC_CALLTYPE GCUnregisterEvent(EVENTSRC_HANDLE hEventSrc, EVENT_TYPE iEventID) {
    return withEventSource(__func__, hEventSrc,
                           [&](IEventSrc& source) { return source.unregisterEvent(iEventID); });
}

GC_ERROR GC_CALLTYPE EventGetData(EVENT_HANDLE hEvent, void* pBuffer, size_t* piSize, uint64_t iTimeout) {
    // A null piSize gives GC_ERR_INVALID_PARAMETER even when hEvent is bad too. A null pBuffer is
    // passed on.
    return withEvent(__func__, hEvent, piSize != nullptr,
                     [&](CEvent& event) { return event.getData(pBuffer, piSize, iTimeout); });
}

GC_ERROR GC_CALLTYPE EventGetDataInfo(EVENT_HANDLE hEvent, const void* pInBuffer, size_t iInSize,
                                      EVENT_DATA_INFO_CMD iInfoCmd, INFO_DATATYPE* piType, void* pOutBuffer,
                                      size_t* piOutSize) {
    // Passes true because the arguments are checked inside, after the event is found. The order
    // decides the code: a live event with a null pInBuffer and an iInSize of 0 gets
    // GC_ERR_INVALID_HANDLE, not GC_ERR_INVALID_PARAMETER.
    return withEvent(__func__, hEvent, true, [&](CEvent& event) -> GC_ERROR {
        if (pInBuffer == nullptr) {
            return GC_ERR_INVALID_HANDLE;
        }
        if (iInSize == 0 || !areGiven({piType, piOutSize})) {
            return GC_ERR_INVALID_PARAMETER;
        }
        const Bytes data(static_cast<const std::uint8_t*>(pInBuffer), iInSize);
        return event.getDataInfo(data, iInfoCmd, {piType, pOutBuffer, piOutSize});
    });
}

GC_ERROR GC_CALLTYPE EventGetInfo(EVENT_HANDLE hEvent, EVENT_INFO_CMD iInfoCmd, INFO_DATATYPE* piType,
                                  void* pBuffer, size_t* piSize) {
    // areGiven() has to come first, as *piSize is read after it. A null pBuffer is valid with any
    // size, but a buffer whose *piSize is 0 is refused before the handle is looked up.
    const bool valid = areGiven({piType, piSize}) && (pBuffer == nullptr || *piSize != 0);
    return withEvent(__func__, hEvent, valid, [&](CEvent& event) {
        return event.getInfo(iInfoCmd, {piType, pBuffer, piSize});
    });
}

GC_ERROR GC_CALLTYPE EventFlush(EVENT_HANDLE hEvent) {
    return withEvent(__func__, hEvent, true, [](CEvent& event) { return event.flush(); });
}

GC_ERROR GC_CALLTYPE EventKill(EVENT_HANDLE hEvent) {
    // kill() gives no code, so resultOf() answers GC_ERR_SUCCESS once it has returned.
    return withEvent(__func__, hEvent, true, [](CEvent& event) { event.kill(); });
}
