// The control library of the older filter driver, which assembles whole images in the consumer's buffers
// and requests resends itself.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/endpoint.h"
#include "platform/shared_library.h"
#include "transport/bytes.h"
#include "transport/sockets/driver_types.h"

namespace kelcam2 {

struct FilterStreamParameters {
    std::uint16_t channel = 0;
    std::uint16_t controlPort = 0; // local

    // Times are in milliseconds.
    std::uint32_t maxResendsPerImage = 0;
    std::uint32_t maxResendsPerPacket = 0;
    std::uint32_t firstResendWaitPackets = 0;
    std::uint32_t firstResendWaitTime = 0;
    std::uint32_t nextResendWaitPackets = 0;
    std::uint32_t nextResendWaitTime = 0;

    // FilterSocket fills in these, from itself and from the first buffer.
    Ipv4 camera = 0;
    std::uint16_t streamPort = 0; // local
    std::uint32_t payloadBytesPerPacket = 0;
    std::uint32_t bufferTimeout = 0;
};

// Without the library, or with one that lacks a function, the driver counts as not installed and no
// stream opens. The calls that take a stream need one that is open.
class FilterConnector {
public:
    explicit FilterConnector(const std::filesystem::path& folder);

    bool IsDriverInstalled() const;
    std::optional<DriverVersion> GetDrvVersion() const;
    // Empty when none was loaded.
    std::filesystem::path libraryPath() const { return library_.path(); }

    DriverStream OpenStream(const FilterStreamParameters& parameters) const;
    // Announces a buffer; false when the driver refuses it.
    bool PutBuffer(DriverStream stream, MutableBytes memory) const;
    // Gives the driver an announced buffer to fill.
    void FreeBuffer(DriverStream stream, void* memory) const;
    // The memory of a finished image, with its image information; null when the driver has none. The
    // driver decides how long it waits.
    void* GetImage(DriverStream stream, MutableBytes imageInformation) const;
    void CloseStream(DriverStream stream) const;

private:
    platform::SharedLibrary library_;
    bool complete_ = false;

    int (*isDriverInstalled_)() = nullptr;
    int (*getDrvVersion_)(std::uint32_t* version) = nullptr;
    int (*openStream_)(void* parameters, DriverStream* stream) = nullptr;
    std::uint32_t (*putBuffer_)(DriverStream stream, void* memory, std::uint32_t size) = nullptr;
    int (*freeBuffer_)(DriverStream stream, void* memory) = nullptr;
    int (*getImage_)(DriverStream stream, std::uint32_t count, void** memory, std::uint32_t* index,
                     void* imageInformation, std::uint32_t* done) = nullptr;
    int (*closeStream_)(DriverStream stream) = nullptr;
};

} // namespace kelcam2
