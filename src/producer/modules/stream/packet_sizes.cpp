/*
 * Keeps the packet size range, the detected limit and the configured and current sizes in step;
 * the settings have to be applied before a detected maximum is set, since a fixed size overwrites
 * it.
 */
#include "producer/modules/stream/packet_sizes.h"

#include "settings/settings.h"
#include "transport/gvcp/device.h"

namespace kelcam2 {
namespace {

constexpr std::uint32_t kDefaultMaximum = 9000;

bool isSupported(std::uint32_t size) {
    return size >= kMinPacketSize && size <= kMaxPacketSize;
}

} // namespace

PacketSizes::PacketSizes()
    : minimum_(kMinPacketSize), maximum_(kDefaultMaximum), detectedMaximum_(kMinPacketSize) {
    applyPacketSizeSettings();
}

bool PacketSizes::applyPacketSizeSettings() {
    if (settings.useMTUDetection) {
        if (const std::uint32_t maximum = settings.deviceStreamChannelPacketSizeMax; isSupported(maximum)) {
            // An unsupported setting leaves the earlier maximum in force.
            maximum_ = maximum;
        }
        return true;
    }
    const std::uint32_t fixed = settings.deviceStreamChannelPacketSizeFix;
    const std::uint32_t size = isSupported(fixed) ? fixed : kMinPacketSize;
    // With all three limits equal, isUsable() accepts this one size and no other.
    minimum_ = size;
    maximum_ = size;
    setDetectedMaximum(size);
    return false;
}

void PacketSizes::setDetectedMaximum(std::uint32_t size) {
    detectedMaximum_ = size;
    configured_ = size;
}

void PacketSizes::setPacketSize(std::uint32_t size) {
    current_ = size;
    // An unusable size is still recorded as the camera's, so current and configured may differ
    // afterwards.
    if (isUsable(size)) {
        configured_ = size;
    }
}

} // namespace kelcam2
