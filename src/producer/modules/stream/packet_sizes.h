// The packet sizes of one stream channel, with the IP and UDP headers. One thread at a time changes them;
// any thread may read.
#pragma once

#include <atomic>
#include <cstdint>

namespace kelcam2 {

class PacketSizes {
public:
    PacketSizes();

    // The range that the consumer is shown.
    std::uint32_t minimum() const { return minimum_; }
    std::uint32_t maximum() const { return maximum_; }
    // The size that the stream wants, and the one that the camera holds.
    std::uint32_t configured() const { return configured_; }
    std::uint32_t current() const { return current_; }

    // Takes over the process-wide settings. False when they fix the size, true when it is to be detected.
    bool applyPacketSizeSettings();
    // It becomes the configured size too.
    void setDetectedMaximum(std::uint32_t size);

    // The camera holds this size now.
    void setCurrentPacketSize(std::uint32_t size) { current_ = size; }
    // The same for a size that someone has chosen: a usable one also becomes the configured size.
    void setPacketSize(std::uint32_t size);
    bool isUsable(std::uint32_t size) const { return size >= minimum_ && size <= detectedMaximum_; }

private:
    std::atomic<std::uint32_t> minimum_;
    std::atomic<std::uint32_t> maximum_;
    std::atomic<std::uint32_t> detectedMaximum_; // the largest that gets through to the host
    std::atomic<std::uint32_t> configured_{0};
    std::atomic<std::uint32_t> current_{0};
};

} // namespace kelcam2
