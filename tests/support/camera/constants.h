// The numbers of the emulated camera: where it lives, its registers, and the codes on the wire. They
// are written down apart from the library's, so that one mistake cannot cancel itself out.
#pragma once

#include <cstdint>

namespace kelcam2::test::cam {

// Addresses are in host order.
constexpr std::uint32_t ip(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return std::uint32_t{a} << 24 | std::uint32_t{b} << 16 | std::uint32_t{c} << 8 | d;
}

inline constexpr std::uint32_t kHost = ip(192, 0, 2, 1);          // host0
inline constexpr std::uint32_t kSecondHost = ip(198, 51, 100, 1); // host1, once it is added
inline constexpr std::uint32_t kStranger = ip(192, 0, 2, 2);      // on the cameras' side, but no camera
inline constexpr std::uint32_t kBroadcast = ip(255, 255, 255, 255);
inline constexpr std::uint32_t kMask = ip(255, 255, 255, 0);
inline constexpr std::uint16_t kControlPort = 3956;
inline constexpr std::uint64_t kMakerMac = 0x024B45'000000;

// Bootstrap registers.
inline constexpr std::uint32_t kVersion = 0x0000;
inline constexpr std::uint32_t kDeviceMode = 0x0004;
inline constexpr std::uint32_t kMacHigh = 0x0008;
inline constexpr std::uint32_t kMacLow = 0x000C;
inline constexpr std::uint32_t kCurrentAddress = 0x0024;
inline constexpr std::uint32_t kCurrentMask = 0x0034;
inline constexpr std::uint32_t kCurrentGateway = 0x0044;
inline constexpr std::uint32_t kManufacturerName = 0x0048;
inline constexpr std::uint32_t kModelName = 0x0068;
inline constexpr std::uint32_t kDeviceVersion = 0x0088;
inline constexpr std::uint32_t kManufacturerInfo = 0x00A8;
inline constexpr std::uint32_t kSerialNumber = 0x00D8;
inline constexpr std::uint32_t kUserName = 0x00E8;
inline constexpr std::uint32_t kIdentityEnd = 0x00F8;
inline constexpr std::uint32_t kFirstUrl = 0x0200;
inline constexpr std::uint32_t kSecondUrl = 0x0400;
inline constexpr std::uint32_t kInterfaceCount = 0x0600;
inline constexpr std::uint32_t kLinkSpeed = 0x0670;
inline constexpr std::uint32_t kMessageChannelCount = 0x0900;
inline constexpr std::uint32_t kStreamChannelCount = 0x0904;
inline constexpr std::uint32_t kActionDeviceKey = 0x090C;
inline constexpr std::uint32_t kStreamCapability = 0x092C;
inline constexpr std::uint32_t kMessageCapability = 0x0930;
inline constexpr std::uint32_t kControlCapability = 0x0934;
inline constexpr std::uint32_t kHeartbeatTimeout = 0x0938;
inline constexpr std::uint32_t kTickFrequencyHigh = 0x093C;
inline constexpr std::uint32_t kTickFrequencyLow = 0x0940;
inline constexpr std::uint32_t kControlConfiguration = 0x0954;
inline constexpr std::uint32_t kPendingTimeout = 0x0958;
inline constexpr std::uint32_t kSwitchOverKey = 0x095C;
inline constexpr std::uint32_t kStreamConfiguration = 0x0960;
inline constexpr std::uint32_t kPrivilege = 0x0A00;
inline constexpr std::uint32_t kPrimaryPort = 0x0A04;
inline constexpr std::uint32_t kPrimaryAddress = 0x0A14;
inline constexpr std::uint32_t kMessagePort = 0x0B00;
inline constexpr std::uint32_t kMessageDestination = 0x0B10;
inline constexpr std::uint32_t kMessageTimeout = 0x0B14;
inline constexpr std::uint32_t kMessageRetries = 0x0B18;
inline constexpr std::uint32_t kMessageSourcePort = 0x0B1C;
inline constexpr std::uint32_t kManifestTable = 0x9000;
inline constexpr std::uint32_t kActionGroupKey = 0x9800;
inline constexpr std::uint32_t kActionGroupMask = 0x9804;

// The registers of stream channel 0. Those of channel n lie n strides further.
inline constexpr std::uint32_t kStreamPort = 0x0D00;
inline constexpr std::uint32_t kPacketSize = 0x0D04;
inline constexpr std::uint32_t kPacketDelay = 0x0D08;
inline constexpr std::uint32_t kStreamDestination = 0x0D18;
inline constexpr std::uint32_t kStreamSourcePort = 0x0D1C;
inline constexpr std::uint32_t kChannelCapability = 0x0D20;
inline constexpr std::uint32_t kChannelConfiguration = 0x0D24;
inline constexpr std::uint32_t kChannelStride = 0x40;

// The camera's own features.
inline constexpr std::uint32_t kWidth = 0xA000;
inline constexpr std::uint32_t kHeight = 0xA004;
inline constexpr std::uint32_t kPixelFormat = 0xA008;
inline constexpr std::uint32_t kPayloadSize = 0xA00C;      // read-only; that of channel 0
inline constexpr std::uint32_t kFrameRate = 0xA010;        // 0: as fast as the bit rate allows
inline constexpr std::uint32_t kAcquisitionStart = 0xA014; // any write starts every channel
inline constexpr std::uint32_t kAcquisitionStop = 0xA018;  // the image under way is finished

// Plain memory: from behind the features up to the description, which is read-only.
inline constexpr std::uint32_t kScratch = 0x10000;
inline constexpr std::uint32_t kScratchSize = 0x10000;
inline constexpr std::uint32_t kDescription = 0x20000;
inline constexpr std::uint32_t kUnmapped = 0x30000; // from here on every address is invalid

// kControlCapability
inline constexpr std::uint32_t kCanConcatenate = 0x00000001;
inline constexpr std::uint32_t kCanWriteMemory = 0x00000002;
inline constexpr std::uint32_t kCanResend = 0x00000004;
inline constexpr std::uint32_t kCanSendEvents = 0x00000018;
inline constexpr std::uint32_t kCanPend = 0x00000020;
inline constexpr std::uint32_t kCanAct = 0x00000040;
inline constexpr std::uint32_t kHasExtendedStatus2 = 0x00040000;
inline constexpr std::uint32_t kCanSwitchOver = 0x00200000;
inline constexpr std::uint32_t kHasExtendedStatus = 0x00400000;
inline constexpr std::uint32_t kHasTestData = 0x02000000;
inline constexpr std::uint32_t kHasManifest = 0x04000000;
inline constexpr std::uint32_t kHasPrimaryPort = 0x08000000;
inline constexpr std::uint32_t kHasLinkSpeed = 0x10000000;
inline constexpr std::uint32_t kCanDisableHeartbeat = 0x20000000;
inline constexpr std::uint32_t kUsualCapabilities =
    kCanConcatenate | kCanWriteMemory | kCanResend | kCanSendEvents | kCanPend | kCanAct |
    kHasExtendedStatus2 | kCanSwitchOver | kHasExtendedStatus | kHasTestData | kHasLinkSpeed |
    kCanDisableHeartbeat;

// kStreamCapability and kMessageCapability
inline constexpr std::uint32_t kHasSourcePort = 0x80000000;
inline constexpr std::uint32_t kHasShortIds = 0x40000000;

// kControlConfiguration
inline constexpr std::uint32_t kHeartbeatDisabled = 0x1;
inline constexpr std::uint32_t kPendingEnabled = 0x2;
inline constexpr std::uint32_t kExtendedStatusEnabled = 0x4;

// kStreamConfiguration
inline constexpr std::uint32_t kLongIdsEnabled = 0x40000000;

// kPrivilege; a switch-over key goes in the upper 16 bits.
inline constexpr std::uint32_t kExclusive = 0x1;
inline constexpr std::uint32_t kControl = 0x2;
inline constexpr std::uint32_t kSwitchOverEnabled = 0x4;

// kPacketSize; the size is in the lower 16 bits.
inline constexpr std::uint32_t kFireTestPacket = 0x80000000;
inline constexpr std::uint32_t kDoNotFragment = 0x40000000;

// kPixelFormat
inline constexpr std::uint32_t kMono8 = 0x01080001;
inline constexpr std::uint32_t kMono16 = 0x01100007;

// Opcodes. That of the acknowledge is one more.
inline constexpr std::uint16_t kDiscovery = 0x0002;
inline constexpr std::uint16_t kForceIp = 0x0004;
inline constexpr std::uint16_t kPacketResend = 0x0040;
inline constexpr std::uint16_t kReadReg = 0x0080;
inline constexpr std::uint16_t kWriteReg = 0x0082;
inline constexpr std::uint16_t kReadMem = 0x0084;
inline constexpr std::uint16_t kWriteMem = 0x0086;
inline constexpr std::uint16_t kPendingAck = 0x0089;
inline constexpr std::uint16_t kEvent = 0x00C0;
inline constexpr std::uint16_t kEventData = 0x00C2;
inline constexpr std::uint16_t kAction = 0x0100;

// Command flags.
inline constexpr std::uint8_t kWantsAcknowledge = 0x01;
inline constexpr std::uint8_t kAllowsBroadcast = 0x10;
inline constexpr std::uint8_t kHasLongIds = 0x10;
inline constexpr std::uint8_t kIsScheduled = 0x80;

// Statuses.
inline constexpr std::uint16_t kSuccess = 0x0000;
inline constexpr std::uint16_t kResent = 0x0100;
inline constexpr std::uint16_t kNotImplemented = 0x8001;
inline constexpr std::uint16_t kInvalidParameter = 0x8002;
inline constexpr std::uint16_t kInvalidAddress = 0x8003;
inline constexpr std::uint16_t kWriteProtected = 0x8004;
inline constexpr std::uint16_t kBadAlignment = 0x8005;
inline constexpr std::uint16_t kAccessDenied = 0x8006;
inline constexpr std::uint16_t kBusy = 0x8007;
inline constexpr std::uint16_t kPacketUnavailable = 0x800C;

} // namespace kelcam2::test::cam
