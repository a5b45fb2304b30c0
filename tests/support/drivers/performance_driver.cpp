// The stand-in for khpfdrvctl.dll.
#include "support/drivers/port_tap.h"
#include "support/drivers/stand_in_library.h"

namespace kelcam2::test {

const std::array<std::uint32_t, 4> kInitialVersion{3, 1, 0, 5};

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

} // namespace

STAND_IN_EXPORT int KHPFDRVCTLAPI_isDriverInstalled(std::uint32_t* state) {
    *state = behaviour().installed ? 0 : 1;
    return kSuccess;
}

STAND_IN_EXPORT int KHPFDRVCTLAPI_getDrvVersion(std::uint32_t* first, std::uint32_t* second,
                                                std::uint32_t* third, std::uint32_t* fourth) {
    const DriverBehaviour now = behaviour();
    if (!now.installed || now.version == decltype(now.version){}) {
        return kFailure;
    }
    *first = now.version[0];
    *second = now.version[1];
    *third = now.version[2];
    *fourth = now.version[3];
    return kSuccess;
}

STAND_IN_EXPORT int KHPFDRVCTLAPI_openStream(std::uint32_t camera, std::uint16_t port,
                                             std::uint16_t payloadBytes, std::uint32_t bufferCount,
                                             void** stream) {
    logCall({DriverFunction::OpenStream, {camera, port, payloadBytes, bufferCount}});
    *stream = new PortTap(camera, port);
    return behaviour().failOpen ? kFailure : kSuccess;
}

STAND_IN_EXPORT int KHPFDRVCTLAPI_getPacket(void* stream, std::uint32_t timeoutMs, std::uint8_t** packet,
                                            std::uint32_t* length) {
    const auto datagram = static_cast<PortTap*>(stream)->receive(timeoutMs);
    if (!datagram) {
        return kFailure;
    }
    *packet = datagram->data();
    *length = static_cast<std::uint32_t>(datagram->size());
    return kSuccess;
}

STAND_IN_EXPORT int KHPFDRVCTLAPI_closeStream(void* stream) {
    logCall({DriverFunction::CloseStream});
    delete static_cast<PortTap*>(stream);
    return kSuccess;
}

} // namespace kelcam2::test
