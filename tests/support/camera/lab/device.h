// What a camera does with the commands it gets: registers, privilege and channels. It knows neither
// faults nor threads; its owner sees to it that one call is made at a time.
#pragma once

#include <memory>

#include "support/camera/lab/gvcp.h"
#include "support/camera/lab/memory.h"
#include "support/camera/lab/privilege.h"
#include "support/camera/lab/streamer.h"

namespace kelcam2::test::cam {

class Device {
public:
    struct Listener {
        std::shared_ptr<const Socket> socket;
        std::optional<std::uint32_t> channel{}; // none: it receives commands
    };

    // The sockets are entered in the epoll set.
    Device(const CameraOptions& options, int epoll);

    void powerOn(std::uint32_t address);
    void powerOff();

    // Empty while the power is off. The first is the camera's own control port.
    const std::vector<Listener>& listeners() const { return listeners_; }
    std::uint32_t address() const { return memory_.word(kCurrentAddress); }
    bool inSubnet(std::uint32_t address) const;

    // Whether the command is meant for this camera and can reach it.
    bool concerns(const ReceivedCommand& command) const;
    Answer execute(const ReceivedCommand& command);
    void checkHeartbeat();

    View peek(std::uint32_t address, std::uint32_t size);
    void poke(std::uint32_t address, View bytes);
    void holdByOtherHost(std::uint32_t privilege, std::uint16_t switchOverKey);
    std::uint32_t actionsTaken() const { return actionsTaken_; }

    // From a stream channel or kMessageChannel to its destination.
    void send(std::uint32_t channel, View bytes) const;
    // Has its own lock, and lives as long as the device.
    Streamer& streamer(std::uint32_t channel) const;

private:
    void moveTo(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway);
    std::uint16_t listen(Peer local, std::optional<std::uint32_t> channel = {});
    std::shared_ptr<const Socket> socketOf(std::uint32_t channel) const;
    Peer destinationOf(std::uint32_t channel) const;

    Answer read(const ReceivedCommand& command);
    Answer write(const ReceivedCommand& command);
    std::uint16_t writeWord(Peer host, std::uint32_t address, std::uint32_t value);
    void store(Peer host, std::uint32_t address, std::uint32_t value);
    void changePrivilege(Peer host, std::uint32_t value);
    void fireTestPacket(std::uint32_t channel, std::uint32_t packetSize) const;
    void setUpStreams();

    const CameraOptions options_;
    const int epoll_;
    Memory memory_{options_};
    Privilege privilege_{memory_};
    std::vector<Listener> listeners_;
    std::vector<std::unique_ptr<Streamer>> streamers_;
    bool acquiring_ = false;
    std::uint32_t actionsTaken_ = 0;
};

} // namespace kelcam2::test::cam
