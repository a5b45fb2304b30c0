// An emulated GigE Vision camera in the private test network. It lives in the program camera_lab for as
// long as this object does. Any thread may call; calls take turns, and when one returns its effect is in
// force. A call that cannot be carried out throws std::runtime_error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/camera/types.h"

namespace kelcam2::test {

class LabConnection;

class TestCamera {
public:
    explicit TestCamera(const CameraOptions& options = {});
    ~TestCamera();
    TestCamera(const TestCamera&) = delete;
    TestCamera& operator=(const TestCamera&) = delete;

    // As given, with the address, the MAC and the serial number filled in.
    const CameraOptions& options() const { return options_; }
    // The present one, which ForceIP changes.
    std::uint32_t address() const;
    std::uint64_t mac() const { return options_.mac; }
    // The MAC as in 02_4b_45_00_00_01.
    std::string id() const;
    std::string description() const;

    // Registers and memory, past privilege and write protection. A poke acts as a write does.
    std::uint32_t peek(std::uint32_t address) const;
    void poke(std::uint32_t address, std::uint32_t value);
    std::vector<std::uint8_t> peekMemory(std::uint32_t address, std::uint32_t size) const;
    void pokeMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes);

    // Another host takes the privilege and keeps it alive; 0 takes it away from whoever has it.
    void holdByOtherHost(std::uint32_t privilege, std::uint16_t switchOverKey = 0);

    // The camera falls silent, and comes back as after a power cycle; the logs stay. 0: the address it had.
    void vanish();
    void reappear(std::uint32_t address = 0);

    // Of the faults that match a command, the oldest applies.
    void inject(const AnswerFault& fault);
    // Also drops the answers that are still held back.
    void clearFaults();
    // Sends the answers that cam::Fault::Hold keeps back, oldest first.
    void releaseAnswers();

    // The logs hold the latest 10,000 entries each, oldest first. PACKETRESEND is among the commands too.
    std::vector<ReceivedCommand> commands(std::optional<std::uint16_t> opcode = {}) const;
    // The values that WRITEREG commands carried for a register, accepted or not.
    std::vector<std::uint32_t> writesTo(std::uint32_t address) const;
    std::vector<ReceivedResend> resendRequests() const;
    // Of a stream channel, or of cam::kMessageChannel.
    std::vector<ReceivedKeepAlive> keepAlives(std::uint32_t channel = 0) const;
    std::vector<ReceivedEventAcknowledge> eventAcknowledges() const;
    void clearLogs();

    // Action commands whose keys and mask matched cam::kActionDeviceKey, kActionGroupKey and
    // kActionGroupMask, which start as 0, 0 and all ones. Only those are acknowledged.
    std::uint32_t actionsTaken() const;

    // Sends the message once, and returns the datagram. The message channel must be open.
    std::vector<std::uint8_t> sendEvent(const CameraEvent& event = {});
    // Any bytes, from an open stream channel or from cam::kMessageChannel to its destination.
    void sendRaw(const std::vector<std::uint8_t>& bytes, std::uint32_t channel = 0);

    // Holds from the next block on; the faults and the rate at once.
    void configureStream(const StreamOptions& options, std::uint32_t channel = 0);
    cam::Layout layout(std::uint32_t channel = 0) const;
    std::size_t payloadSize(std::uint32_t channel = 0) const;
    std::vector<std::uint8_t> payloadOf(std::uint64_t blockId, std::uint32_t channel = 0) const;
    // The id of the trailer; the payload packets are those from 1 up to it.
    std::uint32_t trailerPacketId(std::uint32_t channel = 0) const;

    // Every open channel runs at the frame rate, as after AcquisitionStart. Giving up or losing the privilege
    // closes the channels and ends that too. Stopping waits for the images
    // under way.
    void startStreaming();
    void stopStreaming();

    // These need an open channel, go at the bit rate, and return when all is sent: the (first) block id.
    std::uint64_t sendImages(std::uint32_t count, std::uint32_t channel = 0);
    std::uint64_t sendPartialImage(const PartialImage& image, std::uint32_t channel = 0);
    // Packets of a recent block, not marked as resent.
    void sendPackets(std::uint64_t blockId, std::uint32_t first, std::uint32_t last,
                     std::uint32_t channel = 0);

    StreamCounts counts(std::uint32_t channel = 0) const;

private:
    std::unique_ptr<LabConnection> lab_;
    CameraOptions options_;
};

} // namespace kelcam2::test
