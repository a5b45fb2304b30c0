// What a test tells the emulated camera, and what the camera reports. Addresses and values are in host
// order.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/camera/constants.h"
#include "support/camera/payload.h"

namespace kelcam2::test {

namespace cam {

struct Peer {
    std::uint32_t address = 0;
    std::uint16_t port = 0;

    bool operator==(const Peer&) const = default;
};

// Behind host0, behind host1 (see TestNetwork), or on the host itself at 127.0.0.1.
enum class Link : std::uint8_t { First, Second, Loopback };

inline constexpr std::uint32_t kAlways = 0xFFFFFFFF;

// In place of a stream channel's index.
inline constexpr std::uint32_t kMessageChannel = 0xFFFFFFFF;

enum class Fault : std::uint8_t {
    LoseCommand,         // it is logged, but neither carried out nor answered
    LoseAnswer,          // it is carried out, as with all that follow but Refuse
    Delay,               // by `delay`
    Repeat,              // the answer goes out twice
    StaleAnswerFirst,    // a refusal under another id precedes the answer
    WrongAnswerCode,     // that of another command
    Truncate,            // cut to `size` bytes; the length field stays
    Shorten,             // cut or padded to `size` bytes; the length field follows
    Refuse,              // with `status`
    Pending,             // a PENDING_ACK that announces `announced`, then the answer after `delay`
    PendingUnderOtherId, // the same, but the PENDING_ACK carries another id
    TruncatedPending,    // the same, but the PENDING_ACK is cut to `size` bytes
    FromOtherAddress,    // the only answer comes from kStranger
    FromOtherPort,       // the only answer comes from another port of the camera
    Trickle,             // no answer, but one under another id every `delay` until clearFaults()
    Hold,                // the answer waits for releaseAnswers()
};

enum class Resend : std::uint8_t { Answer, Ignore, Refuse };

} // namespace cam

struct CameraOptions {
    cam::Link link = cam::Link::First;
    // 0: the next free one from .100 in the link's subnet. To a host outside its subnet the camera answers
    // only discovery and ForceIP, by broadcast.
    std::uint32_t address = 0;
    std::uint32_t mask = cam::kMask;
    std::uint32_t gateway = 0;
    bool answersForeignHosts = true;
    std::uint64_t mac = 0; // 0: the next free one with the maker's prefix

    std::string manufacturer = "Kelmor";
    std::string model = "Emulated camera";
    std::string manufacturerInfo = "For tests";
    std::string serial{}; // empty: made from the MAC
    std::string userName{};

    std::uint32_t version = 0x00020000;
    std::uint32_t capabilities = cam::kUsualCapabilities;
    bool sourcePorts = true; // SCSP and MCSP
    // Whether 64-bit block ids can be switched on. They are off until cam::kStreamConfiguration says so.
    bool longIds = true;
    std::uint32_t linkSpeed = 1000;
    std::uint32_t channels = 1;

    // False lets anybody write while nobody holds the privilege.
    bool writesNeedControl = true;
    std::chrono::milliseconds heartbeatTimeout{60'000};

    std::uint32_t packetSize = 1500;
    std::uint32_t largestPacket = 9000; // larger test and stream packets get lost
    bool damagedTestData = false;

    std::uint32_t width = 320;
    std::uint32_t height = 240;
    std::uint32_t frameRate = 50;
};

// Befalls the next `count` commands that ask for an acknowledge and match. A lasting LoseCommand also
// takes those that ask for none.
struct AnswerFault {
    cam::Fault kind = cam::Fault::LoseAnswer;
    std::uint32_t count = 1; // or cam::kAlways
    std::uint32_t after = 0; // matching commands that pass first
    std::optional<std::uint16_t> opcode{};
    std::optional<std::uint32_t> address{}; // any of the command's
    std::chrono::milliseconds delay{5};
    std::chrono::milliseconds announced{1000};
    std::uint16_t status = cam::kBusy;
    std::uint32_t size = 0;
};

struct ReceivedCommand {
    std::uint16_t opcode = 0;
    std::uint8_t flags = 0;
    std::uint16_t id = 0;
    cam::Peer sender;
    std::uint32_t destination = 0; // the camera's address, or a broadcast address
    // READREG, WRITEREG: the registers. READMEM, WRITEMEM: the start.
    std::vector<std::uint32_t> addresses;
    // WRITEREG, WRITEMEM: the words. READMEM: the byte count. FORCEIP: address, mask, gateway.
    // ACTION: device key, group key, group mask and, when scheduled, the time's high and low half.
    std::vector<std::uint32_t> values;
    std::vector<std::uint8_t> bytes; // the whole datagram
};

struct ReceivedResend {
    std::uint16_t channel = 0;
    std::uint64_t blockId = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool longIds = false;

    bool operator==(const ReceivedResend&) const = default;
};

// A datagram to the source port of a stream or message channel that is no event acknowledge.
struct ReceivedKeepAlive {
    cam::Peer sender;
    std::vector<std::uint8_t> bytes;
};

struct ReceivedEventAcknowledge {
    std::uint16_t status = 0;
    std::uint16_t answer = 0;
    std::uint16_t length = 0;
    std::uint16_t id = 0;

    bool operator==(const ReceivedEventAcknowledge&) const = default;
};

struct CameraEvent {
    std::vector<std::uint16_t> ids{0x9001}; // a record for each
    std::vector<std::uint8_t> data{};       // follows the records, and makes the message an EVENTDATA
    bool longIds = false;                   // records of 24 bytes, not 16
    bool wantsAcknowledge = true;
    std::uint16_t requestId = 0; // 0: the next one
};

struct StreamOptions {
    cam::Payload payload = cam::Payload::Image;
    cam::ImageInformation information = cam::ImageInformation::None;
    std::uint16_t offsetX = 0;
    std::uint16_t offsetY = 0;
    bool picture = false; // a moving Mono8 picture in place of the predictable pixels

    // 0: count on. Ids start at 1 and run on from one acquisition to the next.
    std::uint64_t nextBlockId = 0;
    std::uint64_t bitsPerSecond = 200'000'000; // of IP packets; 0: as fast as it goes

    // The chance for each packet, resent ones too.
    double loss = 0;
    double reordering = 0;
    double duplication = 0;
    std::uint32_t seed = 1;

    cam::Resend resend = cam::Resend::Answer;
    std::uint16_t refusal = cam::kPacketUnavailable;
};

// Packet 0 is the leader. What is left out can still be asked for again.
struct PartialImage {
    std::uint32_t firstPackets = cam::kAlways;
    std::vector<std::uint32_t> without{};
};

struct StreamCounts {
    std::uint64_t blocks = 0;  // begun
    std::uint64_t packets = 0; // that went out, resent ones too
    std::uint64_t lost = 0;
    std::uint64_t resent = 0;
    std::uint64_t lastBlockId = 0;
    // CLOCK_MONOTONIC just before the system call that sent the latest packet.
    std::chrono::nanoseconds lastSendTime{};
};

struct StrayDatagram {
    cam::Peer from{cam::kStranger, cam::kControlPort}; // any address and port, also a camera's
    cam::Peer to{};
    std::vector<std::uint8_t> bytes{};
    cam::Link link = cam::Link::First;
};

struct ShellResult {
    int status = 0;
    std::string output; // standard output only
};

} // namespace kelcam2::test
