#include "support/camera/lab/system.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdio>
#include <system_error>

namespace kelcam2::test::cam {
namespace {

const char* adapterOf(Link link) {
    constexpr std::array kNames{"cam0", "cam1", "lo"};
    return kNames.at(static_cast<std::size_t>(link));
}

// Keeps the calling thread in the cameras' network namespace. Its sockets stay there afterwards.
class OnCameraSide {
public:
    OnCameraSide() {
        const Descriptor cameras(open("/run/netns/cam", O_RDONLY | O_CLOEXEC), "open the cameras' namespace");
        checked(setns(cameras.number(), CLONE_NEWNET), "enter the cameras' namespace");
    }
    ~OnCameraSide() { setns(home_.number(), CLONE_NEWNET); }

private:
    Descriptor home_{open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC), "open the host's namespace"};
};

} // namespace

int checked(int result, const char* what) {
    if (result < 0) {
        throw std::system_error(errno, std::generic_category(), std::string("cannot ") + what);
    }
    return result;
}

Descriptor::~Descriptor() {
    if (number_ >= 0) {
        close(number_);
    }
}

Descriptor openSocket(Link link, int type, int protocol) {
    std::optional<OnCameraSide> side;
    if (link != Link::Loopback) {
        side.emplace();
    }
    Descriptor made(socket(AF_INET, type | SOCK_CLOEXEC, protocol), "open a socket");
    const std::string adapter = adapterOf(link);
    checked(setsockopt(made.number(), SOL_SOCKET, SO_BINDTODEVICE, adapter.c_str(),
                       static_cast<socklen_t>(adapter.size())),
            "find the link's adapter");
    const int on = 1;
    checked(setsockopt(made.number(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on), "allow broadcasts");
    return made;
}

void claimAddress(Link link, std::uint32_t address, std::uint32_t mask) {
    if (link != Link::Loopback) {
        const OnCameraSide side;
        runOrThrow("ip address replace " + subnetText(address, mask) + " dev " + adapterOf(link));
    }
}

std::string subnetText(std::uint32_t address, std::uint32_t mask) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text += std::to_string(address >> shift & 0xFF) + (shift > 0 ? "." : "/");
    }
    return text + std::to_string(std::popcount(mask));
}

ShellResult runShell(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "re");
    checked(pipe != nullptr ? 0 : -1, "start a shell");
    ShellResult result;
    std::array<char, 4096> part{};
    while (const std::size_t count = std::fread(part.data(), 1, part.size(), pipe)) {
        result.output.append(part.data(), count);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void runOrThrow(const std::string& command) {
    if (const ShellResult result = runShell("exec 2>&1; " + command); result.status != 0) {
        throw std::runtime_error(command + ": " + result.output);
    }
}

} // namespace kelcam2::test::cam
