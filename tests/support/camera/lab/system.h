// What the lab needs of Linux: descriptors, the two sides of the network, and shell commands. Failures throw.
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "support/camera/types.h"

namespace kelcam2::test::cam {

using Clock = std::chrono::steady_clock;

// Passes on the result of a system call that succeeded.
int checked(int result, const char* what);

class Descriptor {
public:
    Descriptor() = default;
    Descriptor(int result, const char* what) : number_(checked(result, what)) {}
    Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
    Descriptor& operator=(Descriptor other) noexcept {
        std::swap(number_, other.number_);
        return *this;
    }
    ~Descriptor();

    int number() const { return number_; }
    explicit operator bool() const { return number_ >= 0; }

private:
    int number_ = -1;
};

// A socket at the cameras' end of the link, tied to its adapter.
Descriptor openSocket(Link link, int type, int protocol);

// Makes the cameras' end answer for the address. It stays for good: a host that sends to a vanished
// camera then sees silence, and not a failure that depends on the state of its neighbour table.
void claimAddress(Link link, std::uint32_t address, std::uint32_t mask);

// As in 192.0.2.1/24.
std::string subnetText(std::uint32_t address, std::uint32_t mask);

ShellResult runShell(const std::string& command);
void runOrThrow(const std::string& command);

} // namespace kelcam2::test::cam
