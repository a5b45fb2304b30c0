// The bootstrap registers that every GigE Vision camera has, and their bits as host-order masks.
#pragma once

#include <cstdint>

namespace kelcam2::bootstrap {

inline constexpr std::uint32_t kVersion = 0x0000;
inline constexpr std::uint32_t kVersion2 = 0x00020000; // the value of a GigE Vision 2.0 camera

inline constexpr std::uint32_t kUserDefinedName = 0x00E8;
inline constexpr std::uint32_t kUserDefinedNameSize = 16;

inline constexpr std::uint32_t kFirstUrl = 0x0200;
inline constexpr std::uint32_t kSecondUrl = 0x0400;
inline constexpr std::uint32_t kUrlSize = 512;

inline constexpr std::uint32_t kLinkSpeed = 0x0670;   // Mbit/s
inline constexpr std::uint32_t kDualLinkSpeed = 2000; // the value with two aggregated gigabit links

inline constexpr std::uint32_t kStreamChannelCount = 0x0904;

inline constexpr std::uint32_t kGvspCapability = 0x092C;
inline constexpr std::uint32_t kHasStreamSourcePort = 0x80000000;
inline constexpr std::uint32_t kHas16BitBlockIds = 0x40000000;

inline constexpr std::uint32_t kMessageCapability = 0x0930;
inline constexpr std::uint32_t kHasMessageSourcePort = 0x80000000;

inline constexpr std::uint32_t kGvcpCapability = 0x0934;
inline constexpr std::uint32_t kHasHeartbeatDisable = 0x20000000;
inline constexpr std::uint32_t kHasLinkSpeed = 0x10000000;
inline constexpr std::uint32_t kHasPrimaryApplicationPort = 0x08000000;
inline constexpr std::uint32_t kHasManifestTable = 0x04000000;
inline constexpr std::uint32_t kHasTestData = 0x02000000;
inline constexpr std::uint32_t kHasExtendedStatus = 0x00400000;
inline constexpr std::uint32_t kHasSwitchover = 0x00200000;
inline constexpr std::uint32_t kHasExtendedStatus2 = 0x00040000;
inline constexpr std::uint32_t kHasPendingAck = 0x00000020;
inline constexpr std::uint32_t kHasWriteMem = 0x00000002;
inline constexpr std::uint32_t kHasConcatenation = 0x00000001;

inline constexpr std::uint32_t kHeartbeatTimeout = 0x0938; // ms
inline constexpr std::uint32_t kTickFrequencyHigh = 0x093C;
inline constexpr std::uint32_t kTickFrequencyLow = 0x0940;

inline constexpr std::uint32_t kGvcpConfiguration = 0x0954;
inline constexpr std::uint32_t kEnableExtendedStatus = 0x00000004;
inline constexpr std::uint32_t kEnablePendingAck = 0x00000002;
inline constexpr std::uint32_t kDisableHeartbeat = 0x00000001;

inline constexpr std::uint32_t kPendingTimeout = 0x0958; // ms

inline constexpr std::uint32_t kGvspConfiguration = 0x0960;
inline constexpr std::uint32_t kEnable64BitBlockIds = 0x40000000;

// The control channel privilege (CCP). A switch-over key goes into its upper half.
inline constexpr std::uint32_t kControlPrivilege = 0x0A00;
inline constexpr std::uint32_t kNoPrivilege = 0x00000000;
inline constexpr std::uint32_t kExclusiveAccess = 0x00000001;
inline constexpr std::uint32_t kControlAccess = 0x00000002;
inline constexpr std::uint32_t kControlWithSwitchover = 0x00000006;
inline constexpr unsigned kSwitchoverKeyShift = 16;

inline constexpr std::uint32_t kPrimaryApplicationPort = 0x0A04;

inline constexpr std::uint32_t kMessagePort = 0x0B00;        // MCP
inline constexpr std::uint32_t kMessageDestination = 0x0B10; // MCDA
inline constexpr std::uint32_t kMessageTimeout = 0x0B14;     // MCTT
inline constexpr std::uint32_t kMessageRetries = 0x0B18;     // MCRC
inline constexpr std::uint32_t kMessageSourcePort = 0x0B1C;  // MCSP

// Each stream channel has a block of registers. These are channel 0's; see ofChannel().
inline constexpr std::uint32_t kStreamPort = 0x0D00;          // SCP: the camera streams while it is not 0
inline constexpr std::uint32_t kStreamPacketSize = 0x0D04;    // SCPS
inline constexpr std::uint32_t kStreamDestination = 0x0D18;   // SCDA
inline constexpr std::uint32_t kStreamSourcePort = 0x0D1C;    // SCSP
inline constexpr std::uint32_t kStreamCapability = 0x0D20;    // SCC
inline constexpr std::uint32_t kStreamConfiguration = 0x0D24; // SCCFG
inline constexpr std::uint32_t kStreamChannelStride = 0x40;
inline constexpr std::uint32_t kMaxStreamChannels = 512;

constexpr std::uint32_t ofChannel(std::uint32_t streamRegister, std::uint32_t channel) {
    return streamRegister + channel * kStreamChannelStride;
}

// In SCPS. A packet size includes the IP and UDP headers.
inline constexpr std::uint32_t kFireTestPacket = 0x80000000;
inline constexpr std::uint32_t kDoNotFragment = 0x40000000;
inline constexpr std::uint32_t kPacketSizeMask = 0x0000FFFF;

// In SCC and SCCFG.
inline constexpr std::uint32_t kExtendedChunkData = 0x00000001;

// A header, then one entry per description: a word of version numbers and the address of its URL.
inline constexpr std::uint32_t kManifestHeader = 0x9000;
inline constexpr std::uint32_t kManifestVersions = 0x9008;
inline constexpr std::uint32_t kManifestUrlAddress = 0x900C;
inline constexpr std::uint32_t kManifestEntrySize = 8;

} // namespace kelcam2::bootstrap
