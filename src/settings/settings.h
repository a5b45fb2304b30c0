// The process-wide tuning values. They hold these built-in values from load until the configuration
// file, a port or the network start-up changes them; nothing ever resets them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace kelcam2 {

// The first three bytes of the maker's MAC addresses. A locally administered placeholder.
inline constexpr std::uint32_t kMakerMacPrefix = 0x024B45;

// Marks an unused entry of Settings::dhcpVendorPrefixes; no 24-bit prefix equals it.
inline constexpr std::uint32_t kNoMacPrefix = 0xFFFFFFFF;

struct Settings {
    using Number = std::atomic<std::uint32_t>;
    using Size = std::atomic<std::int32_t>;
    using Switch = std::atomic<bool>;

    // Packet resend. Times are in milliseconds.
    Number maxResendsPerImage{500};
    Number maxResendsPerPacket{3};
    Number firstResendWaitPackets{0};
    Number firstResendWaitPacketsDualLink{20};
    Number firstResendWaitTime{150};
    Number nextResendWaitPackets{20};
    Number nextResendWaitPacketsDualLink{20};
    Number nextResendWaitTime{100};
    Number resendHostTimeout{1000};
    Number resendRetryThreshold{20}; // packets
    Switch packetDropperEnable{false};

    // Streams.
    Number throughputCalculationEntries{25};
    Number streamChannelReceiveTimeout{50}; // ms
    Number filterDriverBufferCount{5000};
    Number deviceStreamChannelPacketSizeMax{9000};
    Number deviceStreamChannelPacketSizeFix{576};
    Switch useMTUDetection{true};
    Switch testDataDebugOutput{false};

    // Seconds between keep-alive datagrams; 0 sends none.
    Number streamChannelSendInterval{30};
    Number messageChannelSendInterval{30};

    // Receive buffers in bytes. Write the first three through clampSocketSize().
    Size controlSocketSize{2 << 20};
    Size messageSocketSize{2 << 20};
    Size streamSocketSize{2 << 20};
    Size minSocketSize{16 << 10};
    Size maxSocketSize{64 << 20};

    // The control channel.
    Number controlChannelTimeout{500}; // ms
    Number controlChannelRetries{3};
    Switch useControlChannelLocking{true};

    // Only the value 1 raises the priority.
    Number increaseThreadPriority{0};
    Number increasePriorityClass{0};

    // A DHCP request from one of these MAC prefixes starts a discovery.
    std::array<Number, 8> dhcpVendorPrefixes{kMakerMacPrefix, kNoMacPrefix, kNoMacPrefix, kNoMacPrefix,
                                             kNoMacPrefix,    kNoMacPrefix, kNoMacPrefix, kNoMacPrefix};
};

extern Settings settings;

// Sizes compare as signed numbers, so 2^31 and more becomes the minimum.
std::int32_t clampSocketSize(std::uint32_t bytes);

bool isValidControlChannelTimeout(std::uint32_t ms);

// False, and no change, for a time-out that is not valid.
bool setControlChannelTimeout(std::uint32_t ms);
void setControlChannelRetries(std::uint32_t retries);
void setUseControlChannelLocking(bool on);

void setIncreaseThreadPriority(std::uint32_t value);
void setIncreasePriorityClass(std::uint32_t value);
std::uint32_t getIncreaseThreadPriority();
std::uint32_t getIncreasePriorityClass();

} // namespace kelcam2
