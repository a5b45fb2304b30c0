// Keep this function alone in its file: tests link another one in its place.
#include "platform/driver_binding.h"

#include "platform/thread.h"
#include "platform/win32/binding_walk.h"

namespace kelcam2::platform {

bool isDriverBound(const std::string& componentId, const std::string& adapterName) {
    bool bound = false;
    // The caller's thread belongs to the host, and so does the choice of its COM apartment.
    Thread apartment;
    const bool started = apartment.start([&] {
        const HRESULT initialized =
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        INetCfg* configuration = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_CNetCfg, nullptr, CLSCTX_SERVER, IID_INetCfg,
                                       reinterpret_cast<void**>(&configuration)))) {
            bound = isBoundInConfiguration(*configuration, componentId, adapterName);
            configuration->Release();
        }
        if (SUCCEEDED(initialized)) {
            CoUninitialize();
        }
    });
    apartment.join();
    return started && bound;
}

} // namespace kelcam2::platform
