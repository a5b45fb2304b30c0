// What the tests of the device module share.
#pragma once

#include <algorithm>

#include "support/consumer_fixture.h"

namespace kelcam2::test {

// Registers of the device port.
inline constexpr std::uint64_t kDeviceIpAddress = 0x30070000;
inline constexpr std::uint64_t kHeartbeatThreadDisable = 0x30120000;
inline constexpr std::uint64_t kStreamPacketSize = 0x30130000;
inline constexpr std::uint64_t kControlChannelTimeout = 0x30170000;
inline constexpr std::uint64_t kControlChannelRetries = 0x30180000;
inline constexpr std::uint64_t kDevicePresent = 0x30300000;

class DeviceFixture : public ConsumerTest {
protected:
    using Writes = std::vector<std::pair<std::uint64_t, std::uint32_t>>; // address and value
    using Stacked = std::pair<GC_ERROR, size_t>;                         // the result, and the entries done

    struct Acquisition {
        DS_HANDLE stream;
        EVENT_HANDLE newBuffer;
    };

    // Updates the list until the camera's device has the camera's present address.
    void rediscover(const TestCamera& camera) {
        ASSERT_TRUE(
            eventually([&] { return read(unlockedHandle(camera), kDeviceIpAddress) == camera.address(); }));
    }

    // The camera has been discovered.
    GC_ERROR tryOpen(const TestCamera& camera, DEVICE_ACCESS_FLAGS access) {
        DEV_HANDLE device = nullptr;
        return IFOpenDevice(openInterface(), deviceId(camera).c_str(), access, &device);
    }

    // The handle of a device that need not be open. Asking for it unlocks the ports of closed devices.
    DEV_HANDLE unlockedHandle(const TestCamera& camera) {
        discover(camera);
        return info<void*>(IFGetDeviceInfo, openInterface(), deviceId(camera).c_str(),
                           KELCAM2_DEVICE_INFO_HANDLE);
    }

    Acquisition startAcquisition(const TestCamera& camera, DEV_HANDLE device) const {
        DS_HANDLE stream = openStream(device);
        const Acquisition acquisition{stream, registerEvent(stream, EVENT_NEW_BUFFER)};
        queueBuffers(stream, 4, camera.payloadSize());
        require(DSStartAcquisition(stream, ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE), "DSStartAcquisition");
        return acquisition;
    }

    // Lets the camera send an image, and tells whether it arrives complete and byte for byte.
    bool deliversImage(TestCamera& camera, const Acquisition& acquisition) const {
        const std::vector<std::uint8_t> sent = camera.payloadOf(camera.sendImages(1));
        DS_HANDLE stream = acquisition.stream;
        BUFFER_HANDLE buffer = nextBuffer(acquisition.newBuffer);
        const auto* received = info<const std::uint8_t*>(DSGetBufferInfo, stream, buffer, BUFFER_INFO_BASE);
        const bool intact = info<bool8_t>(DSGetBufferInfo, stream, buffer, BUFFER_INFO_IS_INCOMPLETE) == 0 &&
                            std::equal(sent.begin(), sent.end(), received);
        require(DSQueueBuffer(stream, buffer), "DSQueueBuffer");
        return intact;
    }

    // One stacked write of camera registers, with the values in host order.
    Stacked writeStacked(PORT_HANDLE port, Writes writes) const {
        std::vector<PORT_REGISTER_STACK_ENTRY> entries;
        for (auto& [address, value] : writes) {
            value = __builtin_bswap32(value);
            entries.push_back({address, &value, sizeof value});
        }
        size_t done = entries.size();
        const GC_ERROR result = GCWritePortStacked(port, entries.data(), &done);
        return {result, done};
    }
};

} // namespace kelcam2::test
