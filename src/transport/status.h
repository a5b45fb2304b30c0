// The result of every transport operation. A status word from a camera's acknowledge passes through
// unchanged, so a value need not be one of these.
#pragma once

#include <cstdint>

namespace kelcam2 {

// Left unformatted, since the formatter takes the attribute for the start of a braced list.
// clang-format off
enum class [[nodiscard]] EvisionStatus : std::uint32_t {
    EV_OK = 0x8000,

    // GigE Vision status words that the library tests for or produces itself.
    EV_DEVICE_NOT_IMPLEMENTED = 0x8001,
    EV_DEVICE_INVALID_PARAMETER = 0x8002,
    EV_DEVICE_INVALID_ADDRESS = 0x8003,
    EV_DEVICE_WRITE_PROTECT = 0x8004,
    EV_DEVICE_ACCESS_DENIED = 0x8006,
    EV_DEVICE_NO_MESSAGE = 0x800B, // also a malformed or repeated event packet

    EV_ERR_NOT_CONNECTED = 0x8080,
    EV_ERR_SEND = 0x8082,
    EV_ERR_INVALID_ARGUMENT = 0x8085,
    EV_ERR_SOCKET_OPTION = 0x8086,
    EV_ERR_TIMEOUT = 0x8087,
    EV_ERR_SOCKET = 0x8089,
    EV_ERR_INVALID_ANSWER = 0x808A,
    EV_ERR_NOT_AVAILABLE = 0x808C,
    EV_ERR_RESOURCE = 0x808D,
    EV_ERR_NO_ADAPTER = 0x808E,
    EV_ERR_OUT_OF_RANGE = 0x808F,
    EV_ERR_CHANNEL_OPEN = 0x8091,
    EV_ERR_CHANNEL_NOT_FOUND = 0x8092,
    EV_ERR_NO_BUFFERS = 0x8093,
    EV_ERR_OTHER_HANDLER = 0x8095,
    EV_ERR_HANDLER_ATTACHED = 0x8096,
    EV_ERR_MESSAGE_TOO_LONG = 0x8098,
    EV_ERR_DEVICE_LOST = 0x809E,
    EV_PENDING_ACK = 0x809F, // never leaves the control client
    EV_ERR_UNSPECIFIED = 0x8FFF,
};
// clang-format on

using enum EvisionStatus;

} // namespace kelcam2
