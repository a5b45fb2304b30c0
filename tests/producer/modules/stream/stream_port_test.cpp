#include "support/stream_fixture.h"

namespace kelcam2::test {
namespace {

using namespace stream_port;
using StreamPort = StreamTest;

TEST_F(StreamPort, TellsWhoItIsAndRefusesWhatItCannotDo) {
    TestCamera& camera = addCamera({.channels = 2});
    const Grabber grabber = prepare(camera, 3, nullptr, 1);
    DS_HANDLE stream = grabber.stream;
    EXPECT_EQ(streamInfo<std::string>(grabber, STREAM_INFO_ID), "Stream1");
    EXPECT_EQ(readText(stream, 0x40010000), "Stream1");
    EXPECT_EQ(info<std::string>(GCGetPortInfo, stream, PORT_INFO_PORTNAME), "StreamPort");
    EXPECT_EQ(read(stream, 0x40020000), 3U);
    DEV_HANDLE parent = nullptr;
    EXPECT_EQ(DSGetParentDev(stream, &parent), GC_ERR_SUCCESS);
    EXPECT_EQ(parent, grabber.device);

    EXPECT_EQ(infoResult(DSGetInfo, stream, STREAM_INFO_PAYLOAD_SIZE), GC_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(infoResult(DSGetInfo, stream, STREAM_INFO_NUM_CHUNKS_MAX), GC_ERR_NOT_AVAILABLE);
    EXPECT_THAT(lastError().text, testing::StartsWith("Unexpected error iInfoCmd 11 pBuffer 0x"));
    EXPECT_EQ(tryRead(stream, kReset), GC_ERR_INVALID_ADDRESS);
    EXPECT_EQ(tryWrite(stream, kBlocksComplete, 0), GC_ERR_INVALID_ADDRESS);
    EXPECT_EQ(tryWrite(stream, 0x40070000, 0), GC_ERR_ACCESS_DENIED);
    EXPECT_TRUE(failed(tryWrite(stream, kDriverModel, 2), GC_ERR_INVALID_PARAMETER,
                       "Invalid parameter for socket type."));

    // There is no filter driver to serve this model.
    write(stream, kDriverModel, 1);
    EXPECT_EQ(DSStartAcquisition(stream, 0, 1), GC_ERR_ERROR);

    DSClose(stream);
    EXPECT_TRUE(
        failed(tryRead(stream, kDriverModel), GC_ERR_INVALID_HANDLE, "DataStream module is not opened."));
}

TEST_F(StreamPort, EachSettingKeepsItsOwnValueAndOnlyTheProcessWideOnesReachALaterStream) {
    struct Setting {
        std::uint64_t address;
        std::uint32_t initial;
        bool processWide;
    };
    const Setting table[] = {{0x40081000, 5000, true}, {0x40110000, 500, true},  {0x40120000, 3, false},
                             {0x40130000, 0, true},    {0x40140000, 20, true},   {0x40150000, 150, true},
                             {0x40160000, 20, true},   {0x40170000, 20, true},   {0x40180000, 100, true},
                             {0x40181000, 20, false},  {0x40182000, 1000, true}, {0x40470004, 50, false},
                             {0x40500004, 25, false}};
    const auto ownValue = [&](const Setting& setting) {
        return static_cast<std::uint32_t>(&setting - table) + 30;
    };
    TestCamera& camera = addCamera();
    DEV_HANDLE device = openDevice(camera);
    DS_HANDLE stream = openStream(device);
    for (const Setting& setting : table) {
        EXPECT_EQ(read(stream, setting.address), setting.initial) << std::hex << setting.address;
        write(stream, setting.address, ownValue(setting));
    }
    for (const Setting& setting : table) {
        EXPECT_EQ(read(stream, setting.address), ownValue(setting)) << std::hex << setting.address;
    }
    DevClose(device);
    stream = openStream(openDevice(camera));
    for (const Setting& setting : table) {
        EXPECT_EQ(read(stream, setting.address), setting.processWide ? ownValue(setting) : setting.initial)
            << std::hex << setting.address;
    }
}

TEST_F(StreamPort, ThroughputNeedsTwoDeliveriesWithinAWindowOfAtLeastOne) {
    constexpr std::uint64_t kEntries = 0x40500004;
    TestCamera& camera = addCamera();
    const Grabber grabber = prepare(camera, 2);
    start(grabber);
    ASSERT_TRUE(receives(grabber, 1));
    EXPECT_EQ(read<double>(grabber.stream, kThroughput), 0.0);
    ASSERT_TRUE(receives(grabber, 3));
    EXPECT_GT(read<double>(grabber.stream, kThroughput), 0.0);

    write(grabber.stream, kEntries, 0);
    EXPECT_EQ(read(grabber.stream, kEntries), 1U);
    ASSERT_TRUE(receives(grabber, 1));
    EXPECT_EQ(read<double>(grabber.stream, kThroughput), 0.0);
}

} // namespace
} // namespace kelcam2::test
