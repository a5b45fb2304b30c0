// The control library of the performance filter driver, which hands single packets to user space.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/endpoint.h"
#include "platform/shared_library.h"
#include "transport/bytes.h"
#include "transport/sockets/driver_types.h"

namespace kelcam2 {

// Without the library, or with one that lacks a function, the driver counts as not installed and no
// stream opens. The calls that take a stream need one that is open.
class FilterPacketConnector {
public:
    explicit FilterPacketConnector(const std::filesystem::path& folder);

    bool isDriverInstalled() const;
    std::optional<DriverVersion> getDrvVersion() const;
    // Empty when none was loaded.
    std::filesystem::path libraryPath() const { return library_.path(); }

    DriverStream openStream(Ipv4 camera, std::uint16_t localPort, std::uint16_t payloadBytesPerPacket,
                            std::uint32_t bufferCount) const;
    // One GVSP datagram in the driver's memory, valid until the next call.
    std::optional<Bytes> getPacket(DriverStream stream, std::chrono::milliseconds timeout) const;
    void closeStream(DriverStream stream) const;

private:
    platform::SharedLibrary library_;
    bool complete_ = false;

    // Each answers 0 for success.
    int (*isDriverInstalled_)(std::uint32_t* state) = nullptr;
    int (*getDrvVersion_)(std::uint32_t*, std::uint32_t*, std::uint32_t*, std::uint32_t*) = nullptr;
    int (*openStream_)(std::uint32_t camera, std::uint16_t localPort, std::uint16_t payloadBytesPerPacket,
                       std::uint32_t bufferCount, DriverStream* stream) = nullptr;
    int (*getPacket_)(DriverStream stream, std::uint32_t timeoutMs, std::uint8_t** packet,
                      std::uint32_t* length) = nullptr;
    int (*closeStream_)(DriverStream stream) = nullptr;
};

} // namespace kelcam2
