// A client for an emulated camera, made without the network layer.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>

#include "platform/udp_socket.h"
#include "support/test_camera.h"
#include "support/wait.h"
#include "transport/gvcp/device.h"

namespace kelcam2::test {

// As a control channel time-out: no command is sent twice, however busy the machine is.
inline constexpr auto kPatientTimeout = static_cast<std::uint32_t>(kPatience.count());

inline EvisionDiscoveryAcknowledge discover(const TestCamera& camera) {
    platform::startSocketLibrary();
    EvisionStatus status = EV_OK;
    const auto socket = createSocket(SocketType::Plain, {camera.address(), kGvcpPort}, 1 << 16, status);
    std::array<std::uint8_t, 576> buffer{};
    Datagram answer;
    if (status != EV_OK || socket->send(EvisionDiscoveryCommand(1).bytes()) != EV_OK ||
        socket->recvFrom(buffer, platform::Deadline(kPatience), camera.address(), answer) != EV_OK) {
        throw std::runtime_error("the camera does not answer a discovery");
    }
    return EvisionDiscoveryAcknowledge(answer.bytes);
}

inline std::shared_ptr<EvisionDevice> connect(const TestCamera& camera) {
    setControlChannelTimeout(kPatientTimeout);
    const bool loopback = camera.options().link == cam::Link::Loopback;
    return std::make_shared<EvisionDevice>(DeviceLocation{.ip = camera.address(),
                                                          .subnetMask = cam::kMask,
                                                          .hostIp = loopback ? kLoopbackAddress : cam::kHost,
                                                          .adapterName = "host0"},
                                           discover(camera));
}

// With the control privilege, and with the camera's logs empty.
inline std::shared_ptr<EvisionDevice> takeControl(TestCamera& camera) {
    auto device = connect(camera);
    EXPECT_EQ(device->writeCCP(cam::kControl), EV_OK);
    camera.clearLogs();
    return device;
}

} // namespace kelcam2::test
