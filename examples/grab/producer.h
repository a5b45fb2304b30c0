// Loads a GenTL producer at run time, as every consumer does, and finds the functions that grab uses.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "kelcam2/gentl.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

class Producer {
    // First, because the members below are looked up in it. It stays loaded until the program ends.
    void* library_;

public:
    explicit Producer(const std::string& path) : library_(load(path)) {}

#define FUNCTION(name) const P##name name = reinterpret_cast<P##name>(find(#name))
    FUNCTION(GCInitLib);
    FUNCTION(GCCloseLib);
    FUNCTION(GCGetLastError);
    FUNCTION(GCReadPort);
    FUNCTION(GCWritePort);
    FUNCTION(GCRegisterEvent);
    FUNCTION(EventGetData);
    FUNCTION(TLOpen);
    FUNCTION(TLUpdateInterfaceList);
    FUNCTION(TLGetNumInterfaces);
    FUNCTION(TLGetInterfaceID);
    FUNCTION(TLOpenInterface);
    FUNCTION(IFUpdateDeviceList);
    FUNCTION(IFGetNumDevices);
    FUNCTION(IFGetDeviceID);
    FUNCTION(IFGetDeviceInfo);
    FUNCTION(IFOpenDevice);
    FUNCTION(DevGetPort);
    FUNCTION(DevGetDataStreamID);
    FUNCTION(DevOpenDataStream);
    FUNCTION(DevClose);
    FUNCTION(DSAllocAndAnnounceBuffer);
    FUNCTION(DSQueueBuffer);
    FUNCTION(DSStartAcquisition);
    FUNCTION(DSStopAcquisition);
    FUNCTION(DSGetBufferInfo);
#undef FUNCTION

    // Turns a failed call into an exception that carries the producer's own explanation.
    void check(GC_ERROR result) const {
        if (result != GC_ERR_SUCCESS) {
            char text[512] = "";
            size_t size = sizeof text;
            GC_ERROR code = result;
            GCGetLastError(&code, text, &size);
            throw std::runtime_error("GenTL error " + std::to_string(result) + ": " + text);
        }
    }

private:
    static void* load(const std::string& name) {
        const std::string path = fullPath(name);
#ifdef _WIN32
        void* library = LoadLibraryA(path.c_str());
#else
        void* library = dlopen(path.c_str(), RTLD_NOW);
#endif
        if (library == nullptr) {
            std::string reason = loadFailure();
            // A Windows text may name the file as an insert. The Linux loader's names it, unless a library
            // that it needs is what failed.
            for (auto at = reason.find("%1"); at != std::string::npos;
                 at = reason.find("%1", at + path.size())) {
                reason.replace(at, 2, path);
            }
            if (reason.find(path) == std::string::npos) {
                reason = path + ": " + reason;
            }
            throw std::runtime_error("Cannot load the producer " + reason);
        }
        return library;
    }

    // The loaders search their folders for any name that is not a full path, and might find a library of
    // that name before the file that the user means. A name without a folder means the working folder.
    static std::string fullPath(const std::string& name) {
#ifdef _WIN32
        const DWORD size = GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
        std::string path(size, '\0');
        const DWORD length = GetFullPathNameA(name.c_str(), size, path.data(), nullptr);
        if (length == 0 || length >= size) {
            return name;
        }
        path.resize(length);
        // The loader adds ".dll" to a name without an extension, unless it ends with a dot, which the full
        // path drops.
        if (name.ends_with('.') && !path.ends_with('.')) {
            path += '.';
        }
        return path;
#else
        return std::filesystem::absolute(name);
#endif
    }

    // Why the last load failed, in the system's words.
    static std::string loadFailure() {
#ifdef _WIN32
        const DWORD error = GetLastError();
        char text[512] = "";
        // Inserts are left as they are: a text may have more than the one that names the file.
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      error, 0, text, sizeof text, nullptr);
        // The system's texts end with a line break.
        while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) {
            --length;
        }
        return length > 0 ? std::string(text, length) : "error " + std::to_string(error);
#else
        const char* text = dlerror();
        return text != nullptr ? text : "unknown reason";
#endif
    }

    void* find(const std::string& name) const {
#ifdef _WIN32
        void* function =
            reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library_), name.c_str()));
#else
        void* function = dlsym(library_, name.c_str());
#endif
        return function != nullptr ? function : throw std::runtime_error("The producer has no " + name);
    }
};
