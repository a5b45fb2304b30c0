// The private test network itself, and the Linux side of a test that runs under Wine. Trickles and the
// capture end with this object, and the addresses and adapters that it changed are put back. A call that
// cannot be carried out throws std::runtime_error.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "support/camera/types.h"

namespace kelcam2::test {

class LabConnection;

class TestNetwork {
public:
    TestNetwork();
    ~TestNetwork();
    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;

    // On host0.
    void addHostAddress(std::uint32_t address, std::uint32_t mask = cam::kMask);
    void removeHostAddress(std::uint32_t address, std::uint32_t mask = cam::kMask);

    // host1 with cam::kSecondHost, for cameras on cam::Link::Second.
    void addSecondAdapter();
    void removeSecondAdapter();

    void send(const StrayDatagram& datagram);
    void startTrickle(const StrayDatagram& datagram, std::chrono::milliseconds interval);
    void stopTrickles();

    // Broadcasts a DHCP request from a device with this MAC to port 67.
    void sendDhcpRequest(std::uint64_t mac);

    // Runs a command line in /bin/sh on the host's side.
    ShellResult run(const std::string& command);
    // The name by which such a command reaches a file.
    static std::string shellPath(const std::filesystem::path& path);

    // Records the frames on host0. Stopping returns the shell's name of the pcap file.
    void startCapture();
    std::string stopCapture();

private:
    std::unique_ptr<LabConnection> lab_;
};

} // namespace kelcam2::test
