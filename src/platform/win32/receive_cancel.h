// The cancel of an overlapped receive. It has a file of its own, so that a program can link one in its
// place that fails as that of an old layered service provider can.
#pragma once

#include <winsock2.h>

namespace kelcam2::platform {

// As CancelIoEx: false, with the thread's last error set, when it failed.
bool cancelReceive(SOCKET socket, WSAOVERLAPPED& operation);

} // namespace kelcam2::platform
