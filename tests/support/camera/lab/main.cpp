// camera_lab: the emulated cameras of the private test network. It returns as soon as it is ready, and
// goes on in the background until the network ends.
//
// Usage: camera_lab [--demo]    --demo adds a camera that shows a moving picture
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/camera/lab/camera.h"
#include "support/camera/lab/session.h"
#include "support/camera/protocol.h"

namespace kelcam2::test::cam {
namespace {

Descriptor listenForTests() {
    Descriptor listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), "open a socket");
    const sockaddr_in address = socketAddress({INADDR_LOOPBACK, kLabPort});
    checked(bind(listener.number(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
            "bind the lab's port");
    checked(listen(listener.number(), SOMAXCONN), "listen");
    return listener;
}

[[noreturn]] void serve(bool demo, Descriptor readiness) {
    const Descriptor listener = listenForTests();
    std::optional<Camera> camera;
    if (demo) {
        camera.emplace(completed({.manufacturerInfo = "Shows a bouncing ball",
                                  .heartbeatTimeout = std::chrono::seconds(3),
                                  .width = 640,
                                  .height = 480,
                                  .frameRate = 30}));
        camera->configureStream({.picture = true}, 0);
    }
    checked(static_cast<int>(write(readiness.number(), "", 1)), "report readiness");
    readiness = {};

    while (true) {
        const int accepted =
            checked(accept4(listener.number(), nullptr, nullptr, SOCK_CLOEXEC), "accept a test");
        std::thread(serveSession, accepted).detach();
    }
}

bool startInBackground(bool demo) {
    std::array<int, 2> ends{};
    checked(pipe2(ends.data(), O_CLOEXEC), "make a pipe");
    const Descriptor waiting(ends[0], "make a pipe");
    if (Descriptor readiness(ends[1], "make a pipe"); checked(fork(), "fork") == 0) {
        serve(demo, std::move(readiness));
    }
    char sign = 0;
    return read(waiting.number(), &sign, 1) == 1;
}

} // namespace
} // namespace kelcam2::test::cam

int main(int argc, char** argv) try {
    if (std::getenv("KELCAM2_TEST_NETWORK") == nullptr) {
        throw std::runtime_error("runs only inside scripts/in-test-network");
    }
    const bool demo = argc > 1 && std::string_view(argv[1]) == "--demo";
    return kelcam2::test::cam::startInBackground(demo) ? EXIT_SUCCESS : EXIT_FAILURE;
} catch (const std::exception& error) {
    std::fprintf(stderr, "camera_lab: %s\n", error.what());
    return EXIT_FAILURE;
}
