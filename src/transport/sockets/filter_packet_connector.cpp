#include "transport/sockets/filter_packet_connector.h"

namespace kelcam2 {

FilterPacketConnector::FilterPacketConnector(const std::filesystem::path& folder)
    : library_(folder, "khpfdrvctl.dll") {
    complete_ = library_.find("KHPFDRVCTLAPI_isDriverInstalled", isDriverInstalled_) &&
                library_.find("KHPFDRVCTLAPI_getDrvVersion", getDrvVersion_) &&
                library_.find("KHPFDRVCTLAPI_openStream", openStream_) &&
                library_.find("KHPFDRVCTLAPI_getPacket", getPacket_) &&
                library_.find("KHPFDRVCTLAPI_closeStream", closeStream_);
}

bool FilterPacketConnector::isDriverInstalled() const {
    constexpr std::uint32_t kInstalled = 0;
    constexpr std::uint32_t kUnknown = 2;
    std::uint32_t state = kUnknown;
    return complete_ && isDriverInstalled_(&state) == 0 && state == kInstalled;
}

std::optional<DriverVersion> FilterPacketConnector::getDrvVersion() const {
    DriverVersion version{};
    auto& [first, second, third, fourth] = version;
    if (!complete_ || getDrvVersion_(&first, &second, &third, &fourth) != 0) {
        return std::nullopt;
    }
    return version;
}

DriverStream FilterPacketConnector::openStream(Ipv4 camera, std::uint16_t localPort,
                                               std::uint16_t payloadBytesPerPacket,
                                               std::uint32_t bufferCount) const {
    DriverStream stream = nullptr;
    if (complete_ && openStream_(swapBytes(camera), swapBytes(localPort), payloadBytesPerPacket, bufferCount,
                                 &stream) == 0) {
        return stream;
    }
    // A failed open can leave a handle behind.
    if (stream != nullptr) {
        closeStream(stream);
    }
    return nullptr;
}

std::optional<Bytes> FilterPacketConnector::getPacket(DriverStream stream,
                                                      std::chrono::milliseconds timeout) const {
    std::uint8_t* packet = nullptr;
    std::uint32_t length = 0;
    if (getPacket_(stream, static_cast<std::uint32_t>(timeout.count()), &packet, &length) != 0 ||
        packet == nullptr) {
        return std::nullopt;
    }
    return Bytes(packet, length);
}

void FilterPacketConnector::closeStream(DriverStream stream) const {
    closeStream_(stream);
}

} // namespace kelcam2
