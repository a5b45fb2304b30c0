// A GenTL consumer: loads a copy of the built library from a folder of its own, and uses nothing but its
// exports. The helpers throw std::runtime_error, with the last error, when a call fails.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "kelcam2/extensions.h"
#include "kelcam2/trace.h"
#include "platform/text.h"
#include "support/export_list.h"
#include "support/loaded_library.h"
#include "support/temp_folder.h"
#include "support/test_camera.h"
#include "support/wait.h"

namespace kelcam2::test {

// Stands for INFO_DATATYPE_SIZET in Consumer::info<T>, whose C++ type is that of the 64-bit unsigned integer.
struct SizeT {};

// What an info query of type T answers: its C++ value, and the datatype that the library has to name.
template <class T>
using InfoAnswer = std::conditional_t<std::is_same_v<T, SizeT>, size_t, T>;

template <class T>
constexpr INFO_DATATYPE infoTypeOf() {
    if constexpr (std::is_same_v<T, std::string>) {
        return INFO_DATATYPE_STRING;
    } else if constexpr (std::is_same_v<T, bool8_t>) {
        return INFO_DATATYPE_BOOL8;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return INFO_DATATYPE_INT32;
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return INFO_DATATYPE_UINT32;
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return INFO_DATATYPE_UINT64;
    } else if constexpr (std::is_same_v<T, SizeT>) {
        return INFO_DATATYPE_SIZET;
    } else {
        static_assert(std::is_pointer_v<T>, "no datatype is known for this type");
        return INFO_DATATYPE_PTR;
    }
}

struct LastError {
    GC_ERROR code = GC_ERR_SUCCESS;
    std::string text;

    bool operator==(const LastError&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const LastError& error) {
        return out << error.code << " \"" << error.text << '"';
    }
};

// What a call that fails without a last error of its own leaves: the refusals, time-outs and aborts.
LastError namingLastError(const char* call, GC_ERROR code);

class Consumer {
public:
    // Null while the library is not loaded.
#define KELCAM2_DECLARE_POINTER(name, ordinal) P##name name = nullptr;
    KELCAM2_FOR_EACH_EXPORT(KELCAM2_DECLARE_POINTER)
#undef KELCAM2_DECLARE_POINTER

    static std::filesystem::path builtLibrary();

    // Loads the library, but does not initialise it.
    explicit Consumer(const std::filesystem::path& library = builtLibrary());
    // Closes the library and unloads it.
    ~Consumer();

    // Files that the library looks for beside itself go here.
    const TempFolder& folder() const {
        return folder_;
    }
    std::filesystem::path libraryPath() const {
        return folder_ / "kelcam2_gige.cti";
    }
    // Writes ksysgige.xml with these elements inside ConfigFile; call it before openSystem().
    void configure(const std::string& elements) const;

    void load();
    // Without GCCloseLib.
    void unload();

    // Each does what is still missing before it, and then answers the same handle again.
    TL_HANDLE openSystem();
    IF_HANDLE openInterface(); // that of host0

    static std::string deviceId(const TestCamera& camera) {
        return "devicemodul" + camera.id();
    }
    // Updates the list until it holds the camera: on a busy machine a discovery can end before the answer.
    void discover(const TestCamera& camera, IF_HANDLE interfaceHandle = nullptr);
    std::vector<std::string> deviceIds(IF_HANDLE interfaceHandle) const;
    DEV_HANDLE openDevice(const TestCamera& camera, DEVICE_ACCESS_FLAGS access = DEVICE_ACCESS_CONTROL);
    PORT_HANDLE remotePort(DEV_HANDLE device) const;
    DS_HANDLE openStream(DEV_HANDLE device, std::uint32_t channel = 0) const;
    EVENT_HANDLE registerEvent(EVENTSRC_HANDLE source, EVENT_TYPE type) const;
    // Lets the library allocate the buffers, and queues them.
    std::vector<BUFFER_HANDLE> queueBuffers(DS_HANDLE stream, std::size_t count, std::size_t size) const;

    void require(GC_ERROR result, const char* call) const;
    LastError lastError() const;

    // Records the library's trace from now on, as "Err; ", "Wrn; " or "Inf; " and the message.
    void recordTrace() const;
    static std::vector<std::string> traceLines();

    // Info queries, given as the export and its arguments before piType:
    //     info<std::uint64_t>(DSGetBufferInfo, stream, buffer, BUFFER_INFO_FRAMEID)
    // The answer has to have the datatype of T.
    template <class T, class Query, class... Args>
    InfoAnswer<T> info(Query query, Args... args) const {
        INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
        InfoAnswer<T> value{};
        if constexpr (std::is_same_v<T, std::string>) {
            value = text([&](char* buffer, size_t* size) { return query(args..., &type, buffer, size); });
        } else {
            size_t size = sizeof value;
            require(query(args..., &type, &value, &size), "info query");
            require(size == sizeof value ? GC_ERR_SUCCESS : GC_ERR_INVALID_BUFFER, "size of an info value");
        }
        if (type != infoTypeOf<T>()) {
            throw std::runtime_error(
                formatString("An info query answered the datatype %d, not %d", type, infoTypeOf<T>()));
        }
        return value;
    }

    // Only the code of such a query.
    template <class Query, class... Args>
    static GC_ERROR infoResult(Query query, Args... args) {
        INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
        char value[1024];
        size_t size = sizeof value;
        return query(args..., &type, value, &size);
    }

    // Asks for the size, then for the text.
    std::string text(const std::function<GC_ERROR(char*, size_t*)>& query) const;

    // Module registers. The try forms answer the code.
    template <class T = std::uint32_t>
    GC_ERROR tryRead(PORT_HANDLE port, std::uint64_t address, T&& value = {}) const {
        size_t size = sizeof value;
        return GCReadPort(port, address, &value, &size);
    }
    template <class T = std::uint32_t>
    GC_ERROR tryWrite(PORT_HANDLE port, std::uint64_t address, std::type_identity_t<T> value) const {
        size_t size = sizeof value;
        return GCWritePort(port, address, &value, &size);
    }
    template <class T = std::uint32_t>
    T read(PORT_HANDLE port, std::uint64_t address) const {
        T value{};
        require(tryRead(port, address, value), "GCReadPort");
        return value;
    }
    template <class T = std::uint32_t>
    void write(PORT_HANDLE port, std::uint64_t address, std::type_identity_t<T> value) const {
        require(tryWrite<T>(port, address, value), "GCWritePort");
    }
    std::string readText(PORT_HANDLE port, std::uint64_t address) const;

    // Camera registers through the remote port, with the values in host order.
    std::uint32_t readCamera(PORT_HANDLE port, std::uint64_t address) const {
        return __builtin_bswap32(read(port, address));
    }
    GC_ERROR tryWriteCamera(PORT_HANDLE port, std::uint64_t address, std::uint32_t value) const {
        return tryWrite(port, address, __builtin_bswap32(value));
    }
    void writeCamera(PORT_HANDLE port, std::uint64_t address, std::uint32_t value) const {
        require(tryWriteCamera(port, address, value), "GCWritePort");
    }

    // The XML that the port's first "Local:" URL announces.
    std::string description(PORT_HANDLE port) const;

    // Nothing when the wait times out.
    template <class T>
    std::optional<T> nextEvent(EVENT_HANDLE event, std::chrono::milliseconds timeout = kPatience) const {
        T data{};
        size_t size = sizeof data;
        const GC_ERROR result = EventGetData(event, &data, &size, timeout.count());
        if (result == GC_ERR_TIMEOUT) {
            return std::nullopt;
        }
        require(result, "EventGetData");
        return data;
    }
    BUFFER_HANDLE nextBuffer(EVENT_HANDLE event) const;

private:
    TempFolder folder_;
    std::optional<LoadedLibrary> library_;
    TL_HANDLE system_ = nullptr;
    IF_HANDLE interface_ = nullptr;
};

} // namespace kelcam2::test
