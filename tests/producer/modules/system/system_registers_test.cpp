/*
 * Checks the registers of the system module by writing and reading them through its port. Plain
 * settings are tested for limits, access widths and error texts, and then for how they outlast
 * closing and reopening the system with and without a configuration file. The action command
 * builds on state held in several registers: keys, mask, time and two address lists are written
 * first, and a write to the send register then acts on all of them. A test camera shows what was
 * really sent.
 */
#include "support/consumer_fixture.h"

namespace kelcam2::test {
namespace {

using testing::ElementsAre;

enum Register : std::uint64_t {
    kStreamSendInterval = 0x100A1000,
    kPacketDropperEnable = 0x100A1008,
    kPacketDropperImplemented = 0x100A100C,
    kIncreaseThreadPriority = 0x100A1010,
    kUseMtuDetection = 0x100A1020,
    kControlSocketSize = 0x100A1024,
    kMinSocketSize = 0x100A1030,
    kMaxSocketSize = 0x100A1034,

    kDeviceKey = 0x10190000,
    kGroupMask = 0x10220000,
    kGroupKey = 0x10230000,
    kScheduled = 0x10230004,
    kActionTime = 0x10230008,
    kSystemTime = 0x10230010,
    kTimeIsOffset = 0x10230018,
    kAddSender = 0x10250000,
    kSendAction = 0x10270000,
    kAddCamera = 0x102C0000,
    kAcknowledgeWaitMs = 0x102D0000,
    kAckWait = 0x102E0000,
};

using SystemPort = ConsumerTest;

TEST_F(SystemPort, StoresSettingsByTheirRulesAndRefusesTheRest) {
    TL_HANDLE tl = openSystem();
    // The socket limits are read from the port while the table is built, so they aren't repeated
    // here as numbers. For the packet dropper 2 counts as on, but MTU detection takes only the 1
    // as on. 0x80000000 is negative as a signed 32-bit number and ends at the lower limit.
    const struct {
        Register address;
        std::uint32_t written;
        std::uint32_t stored;
    } cases[] = {
        {kStreamSendInterval, 0xAABBCCDD, 0xAABBCCDD},
        {kPacketDropperEnable, 2, 1},
        {kUseMtuDetection, 2, 0},
        {kUseMtuDetection, 1, 1},
        {kControlSocketSize, 1, read(tl, kMinSocketSize)},
        {kControlSocketSize, 0x7FFFFFFF, read(tl, kMaxSocketSize)},
        {kControlSocketSize, 0x80000000, read(tl, kMinSocketSize)},
    };
    for (const auto& row : cases) {
        write(tl, row.address, row.written);
        EXPECT_EQ(read(tl, row.address), row.stored) << std::hex << row.address << " = " << row.written;
    }

    // A narrower write is accepted and a wider one refused. The refused 8 must leave the 7 in
    // place.
    write<std::uint16_t>(tl, kStreamSendInterval, 7);
    EXPECT_TRUE(failed(tryWrite<std::uint64_t>(tl, kStreamSendInterval, 8), GC_ERR_BUFFER_TOO_SMALL,
                       "The 'destination size' is to small."));
    EXPECT_EQ(read(tl, kStreamSendInterval), 7U);
    // Unlike the send interval, this register accepts eight bytes. It reads back as 1.
    write<std::uint64_t>(tl, kIncreaseThreadPriority, 0x5'0000'0001);
    EXPECT_EQ(read(tl, kIncreaseThreadPriority), 1U);

    EXPECT_TRUE(failed(tryWrite(tl, 0xA000, 0), GC_ERR_ACCESS_DENIED,
                       "Write port failed. The address 0xa000 is not writable."));
    EXPECT_TRUE(failed(tryWrite(tl, kMinSocketSize, 0), GC_ERR_INVALID_ADDRESS,
                       "Write port failed. Unknown address 0x100a1030."));
    EXPECT_TRUE(failed(tryRead(tl, kSendAction), GC_ERR_INVALID_ADDRESS,
                       "Read port failed. Unknown address 0x10270000."));
    // The low 32 bits match a valid register, so an address cut to 32 bits would wrongly succeed.
    EXPECT_EQ(tryRead(tl, 0x1'0000'0000 + kStreamSendInterval), GC_ERR_INVALID_ADDRESS);
    // This address is known but can't be read, so the error is a different one from that of an
    // unknown address.
    EXPECT_EQ(tryRead(tl, 0x100B0000), GC_ERR_ACCESS_DENIED);

    ASSERT_EQ(TLClose(tl), GC_ERR_SUCCESS);
    EXPECT_TRUE(failed(tryRead(tl, kDeviceKey), GC_ERR_INVALID_HANDLE, "System module is not opened."));
    EXPECT_EQ(tryWrite(tl, kDeviceKey, 0), GC_ERR_INVALID_HANDLE);
}

TEST_F(SystemPort, EveryOpenReadsTheConfigurationFileIfThereIsOne) {
    writeFile(folder() / "PacketDropper.json", "[]");
    TL_HANDLE tl = openSystem();
    EXPECT_EQ(read(tl, kPacketDropperImplemented), 1U);
    const auto reopen = [&] {
        require(TLClose(tl), "TLClose");
        require(TLOpen(&tl), "TLOpen");
    };
    // Without a file the 7 outlives the system handle, because opening changes the settings only
    // when there is a file to read.
    write(tl, kStreamSendInterval, 7);
    reopen();
    EXPECT_EQ(read(tl, kStreamSendInterval), 7U);

    // A directory with the file's name counts as no file, so the 7 stays.
    std::filesystem::create_directory(folder() / "ksysgige.xml");
    reopen();
    EXPECT_EQ(read(tl, kStreamSendInterval), 7U);
    std::filesystem::remove(folder() / "ksysgige.xml");

    configure("<Resend><Version1><PacketDropperEnable>1</PacketDropperEnable></Version1></Resend>");
    // An open that fails because the system is already open must not read the new file, so the
    // enable register still shows 0.
    EXPECT_EQ(TLOpen(&tl), GC_ERR_RESOURCE_IN_USE);
    EXPECT_EQ(read(tl, kPacketDropperEnable), 0U);
    reopen();
    EXPECT_EQ(read(tl, kPacketDropperEnable), 1U);
    // The file doesn't mention the interval, so reading it replaces the 7 with the fallback of 30.
    EXPECT_EQ(read(tl, kStreamSendInterval), 30U);
}

TEST_F(SystemPort, KeepsTheTwoAddressListsOfTheActionCommand) {
    TL_HANDLE tl = openSystem();
    write(tl, kAckWait, 1);
    const struct {
        std::uint64_t add, remove, selector, selected, size;
    } lists[] = {{kAddSender, 0x10240000, 0x10210000, 0x10260000, 0x10200000},
                 {kAddCamera, 0x102B0000, 0x10290000, 0x10280000, 0x102A0000}};
    for (const auto& list : lists) {
        // The size, the selector and the selected address after a removal.
        const auto remove = [&] {
            write(tl, list.remove, 1);
            return std::array{read(tl, list.size), read(tl, list.selector), read(tl, list.selected)};
        };
        for (const std::uint32_t address : {11, 22, 33}) {
            write(tl, list.add, address);
        }
        // Three entries have the indexes 0 to 2, so selector 3 points past the end: nothing is
        // removed and the selected address reads 0.
        write(tl, list.selector, 3);
        EXPECT_THAT(remove(), ElementsAre(3, 3, 0));
        // Index 1 removes 22, and 33 moves into its place. Removing 33 next leaves only 11, so the
        // selector steps back from 1 to 0.
        write(tl, list.selector, 1);
        EXPECT_THAT(remove(), ElementsAre(2, 1, 33));
        EXPECT_THAT(remove(), ElementsAre(1, 0, 11));
        EXPECT_EQ(read(tl, kAckWait), 1U);
        EXPECT_THAT(remove(), ElementsAre(0, 0, 0));
    }
    // Emptying the sender list left the acknowledge wait on, as the check in the second round
    // showed. Emptying the camera list turns it off.
    EXPECT_EQ(read(tl, kAckWait), 0U);
}

TEST_F(SystemPort, SendsAnActionCommandAtOnceOrScheduledAndAwaitsTheListedCameras) {
    TestCamera camera;
    camera.poke(cam::kActionDeviceKey, 1);
    camera.poke(cam::kActionGroupKey, 2);
    TL_HANDLE tl = openSystem();
    ASSERT_EQ(TLUpdateInterfaceList(tl, nullptr, 0), GC_ERR_SUCCESS);
    // No keys, sender or camera have been set yet, so the send itself fails.
    EXPECT_EQ(tryWrite(tl, kSendAction, 1), GC_ERR_ERROR);

    write(tl, kDeviceKey, 1);
    write(tl, kGroupKey, 2);
    write(tl, kGroupMask, 3);
    write(tl, kAddSender, cam::kHost);
    write(tl, kAddCamera, camera.address());
    write(tl, kAcknowledgeWaitMs, static_cast<std::uint32_t>(kPatience.count()));
    // The halves 4 and 5 differ, so the command shows that the upper one is sent first.
    write<std::int64_t>(tl, kActionTime, 0x4'0000'0005);
    const auto send = [&] {
        write(tl, kSendAction, 1);
        return camera.commands(cam::kAction).back().values;
    };
    const auto sendScheduled = [&] {
        const auto values = send();
        return std::int64_t{values.at(3)} << 32 | values.at(4);
    };
    EXPECT_THAT(send(), ElementsAre(1, 2, 3));
    write(tl, kScheduled, 1);
    EXPECT_THAT(send(), ElementsAre(1, 2, 3, 4, 5));

    write(tl, kTimeIsOffset, 1);
    const auto before = read<std::int64_t>(tl, kSystemTime);
    // With the offset mode on, the clock at the time of sending is added to the action time.
    // Taking the offset away gives that clock value, which must lie between the two readings
    // around it.
    const std::int64_t sentAt = sendScheduled() - 0x4'0000'0005;
    EXPECT_GE(sentAt, before);
    EXPECT_LE(std::chrono::nanoseconds(sentAt), std::chrono::system_clock::now().time_since_epoch());
    // Adding the clock to this offset would overflow, so the sum has to stop at the largest value.
    write<std::int64_t>(tl, kActionTime, INT64_MAX);
    EXPECT_EQ(sendScheduled(), INT64_MAX);

    // The stranger never acknowledges, so the send times out although the listed camera is still
    // there. The short wait keeps the test quick.
    write(tl, kAddCamera, cam::kStranger);
    write(tl, kAcknowledgeWaitMs, 20);
    EXPECT_EQ(tryWrite(tl, kSendAction, 1), GC_ERR_TIMEOUT);
}

} // namespace
} // namespace kelcam2::test
