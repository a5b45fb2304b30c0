#include "support/consumer.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <mutex>
#include <stdexcept>

#include "platform/text.h"
#include "support/built_file.h"

namespace kelcam2::test {
namespace {

constexpr std::uint64_t kSubnetAddressRegister = 0x20070000;
constexpr std::uint64_t kDiscoveryMs = 50;

std::mutex traceMutex; // guards recordedLines
std::vector<std::string> recordedLines;

void recordLine(const char* /*module*/, int /*channel*/, int level, int /*userLevel*/, const char* format,
                ...) {
    std::array<char, 2048> message{};
    std::va_list arguments;
    va_start(arguments, format);
    platform::printInto(message, format, arguments);
    va_end(arguments);
    const std::lock_guard lock(traceMutex);
    recordedLines.push_back((level == 1   ? "Err; "
                             : level == 2 ? "Wrn; "
                                          : "Inf; ") +
                            std::string(message.data()));
}

} // namespace

std::filesystem::path Consumer::builtLibrary() {
    return builtFile(KELCAM2_BUILT_LIBRARY);
}

Consumer::Consumer(const std::filesystem::path& library) {
    std::filesystem::copy_file(library, libraryPath());
    load();
}

Consumer::~Consumer() {
    if (library_) {
        GCCloseLib();
    }
}

void Consumer::configure(const std::string& elements) const {
    writeFile(folder_ / "ksysgige.xml",
              "<ConfigFile><FileVersion>2.9.0.0</FileVersion>" + elements + "</ConfigFile>");
}

void Consumer::load() {
    library_.emplace(libraryPath());
    const auto find = [this](const char* name, auto& pointer) {
        if (!library_->find(name, pointer)) {
            library_.reset();
            throw std::runtime_error(std::string("The library does not export ") + name);
        }
    };
#define KELCAM2_FIND(name, ordinal) find(#name, name);
    KELCAM2_FOR_EACH_EXPORT(KELCAM2_FIND)
#undef KELCAM2_FIND
}

void Consumer::unload() {
    library_.reset();
    system_ = interface_ = nullptr;
#define KELCAM2_FORGET(name, ordinal) name = nullptr;
    KELCAM2_FOR_EACH_EXPORT(KELCAM2_FORGET)
#undef KELCAM2_FORGET
}

TL_HANDLE Consumer::openSystem() {
    if (system_ == nullptr) {
        require(GCInitLib(), "GCInitLib");
        require(TLOpen(&system_), "TLOpen");
    }
    return system_;
}

IF_HANDLE Consumer::openInterface() {
    if (interface_ != nullptr) {
        return interface_;
    }
    require(TLUpdateInterfaceList(openSystem(), nullptr, 0), "TLUpdateInterfaceList");
    // The list ends in a failure when no interface has the address.
    for (std::uint32_t index = 0;; ++index) {
        const std::string id =
            text([&](char* buffer, size_t* size) { return TLGetInterfaceID(system_, index, buffer, size); });
        IF_HANDLE candidate = nullptr;
        const bool wasOpen = TLOpenInterface(system_, id.c_str(), &candidate) == GC_ERR_RESOURCE_IN_USE;
        if (read(candidate, kSubnetAddressRegister) == cam::kHost) {
            return interface_ = candidate;
        }
        if (!wasOpen) {
            IFClose(candidate);
        }
    }
}

void Consumer::discover(const TestCamera& camera, IF_HANDLE interfaceHandle) {
    IF_HANDLE where = interfaceHandle != nullptr ? interfaceHandle : openInterface();
    const bool found = eventually([&] {
        require(IFUpdateDeviceList(where, nullptr, kDiscoveryMs), "IFUpdateDeviceList");
        return std::ranges::count(deviceIds(where), deviceId(camera)) != 0;
    });
    require(found ? GC_ERR_SUCCESS : GC_ERR_TIMEOUT, "discovery");
}

std::vector<std::string> Consumer::deviceIds(IF_HANDLE interfaceHandle) const {
    std::uint32_t count = 0;
    require(IFGetNumDevices(interfaceHandle, &count), "IFGetNumDevices");
    std::vector<std::string> ids;
    for (std::uint32_t index = 0; index < count; ++index) {
        ids.push_back(text(
            [&](char* buffer, size_t* size) { return IFGetDeviceID(interfaceHandle, index, buffer, size); }));
    }
    return ids;
}

DEV_HANDLE Consumer::openDevice(const TestCamera& camera, DEVICE_ACCESS_FLAGS access) {
    const std::string id = deviceId(camera);
    if (infoResult(IFGetDeviceInfo, openInterface(), id.c_str(), DEVICE_INFO_ID) != GC_ERR_SUCCESS) {
        discover(camera);
    }
    DEV_HANDLE device = nullptr;
    require(IFOpenDevice(interface_, id.c_str(), access, &device), "IFOpenDevice");
    return device;
}

PORT_HANDLE Consumer::remotePort(DEV_HANDLE device) const {
    PORT_HANDLE port = nullptr;
    require(DevGetPort(device, &port), "DevGetPort");
    return port;
}

DS_HANDLE Consumer::openStream(DEV_HANDLE device, std::uint32_t channel) const {
    DS_HANDLE stream = nullptr;
    require(DevOpenDataStream(device, formatString("Stream%d", channel).c_str(), &stream),
            "DevOpenDataStream");
    return stream;
}

EVENT_HANDLE Consumer::registerEvent(EVENTSRC_HANDLE source, EVENT_TYPE type) const {
    EVENT_HANDLE event = nullptr;
    require(GCRegisterEvent(source, type, &event), "GCRegisterEvent");
    return event;
}

std::vector<BUFFER_HANDLE> Consumer::queueBuffers(DS_HANDLE stream, std::size_t count,
                                                  std::size_t size) const {
    std::vector<BUFFER_HANDLE> buffers(count);
    for (BUFFER_HANDLE& buffer : buffers) {
        require(DSAllocAndAnnounceBuffer(stream, size, nullptr, &buffer), "DSAllocAndAnnounceBuffer");
        require(DSQueueBuffer(stream, buffer), "DSQueueBuffer");
    }
    return buffers;
}

void Consumer::require(GC_ERROR result, const char* call) const {
    if (result != GC_ERR_SUCCESS) {
        throw std::runtime_error(
            formatString("%s failed with %d; last error: %s", call, result, lastError().text));
    }
}

LastError namingLastError(const char* call, GC_ERROR code) {
    const auto name = [code] {
        switch (code) {
        case GC_ERR_INVALID_HANDLE:
            return "GC_ERR_INVALID_HANDLE";
        case GC_ERR_INVALID_PARAMETER:
            return "GC_ERR_INVALID_PARAMETER";
        case GC_ERR_TIMEOUT:
            return "GC_ERR_TIMEOUT";
        case GC_ERR_ABORT:
            return "GC_ERR_ABORT";
        default:
            throw std::invalid_argument("no name for this code here");
        }
    };
    return {code, std::string(call) + " failed with " + name()};
}

LastError Consumer::lastError() const {
    std::array<char, 2048> message{};
    size_t size = message.size();
    GC_ERROR code = GC_ERR_SUCCESS;
    GCGetLastError(&code, message.data(), &size);
    return {code, message.data()};
}

void Consumer::recordTrace() const {
    KHTLTraceRegisterCallback(recordLine);
    const std::lock_guard lock(traceMutex);
    recordedLines.clear();
}

std::vector<std::string> Consumer::traceLines() {
    const std::lock_guard lock(traceMutex);
    return recordedLines;
}

std::string Consumer::text(const std::function<GC_ERROR(char*, size_t*)>& query) const {
    size_t size = 0;
    require(query(nullptr, &size), "size query");
    std::vector<char> buffer(size + 1);
    require(query(buffer.data(), &size), "text query");
    return buffer.data();
}

std::string Consumer::readText(PORT_HANDLE port, std::uint64_t address) const {
    return read<std::array<char, 2048>>(port, address).data();
}

std::string Consumer::description(PORT_HANDLE port) const {
    // Local:<name>;<address>;<length>
    const auto url = info<std::string>(GCGetPortURLInfo, port, 0U, URL_INFO_URL);
    const std::size_t length = url.rfind(';') + 1;
    const std::size_t address = url.rfind(';', length - 2) + 1;
    std::string xml(std::stoul(url.substr(length), nullptr, 16), '\0');
    size_t size = xml.size();
    require(GCReadPort(port, std::stoull(url.substr(address), nullptr, 16), xml.data(), &size), "GCReadPort");
    return xml;
}

BUFFER_HANDLE Consumer::nextBuffer(EVENT_HANDLE event) const {
    const auto data = nextEvent<EVENT_NEW_BUFFER_DATA>(event);
    require(data ? GC_ERR_SUCCESS : GC_ERR_TIMEOUT, "waiting for a buffer");
    return data->BufferHandle;
}

} // namespace kelcam2::test
