// The frame around every export: is the library initialised, is the handle a live object of the right
// kind, is that module open, are the pointers usable. No exception passes it. A call that fails without a
// last error of its own, a refusal of the frame's or a time-out, leaves one that names the call.
#pragma once

#include <algorithm>
#include <exception>
#include <initializer_list>

#include "producer/api/library.h"
#include "producer/core/last_error.h"
#include "producer/modules/gentl_port.h"

namespace kelcam2 {

using RequiredPointers = std::initializer_list<const void*>;

inline bool areGiven(RequiredPointers pointers) {
    return std::ranges::find(pointers, nullptr) == pointers.end();
}

template <class Body>
[[nodiscard]] GC_ERROR guarded(Body body) {
    try {
        return body();
    } catch (const std::exception& error) {
        // Not catch (...): the cancellation of a POSIX thread has to unwind through here.
        return fail(GC_ERR_ERROR, error.what());
    }
}

// `argumentsAreValid` is the verdict of the checks that come before that of the handle. Before GCInitLib
// there is no last error to read, so a call refused then sets none.
template <class Body>
[[nodiscard]] GC_ERROR initialised(CallName call, bool argumentsAreValid, Body body) {
    // First: a GCCloseLib that comes between the check and the call then clears what the call would leave.
    const LastErrorMark mark;
    CTL* system = systemObject();
    if (system == nullptr) {
        return GC_ERR_NOT_INITIALIZED;
    }
    return mark.named(call,
                      argumentsAreValid ? guarded([&] { return body(*system); }) : GC_ERR_INVALID_PARAMETER);
}

// Calls an operation that returns a code, or one that cannot fail.
template <class Body, class Object>
[[nodiscard]] GC_ERROR resultOf(Body& body, Object& object) {
    if constexpr (std::is_void_v<decltype(body(object))>) {
        body(object);
        return GC_ERR_SUCCESS;
    } else {
        return body(object);
    }
}

// The pointers are checked after the handle. The module stays alive for the call.
template <class Module, HandleType Type, class Body>
[[nodiscard]] GC_ERROR withOpenModule(CallName call, void* handle, RequiredPointers pointers, Body body) {
    return initialised(call, true, [&](CTL&) -> GC_ERROR {
        const auto found = CGenTLPort::use<Module, Type>(handle);
        if (!found || !found->isOpen()) {
            return GC_ERR_INVALID_HANDLE;
        }
        return areGiven(pointers) ? resultOf(body, *found) : GC_ERR_INVALID_PARAMETER;
    });
}

} // namespace kelcam2
