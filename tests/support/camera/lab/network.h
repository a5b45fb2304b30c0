// The lab's side of TestNetwork.
#pragma once

#include <thread>
#include <vector>

#include "support/camera/lab/system.h"

namespace kelcam2::test::cam {

class Network {
public:
    // The verb is "add" or "delete".
    static void changeHostAddress(const std::string& verb, std::uint32_t address, std::uint32_t mask);
    static void addSecondAdapter();
    static void removeSecondAdapter();

    void startTrickle(const StrayDatagram& datagram, std::chrono::milliseconds interval);
    void stopTrickles() { trickles_.clear(); }

    // The frames wait in the socket until the capture stops, so it suits a few megabytes.
    void startCapture();
    std::string stopCapture();

private:
    std::vector<std::jthread> trickles_;
    Descriptor capture_;
};

} // namespace kelcam2::test::cam
