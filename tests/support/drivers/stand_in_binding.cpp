// Takes the place of the platform's binding check: a driver is bound when its stand-in is loaded and says so.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "platform/driver_binding.h"

namespace kelcam2::platform {
namespace {

void* findInLoadedLibrary(const char* fileName, const char* symbol) {
#ifdef _WIN32
    HMODULE library = GetModuleHandleA(fileName);
    return library != nullptr ? reinterpret_cast<void*>(GetProcAddress(library, symbol)) : nullptr;
#else
    void* library = dlopen(fileName, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        return nullptr;
    }
    void* address = dlsym(library, symbol);
    dlclose(library);
    return address;
#endif
}

} // namespace

bool isDriverBound(const std::string& componentId, const std::string& adapterName) {
    if (componentId != "KHPFDEV" && componentId != "kh_KHFDRV") {
        return false;
    }
    const char* fileName = componentId == "KHPFDEV" ? "khpfdrvctl.dll" : "KH_GigEFilterDrv.dll";
    const auto isBound =
        reinterpret_cast<bool (*)(const char*)>(findInLoadedLibrary(fileName, "standInIsBound"));
    return isBound != nullptr && isBound(adapterName.c_str());
}

} // namespace kelcam2::platform
