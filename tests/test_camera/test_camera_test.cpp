// A few checks of the emulated camera itself. The tests of the library exercise the rest.
#include "support/test_camera.h"

#include <gmock/gmock.h>

#include <set>

#include "platform/udp_socket.h"
#include "support/camera/wire.h"
#include "support/temp_folder.h"
#include "support/test_network.h"
#include "support/wait.h"

namespace kelcam2::test {
namespace {

using cam::Buffer;
using cam::get;
using testing::ElementsAre;

class Host {
public:
    explicit Host(Ipv4 address = kAnyAddress) {
        platform::startSocketLibrary();
        socket_ = platform::UdpSocket::open();
        socket_->setReceiveBufferSize(1 << 20);
        socket_->bind({address, 0});
        socket_->setBroadcast(true);
    }

    std::uint16_t port() const { return socket_->localPort().value(); }

    void send(Ipv4 to, std::uint16_t opcode, const std::vector<std::uint32_t>& words,
              std::uint8_t flags = 0x11) {
        Buffer command{0x42, flags};
        cam::append<std::uint16_t>(command, opcode);
        cam::append<std::uint16_t>(command, 4 * words.size());
        cam::append<std::uint16_t>(command, 1);
        for (const std::uint32_t word : words) {
            cam::append<std::uint32_t>(command, word);
        }
        socket_->sendTo({to, cam::kControlPort}, command);
    }

    Buffer receive() {
        Buffer bytes(9000);
        Datagram datagram;
        EXPECT_EQ(socket_->receive(bytes, kPatience, datagram), platform::ReceiveResult::Received);
        bytes.resize(datagram.bytes.size());
        sender = datagram.sender.address;
        return bytes;
    }

    std::uint16_t statusOf(Ipv4 to, std::uint16_t opcode, const std::vector<std::uint32_t>& words) {
        send(to, opcode, words);
        return get<std::uint16_t>(receive(), 0);
    }

    Ipv4 sender = 0; // of the latest datagram

private:
    std::unique_ptr<platform::UdpSocket> socket_;
};

TEST(EmulatedCamera, IsFoundOnEveryLinkAndTakesAForcedAddress) {
    TestNetwork network;
    network.addSecondAdapter();
    const TestCamera near;
    const TestCamera second({.link = cam::Link::Second});
    const TestCamera local({.link = cam::Link::Loopback});
    TestCamera foreign({.address = cam::ip(10, 1, 2, 3), .mac = 0x02'11'22'33'44'AB});
    EXPECT_EQ(foreign.id(), "02_11_22_33_44_ab");

    Host host(cam::kHost);
    host.send(cam::kBroadcast, cam::kDiscovery, {});
    const std::set found{get<Ipv4>(host.receive(), 44), get<Ipv4>(host.receive(), 44)};
    EXPECT_EQ(found, (std::set{near.address(), foreign.address()}));
    EXPECT_EQ(Host(cam::kSecondHost).statusOf(cam::kSecondHost | ~cam::kMask, cam::kDiscovery, {}),
              cam::kSuccess);
    EXPECT_EQ(Host().statusOf(local.address(), cam::kDiscovery, {}), cam::kSuccess);

    const Ipv4 forced = cam::ip(192, 0, 2, 50);
    EXPECT_EQ(host.statusOf(cam::kBroadcast, cam::kForceIp,
                            {0x0211, 0x223344AB, 0, 0, 0, forced, 0, 0, 0, cam::kMask, 0, 0, 0, 0}),
              cam::kSuccess);
    EXPECT_EQ(host.statusOf(forced, cam::kReadReg, {cam::kWidth}), cam::kSuccess);

    foreign.vanish();
    foreign.reappear(forced + 1);
    foreign.inject({.kind = cam::Fault::FromOtherAddress});
    EXPECT_EQ(host.statusOf(forced + 1, cam::kReadReg, {cam::kWidth}), cam::kSuccess);
    EXPECT_EQ(host.sender, cam::kStranger);
}

TEST(EmulatedCamera, GuardsItsPrivilegeUntilTheHeartbeatStops) {
    TestCamera camera;
    Host first;
    Host second;
    const Ipv4 at = camera.address();
    EXPECT_EQ(first.statusOf(at, cam::kWriteReg, {cam::kWidth, 64}), cam::kAccessDenied);
    EXPECT_EQ(first.statusOf(at, cam::kWriteReg, {cam::kPrivilege, cam::kExclusive, cam::kWidth, 64}),
              cam::kSuccess);
    EXPECT_EQ(second.statusOf(at, cam::kReadReg, {cam::kWidth}), cam::kAccessDenied);
    EXPECT_THAT(camera.writesTo(cam::kWidth), ElementsAre(64, 64));

    camera.poke(cam::kHeartbeatTimeout, 1);
    EXPECT_TRUE(eventually([&] { return camera.peek(cam::kPrivilege) == 0; }));

    camera.holdByOtherHost(cam::kControl | cam::kSwitchOverEnabled, 0x1234);
    EXPECT_EQ(second.statusOf(at, cam::kWriteReg, {cam::kPrivilege, 0x4321'0006}), cam::kAccessDenied);
    EXPECT_EQ(second.statusOf(at, cam::kWriteReg, {cam::kPrivilege, 0x1234'0006}), cam::kSuccess);
}

TEST(EmulatedCamera, StreamsAcrossTheWrapAndResendsWhatWasLeftOut) {
    TestCamera camera({.width = 100, .height = 100});
    Host host;
    camera.poke(cam::kStreamDestination, cam::kHost);
    camera.poke(cam::kStreamPort, host.port());
    camera.configureStream({.payload = cam::Payload::Chunks, .nextBlockId = 0xFFFF, .bitsPerSecond = 0});

    camera.sendImages(2);
    for (const std::uint16_t blockId : {std::uint16_t{0xFFFF}, std::uint16_t{1}}) {
        EXPECT_EQ(get<std::uint16_t>(host.receive(), 2), blockId);
        Buffer payload;
        for (Buffer packet; (packet = host.receive()).at(4) == 3;) {
            cam::append(payload, cam::View(packet).subspan(8));
        }
        EXPECT_EQ(payload, camera.payloadOf(blockId));
    }

    EXPECT_EQ(camera.sendPartialImage({.firstPackets = 0}), 2);
    host.send(camera.address(), cam::kPacketResend, {2, 1, 1}, 0);
    EXPECT_TRUE(cam::showsBlock(cam::View(host.receive()).subspan(8), 2));
    EXPECT_THAT(camera.resendRequests(), ElementsAre(ReceivedResend{0, 2, 1, 1}));
}

TEST(EmulatedNetwork, CapturesStraysAndSharesFilesWithTheShell) {
    TestNetwork network;
    network.startCapture();
    network.sendDhcpRequest(cam::kMakerMac + 1);
    const std::string capture = network.stopCapture();
    EXPECT_EQ(network.run("tshark -r " + capture + " -Y dhcp -T fields -e dhcp.hw.mac_addr").output,
              "02:4b:45:00:00:01\n");

    const TempFolder folder;
    writeFile(folder / "note", "text");
    const ShellResult result = network.run("cat " + TestNetwork::shellPath(folder / "note") + "; exit 3");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.output, "text");
}

} // namespace
} // namespace kelcam2::test
