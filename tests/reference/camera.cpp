// The reference test's camera in camera_lab: the few calls of TestCamera that it needs, with plain C
// types for Python's ctypes. There is one camera, which lasts until the process ends. A call that fails
// returns false, and cameraError() tells why.
#include <cstring>
#include <optional>

#include "support/test_camera.h"

namespace kelcam2::test {
namespace {

std::optional<TestCamera> camera;
std::string lastError;

template <class Call>
bool attempt(Call call) {
    try {
        call();
        return true;
    } catch (const std::exception& error) {
        lastError = error.what();
        return false;
    }
}

// Copies at most *size bytes, and tells in *size how many there are.
void copyOut(const std::vector<std::uint8_t>& bytes, std::uint8_t* destination, size_t* size) {
    std::memcpy(destination, bytes.data(), std::min(*size, bytes.size()));
    *size = bytes.size();
}

} // namespace

extern "C" {

#define EXPORTED [[gnu::visibility("default")]]

EXPORTED const char* cameraError() {
    return lastError.c_str();
}

EXPORTED bool cameraCreate(std::uint32_t width, std::uint32_t height, std::uint32_t frameRate) {
    return attempt(
        [&] { camera.emplace(CameraOptions{.width = width, .height = height, .frameRate = frameRate}); });
}

EXPORTED bool cameraPeek(std::uint32_t address, std::uint32_t* value) {
    return attempt([&] { *value = camera.value().peek(address); });
}

EXPORTED bool cameraConfigureStream(std::uint16_t payload) {
    return attempt([&] { camera.value().configureStream({.payload = cam::Payload{payload}}); });
}

EXPORTED bool cameraStopStreaming() {
    return attempt([] { camera.value().stopStreaming(); });
}

EXPORTED bool cameraSendImages(std::uint32_t count) {
    return attempt([&] { camera.value().sendImages(count); });
}

EXPORTED bool cameraCounts(std::uint64_t* blocks, std::uint64_t* packets) {
    return attempt([&] {
        const StreamCounts counts = camera.value().counts();
        *blocks = counts.blocks;
        *packets = counts.packets;
    });
}

EXPORTED bool cameraPayload(std::uint64_t blockId, std::uint8_t* bytes, size_t* size) {
    return attempt([&] { copyOut(camera.value().payloadOf(blockId), bytes, size); });
}

// The message as it went out.
EXPORTED bool cameraSendEvent(std::uint8_t* message, size_t* size) {
    return attempt([&] { copyOut(camera.value().sendEvent(), message, size); });
}

} // extern "C"

} // namespace kelcam2::test
