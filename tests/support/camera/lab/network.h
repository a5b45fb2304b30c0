// The lab's side of TestNetwork.
#pragma once

#include <thread>
#include <vector>

#include "support/camera/lab/system.h"

namespace kelcam2::test::cam {

// Puts the host's addresses and adapters back as it found them when the session ends.
class Network {
public:
    Network() = default;
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // The verb is "add" or "delete".
    void changeHostAddress(const std::string& verb, std::uint32_t address, std::uint32_t mask);
    void addSecondAdapter() { apply({.add = true}); }
    void removeSecondAdapter() { apply({.add = false}); }

    void startTrickle(const StrayDatagram& datagram, std::chrono::milliseconds interval);
    void stopTrickles() { trickles_.clear(); }

    // The frames wait in the socket until the capture stops, so it suits a few megabytes.
    void startCapture();
    std::string stopCapture();

private:
    // An address of host0, or without a mask the adapter host1.
    struct Change {
        bool add = true;
        std::uint32_t address = 0;
        std::uint32_t mask = 0;

        bool operator==(const Change&) const = default;
    };

    void apply(const Change& change);

    std::vector<Change> undo_; // what restores the host's side, the change to undo first last
    std::vector<std::jthread> trickles_;
    Descriptor capture_;
};

} // namespace kelcam2::test::cam
