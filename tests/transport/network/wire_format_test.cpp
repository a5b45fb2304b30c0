// An outside check: an independent decoder reads what the library puts on the wire.
#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>

#include "support/started_network.h"
#include "support/test_network.h"
#include "support/wait.h"
#include "transport/address_text.h"
#include "transport/network/action_command.h"
#include "transport/network/force_ip.h"

namespace kelcam2::test {
namespace {

using WireFormat = StartedNetwork;

constexpr const char* kFields =
    "cmd.command cmd.flags cmd.payloadlength cmd.forceip.macaddress cmd.forceip.ip cmd.forceip.subnetmask "
    "cmd.forceip.defaultgateway cmd.readreg.bootstrapregister bootstrap.custom.register.write "
    "bootstrap.custom.register.value cmd.readmem.count cmd.writemem.data cmd.resend.streamchannelindex "
    "cmd.resend.blockid cmd.resend.extendedblockid cmd.resend.firstpacketid cmd.resend.lastpacketid "
    "cmd.action.devicekey cmd.action.groupkey cmd.action.groupmask cmd.action.time";

// One line for each command: the fields that it has, joined by blanks. That of a malformed one says so.
std::vector<std::string> decodeCommands(TestNetwork& network, const std::string& capture) {
    const std::string command = "tshark -n -r " + capture + " -Y 'udp.dstport == 3956' -T fields" +
                                " -e _ws.malformed $(printf ' -e gvcp.%s' " + kFields + ")";
    std::istringstream output(network.run(command + " | tr -s '\\t' ' ' | sed 's/^ //; s/ $//'").output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(output, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(WireFormat, EveryKindOfCommandDecodesToTheFieldsThatWereMeant) {
    const TestCamera camera({.mac = cam::kMakerMac + 0xABCDEF, .writesNeedControl = false});
    const auto client = clientOf(camera);
    ControlChannel resends(client->getLocation());
    ASSERT_EQ(resends.open(), EV_OK);
    std::uint32_t value = 0;
    std::array<std::uint8_t, 8> memory{1, 2, 3, 4, 5, 6, 7, 8};
    const RegisterWrite writes[] = {{cam::kScratch, 0x11223344}, {cam::kScratch + 4, 0x55667788}};
    ActionRequest action{{cam::kHost}, {}, 0xA1, 0xB2, 0xC3};
    TestNetwork network;
    network.startCapture();

    EXPECT_EQ(client->readReg(cam::kHeartbeatTimeout, value), EV_OK);
    EXPECT_EQ(client->sendHeartbeat(), EV_OK);
    EXPECT_EQ(client->writeRegs(writes), EV_OK);
    EXPECT_EQ(client->writeMem(cam::kScratch + 8, memory), EV_OK);
    EXPECT_EQ(client->readMem(cam::kScratch + 8, memory), EV_OK);
    EXPECT_THAT(memory, testing::ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(resends.sendUnacknowledged(EvisionPacketresendCommand(1, 700, 5, 70000)), EV_OK);
    EXPECT_EQ(resends.sendUnacknowledged(EvisionPacketresendCommand20(2, 5'000'000'000, 6, 9)), EV_OK);
    EXPECT_EQ(sendActionCommand(action), EV_OK);
    action.actionTime = 0x0102030405060708;
    action.wait = kPatience;
    EXPECT_EQ(sendActionCommand(action), EV_OK);
    adapter()->discover(*adapter()->getIpEntries().front(), {});
    EXPECT_EQ(forceIp(adapter()->getIndex(), macFromNumber(camera.mac()), cam::ip(192, 0, 2, 50), cam::kMask,
                      cam::ip(192, 0, 2, 254)),
              EV_OK);

    auto commands = decodeCommands(network, network.stopCapture());
    // On a busy machine a command may have been sent again.
    commands.erase(std::unique(commands.begin(), commands.end()), commands.end());
    EXPECT_THAT(commands, testing::ElementsAreArray({
                              "0x0080 0x01 0x0004 0x00000938",
                              "0x0080 0x00 0x0004 0x00000a00",
                              "0x0082 0x01 0x0010 0x00010000,0x00010004 0x11223344,0x55667788",
                              "0x0086 0x01 0x000c 0102030405060708",
                              "0x0084 0x01 0x0008 0x00010008 0x0008",
                              "0x0040 0x00 0x000c 0x0001 0x02bc 0x000005 0x011170",
                              "0x0040 0x10 0x0014 0x0002 0x000000012a05f200 0x00000006 0x00000009",
                              "0x0100 0x00 0x000c 0x000000a1 0x000000b2 0x000000c3",
                              "0x0100 0x81 0x0014 0x000000a1 0x000000b2 0x000000c3 0x0102030405060708",
                              "0x0002 0x11 0x0000",
                              "0x0004 0x01 0x0038 02:4b:45:ab:cd:ef 192.0.2.50 255.255.255.0 192.0.2.254",
                          }));
}

} // namespace
} // namespace kelcam2::test
