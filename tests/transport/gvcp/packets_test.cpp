#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "transport/gvcp/acknowledges.h"
#include "transport/gvcp/commands.h"

namespace kelcam2 {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// Allocates exactly, so that the address sanitizer sees a read past the end.
ByteVector fromHex(std::string hex) {
    std::erase(hex, ' ');
    ByteVector bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    }
    return bytes;
}

template <class Acknowledge>
EvisionStatus statusOf(Bytes datagram) {
    return Acknowledge(datagram).status();
}

TEST(GvcpPackets, RequestIdsSkipZero) {
    RequestIdCounter counter;
    for (std::uint32_t id = 1; id <= 0xFFFF; ++id) {
        ASSERT_EQ(counter.next(), id);
    }
    EXPECT_EQ(counter.next(), 1);
}

TEST(GvcpPackets, CommandsHaveTheirWireLayout) {
    const auto expectBytes = [](const EvisionCommand& command, const std::string& hex) {
        EXPECT_EQ(ByteVector(command.bytes().begin(), command.bytes().end()), fromHex(hex)) << hex;
    };
    const std::string gap(24, '0');

    // Discovery and actions bring their own ids; the others take the next ones of the process's counter.
    std::uint16_t last = nextRequestId();
    const auto nextId = [&last] {
        last = last == 0xFFFF ? 1 : last + 1;
        return formatString("%04x", last);
    };
    expectBytes(EvisionDiscoveryCommand(0x1234), "4211 0002 0000 1234");
    expectBytes(EvisionActionCommand(7, 1, 2, 3, false, {}),
                "4200 0100 000c 0007 00000001 00000002 00000003");
    expectBytes(EvisionActionCommand(8, 1, 2, 3, true, 0x0102030405060708),
                "4281 0100 0014 0008 00000001 00000002 00000003 0102030405060708");
    expectBytes(EvisionForceIPCommand({1, 2, 3, 4, 5, 6}, 0xC0000264, 0xFFFFFF00, 0xC00002FE),
                "4201 0004 0038 " + nextId() + " 0000 010203040506" + gap + "c0000264" + gap + "ffffff00" +
                    gap + "c00002fe");
    expectBytes(EvisionReadregCommand(0x0A00, false), "4200 0080 0004 " + nextId() + " 00000a00");
    expectBytes(EvisionWriteregCommand(std::array{RegisterWrite{4, 0x01020304}, RegisterWrite{8, 9}}),
                "4201 0082 0010 " + nextId() + " 00000004 01020304 00000008 00000009");
    expectBytes(EvisionReadmemCommand(0x0200, 536), "4201 0084 0008 " + nextId() + " 00000200 0000 0218");
    expectBytes(EvisionWritememCommand(0x0200, fromHex("0a0b0c0d")),
                "4201 0086 0008 " + nextId() + " 00000200 0a0b0c0d");

    // Packet ids are cut to 24 bits in the standard form, and a backward range is one packet.
    expectBytes(EvisionPacketresendCommand(1, 0xABCD, 0x01000005, 0x02000009),
                "4200 0040 000c " + nextId() + " 0001 abcd 00000005 00000009");
    expectBytes(EvisionPacketresendCommand(0, 1, 9, 5),
                "4200 0040 000c " + nextId() + " 0000 0001 00000009 00000009");
    expectBytes(EvisionPacketresendCommand20(1, 0x0102030405060708, 0x01000009, 5),
                "4210 0040 0014 " + nextId() + " 0001 0000 01000009 01000009 0102030405060708");
}

TEST(GvcpPackets, AcknowledgesAreJudgedBySizeStatusAnswerAndLength) {
    const auto readReg = statusOf<EvisionReadregAcknowledge>;
    const auto readMem = statusOf<EvisionReadmemAcknowledge>;
    const auto writeReg = statusOf<EvisionWriteregAcknowledge>;
    const auto writeMem = statusOf<EvisionWritememAcknowledge>;
    const auto forceIp = statusOf<EvisionForceIPAcknowledge>;
    const struct {
        EvisionStatus (*parse)(Bytes);
        const char* hex;
        EvisionStatus status;
    } cases[] = {
        {readReg, "0000 0081 0004 0001 00000005", EV_OK},
        {readReg, "8000 0081 0004 0001 00000005", EV_OK},
        {readReg, "8006 0099 0040 0001", EV_DEVICE_ACCESS_DENIED},
        {readReg, "0000 0083 0004 0001 00000005", EV_ERR_INVALID_ANSWER},
        {readReg, "0000 0081 0008 0001 00000005", EV_ERR_INVALID_ANSWER},
        {readReg, "0000 0081 0002 0001 0005", EV_ERR_INVALID_ANSWER},
        {readReg, "8006 0081 0000 00", EV_ERR_INVALID_ANSWER},
        {readReg, "0000 0089 0004 0001 0000 03e8", EV_PENDING_ACK},
        {readReg, "0000 0089 0004 0001 0000 03", EV_ERR_INVALID_ANSWER},
        {readMem, "0000 0085 0004 0001 00000200", EV_OK},
        {readMem, "0000 0085 0000 0001", EV_ERR_INVALID_ANSWER},
        {writeReg, "0000 0083 0004 0001 00000001", EV_OK},
        {writeReg, "0000 0083 0008 0001 00000001", EV_ERR_INVALID_ANSWER},
        {writeReg, "0000 0083 0008 0001 00000001 00000000", EV_ERR_INVALID_ANSWER},
        {writeReg, "8006 0083 0000 0001", EV_ERR_INVALID_ANSWER},
        {writeReg, "0000 0089 0008 0001 0000 03e8 00000000", EV_PENDING_ACK},
        {writeMem, "0000 0087 0004 0001 00000004", EV_OK},
        {writeMem, "8004 0087 0004 0001 00000000", EV_DEVICE_WRITE_PROTECT},
        {forceIp, "0000 0005 0000 0001", EV_OK},
        {forceIp, "", EV_ERR_INVALID_ANSWER},
    };
    for (const auto& [parse, hex, status] : cases) {
        EXPECT_EQ(parse(fromHex(hex)), status) << hex;
    }

    const ByteVector oneWord = fromHex("0000 0085 0008 0001 00000200 0a0b0c0d");
    ByteVector data(8);
    EXPECT_EQ(EvisionReadmemAcknowledge(oneWord).getData(0x200, data), EV_ERR_INVALID_ANSWER);
    data.resize(4);
    EXPECT_EQ(EvisionReadmemAcknowledge(oneWord).getData(0x204, data), EV_ERR_INVALID_ANSWER);
    EXPECT_EQ(data, ByteVector(4));
}

TEST(GvcpPackets, AShortDiscoveryAcknowledgeLacksOnlyItsLastTexts) {
    ByteVector datagram(212, 'x');
    std::copy_n(fromHex("0000 0003").begin(), 4, datagram.begin());

    const EvisionDiscoveryAcknowledge acknowledge(datagram);
    EXPECT_EQ(acknowledge.getModelName(), std::string(32, 'x'));
    EXPECT_EQ(acknowledge.getManufacturerInfo(), std::string(36, 'x'));
    EXPECT_EQ(acknowledge.getSerialNumber(), "");

    EXPECT_EQ(statusOf<EvisionDiscoveryAcknowledge>(Bytes(datagram).first(211)), EV_ERR_INVALID_ANSWER);
    writeBig<std::uint16_t>(datagram, 0, 0x8001);
    const EvisionDiscoveryAcknowledge refusal(datagram);
    EXPECT_EQ(refusal.status(), EV_DEVICE_NOT_IMPLEMENTED);
    EXPECT_FALSE(refusal.isSameMac(refusal));
}

} // namespace
} // namespace kelcam2
