// A library with a network layer of its own, which it shuts down when it is told or in its DllMain, as a
// consumer's library may close the producer in its own. It counts how often the socket library is stopped.
#include <windows.h>
#include <winsock2.h>

#include "transport/network/network.h"

namespace {

int* socketLibraryStops = nullptr;

} // namespace

// The linker leads the layer's calls of WSACleanup through here.
// NOLINTBEGIN(bugprone-reserved-identifier, readability-identifier-naming)
extern "C" {

extern decltype(&WSACleanup) __real___imp_WSACleanup;
constinit decltype(&WSACleanup) __wrap___imp_WSACleanup = []() -> int {
    ++*socketLibraryStops;
    return __real___imp_WSACleanup();
};

} // extern "C"
// NOLINTEND(bugprone-reserved-identifier, readability-identifier-naming)

extern "C" __declspec(dllexport) bool startNetworkHere(const wchar_t* folder, int* stops) {
    socketLibraryStops = stops;
    return kelcam2::startNetwork(folder) == kelcam2::EV_OK;
}

extern "C" __declspec(dllexport) void shutdownNetworkHere() {
    kelcam2::shutdownNetwork();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, void* processIsEnding) {
    if (reason == DLL_PROCESS_DETACH && processIsEnding == nullptr) {
        kelcam2::shutdownNetwork();
    }
    return TRUE;
}
