#include "transport/sockets/filter_connector.h"

#include <cstddef>

namespace kelcam2 {
namespace {

// The parameter record as the driver reads it.
struct StreamRecord {
    std::uint16_t channel;
    std::uint16_t channelAgain;
    std::uint32_t camera;     // network order
    std::uint16_t streamPort; // network order
    std::uint16_t controlPort;
    std::uint32_t payloadBytesPerPacket;
    std::array<std::uint8_t, 64> reserved;
    std::uint32_t bufferTimeout;
    std::uint32_t maxResendsPerImage;
    std::uint32_t maxResendsPerPacket;
    std::uint32_t firstResendWaitPackets;
    std::uint32_t firstResendWaitTime;
    std::uint32_t nextResendWaitPackets;
    std::uint32_t nextResendWaitTime;
};
static_assert(offsetof(StreamRecord, bufferTimeout) == 80 && sizeof(StreamRecord) == 108);

} // namespace

FilterConnector::FilterConnector(const std::filesystem::path& folder)
    : library_(folder, "KH_GigEFilterDrv.dll") {
    complete_ = library_.find("KH_FiltertreiberIsDriverInstalled", isDriverInstalled_) &&
                library_.find("KH_FiltertreiberGetDrvVersion", getDrvVersion_) &&
                library_.find("KH_FiltertreiberOpenStream", openStream_) &&
                library_.find("KH_FiltertreiberPutBuffer", putBuffer_) &&
                library_.find("KH_FiltertreiberFreeBuffer", freeBuffer_) &&
                library_.find("KH_FiltertreiberGetImage", getImage_) &&
                library_.find("KH_FiltertreiberCloseStream", closeStream_);
}

bool FilterConnector::IsDriverInstalled() const {
    return complete_ && isDriverInstalled_() != 0;
}

std::optional<DriverVersion> FilterConnector::GetDrvVersion() const {
    DriverVersion version{};
    if (complete_) {
        getDrvVersion_(version.data());
    }
    return version != DriverVersion{} ? std::optional(version) : std::nullopt;
}

DriverStream FilterConnector::OpenStream(const FilterStreamParameters& parameters) const {
    StreamRecord record{.channel = parameters.channel,
                        .channelAgain = parameters.channel,
                        .camera = swapBytes(parameters.camera),
                        .streamPort = swapBytes(parameters.streamPort),
                        .controlPort = parameters.controlPort,
                        .payloadBytesPerPacket = parameters.payloadBytesPerPacket,
                        .bufferTimeout = parameters.bufferTimeout,
                        .maxResendsPerImage = parameters.maxResendsPerImage,
                        .maxResendsPerPacket = parameters.maxResendsPerPacket,
                        .firstResendWaitPackets = parameters.firstResendWaitPackets,
                        .firstResendWaitTime = parameters.firstResendWaitTime,
                        .nextResendWaitPackets = parameters.nextResendWaitPackets,
                        .nextResendWaitTime = parameters.nextResendWaitTime};
    DriverStream stream = nullptr;
    if (complete_) {
        openStream_(&record, &stream);
    }
    return stream;
}

bool FilterConnector::PutBuffer(DriverStream stream, MutableBytes memory) const {
    return putBuffer_(stream, memory.data(), static_cast<std::uint32_t>(memory.size())) != 0;
}

void FilterConnector::FreeBuffer(DriverStream stream, void* memory) const {
    freeBuffer_(stream, memory);
}

void* FilterConnector::GetImage(DriverStream stream, MutableBytes imageInformation) const {
    void* memory = nullptr;
    std::uint32_t index = 0;
    std::uint32_t done = 0;
    getImage_(stream, 1, &memory, &index, imageInformation.data(), &done);
    return done == 1 ? memory : nullptr;
}

void FilterConnector::CloseStream(DriverStream stream) const {
    closeStream_(stream);
}

} // namespace kelcam2
