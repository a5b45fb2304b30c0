// The access to a camera that this producer holds.
#pragma once

#include "kelcam2/gentl.h"

namespace kelcam2 {

enum class RemoteAccessState {
    NeverOpened,
    ReadOnly, // also after a close
    Exclusive,
    Control,
    Switchover, // control that was taken over from another application
};

constexpr bool isInControl(RemoteAccessState state) {
    return state != RemoteAccessState::NeverOpened && state != RemoteAccessState::ReadOnly;
}

// What the state lets the consumer do, as the module ports report it.
constexpr DEVICE_ACCESS_STATUS toAccessStatus(RemoteAccessState state) {
    if (state == RemoteAccessState::NeverOpened) {
        return DEVICE_ACCESS_STATUS_NOACCESS;
    }
    return isInControl(state) ? DEVICE_ACCESS_STATUS_READWRITE : DEVICE_ACCESS_STATUS_READONLY;
}

} // namespace kelcam2
