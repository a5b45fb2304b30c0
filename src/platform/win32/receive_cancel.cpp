#include "platform/win32/receive_cancel.h"

namespace kelcam2::platform {

bool cancelReceive(SOCKET socket, WSAOVERLAPPED& operation) {
    return CancelIoEx(reinterpret_cast<HANDLE>(socket), &operation) != 0;
}

} // namespace kelcam2::platform
