/*
 * Exercises the register port and the info queries of a data stream through the GenTL C interface,
 * with a test camera behind it. The first test checks identity, refusals and the closed handle.
 * The second writes a table of settings and opens a second stream to see which values carry over.
 * The third delivers images and watches the throughput register, so there the order of start,
 * receive and read matters.
 */
#include "support/stream_fixture.h"

namespace kelcam2::test {
namespace {

using StreamPort = StreamTest;

TEST_F(StreamPort, TellsWhoItIsAndRefusesWhatItCannotDo) {
    TestCamera& camera = addCamera({.channels = 2});
    // The last argument is a zero-based channel index: 1 gives "Stream1", which is why the camera
    // needs two channels. The 3 comes back below as the announced buffer count.
    const Grabber grabber = prepare(camera, 3, nullptr, 1);
    DS_HANDLE stream = grabber.stream;
    EXPECT_EQ(streamInfo<std::string>(grabber, STREAM_INFO_ID), "Stream1");
    EXPECT_EQ(readText(stream, KELCAM2_DS_STREAM_ID), "Stream1");
    EXPECT_EQ(info<std::string>(GCGetPortInfo, stream, PORT_INFO_PORTNAME), "StreamPort");
    EXPECT_EQ(read(stream, KELCAM2_DS_STREAM_ANNOUNCED_BUFFER_COUNT), 3U);
    DEV_HANDLE parent = nullptr;
    EXPECT_EQ(DSGetParentDev(stream, &parent), GC_ERR_SUCCESS);
    EXPECT_EQ(parent, grabber.device);

    EXPECT_EQ(infoResult(DSGetInfo, stream, STREAM_INFO_PAYLOAD_SIZE), GC_ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(infoResult(DSGetInfo, stream, STREAM_INFO_NUM_CHUNKS_MAX), GC_ERR_NOT_AVAILABLE);
    // The text goes on with the address of the caller's buffer, which varies from run to run, so
    // only the part before it is compared.
    EXPECT_THAT(lastError().text, testing::StartsWith("Unexpected error iInfoCmd 11 pBuffer 0x"));
    EXPECT_EQ(tryRead(stream, KELCAM2_DS_RESET), GC_ERR_INVALID_ADDRESS);
    EXPECT_EQ(tryWrite(stream, KELCAM2_DS_DATA_BLOCK_COMPLETE, 0), GC_ERR_INVALID_ADDRESS);
    EXPECT_EQ(tryWrite(stream, KELCAM2_DS_ACQUISITION_RUNNING, 0), GC_ERR_ACCESS_DENIED);
    EXPECT_TRUE(failed(tryWrite(stream, KELCAM2_DS_STREAM_DRIVER_MODEL, 2), GC_ERR_INVALID_PARAMETER,
                       "Invalid parameter for socket type."));

    // There is no filter driver to serve this model.
    write(stream, KELCAM2_DS_STREAM_DRIVER_MODEL, 1);
    // Model 2 is refused as soon as it is written, but model 1 is stored and the failure appears
    // only when the acquisition starts.
    EXPECT_EQ(DSStartAcquisition(stream, 0, 1), GC_ERR_ERROR);

    DSClose(stream);
    EXPECT_TRUE(failed(tryRead(stream, KELCAM2_DS_STREAM_DRIVER_MODEL), GC_ERR_INVALID_HANDLE,
                       "DataStream module is not opened."));
}

TEST_F(StreamPort, EachSettingKeepsItsOwnValueAndOnlyTheProcessWideOnesReachALaterStream) {
    struct Setting {
        std::uint64_t address;
        std::uint32_t initial;
        bool processWide;
    };
    const Setting table[] = {{KELCAM2_DS_FILTER_BUFFER_NUMBER, 5000, true},
                             {KELCAM2_DS_MAX_RESENDS_PER_IMAGE, 500, true},
                             {KELCAM2_DS_MAX_RESENDS_PER_PACKET, 3, false},
                             {KELCAM2_DS_FIRST_RESEND_WAIT_PACKETS, 0, true},
                             {KELCAM2_DS_FIRST_RESEND_WAIT_PACKETS_DUAL_LINK, 20, true},
                             {KELCAM2_DS_FIRST_RESEND_WAIT_TIME, 150, true},
                             {KELCAM2_DS_NEXT_RESEND_WAIT_PACKETS, 20, true},
                             {KELCAM2_DS_NEXT_RESEND_WAIT_PACKETS_DUAL_LINK, 20, true},
                             {KELCAM2_DS_NEXT_RESEND_WAIT_TIME, 100, true},
                             {KELCAM2_DS_RESEND_RETRY_THRESHOLD, 20, false},
                             {KELCAM2_DS_RESEND_HOST_TIMEOUT, 1000, true},
                             {KELCAM2_DS_STREAM_CHANNEL_RECEIVE_TIMEOUT, 50, false},
                             {KELCAM2_DS_THROUGHPUT_CALCULATION_ENTRIES, 25, false}};
    // The row index plus 30 gives 30 to 42, values that differ from one another and from the
    // initial ones. The subtraction needs a reference into the table, so the loops must not copy
    // the rows.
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
    // Reading starts after the last write, so two registers that shared one storage place would
    // show up here.
    for (const Setting& setting : table) {
        EXPECT_EQ(read(stream, setting.address), ownValue(setting)) << std::hex << setting.address;
    }
    DevClose(device);
    // The new stream belongs to a newly opened device, so a value written above can survive only
    // outside both modules.
    stream = openStream(openDevice(camera));
    for (const Setting& setting : table) {
        EXPECT_EQ(read(stream, setting.address), setting.processWide ? ownValue(setting) : setting.initial)
            << std::hex << setting.address;
    }
}

TEST_F(StreamPort, ThroughputNeedsTwoDeliveriesWithinAWindowOfAtLeastOne) {
    TestCamera& camera = addCamera();
    const Grabber grabber = prepare(camera, 2);
    start(grabber);
    ASSERT_TRUE(receives(grabber, 1));
    // A rate needs the time between two deliveries, and after one there is no such interval.
    EXPECT_EQ(read<double>(grabber.stream, KELCAM2_DS_THROUGHPUT), 0.0);
    ASSERT_TRUE(receives(grabber, 3));
    EXPECT_GT(read<double>(grabber.stream, KELCAM2_DS_THROUGHPUT), 0.0);

    // Zero is raised to one. A window of one entry can't hold two deliveries, so the throughput
    // falls back to 0.0 even though images keep coming.
    write(grabber.stream, KELCAM2_DS_THROUGHPUT_CALCULATION_ENTRIES, 0);
    EXPECT_EQ(read(grabber.stream, KELCAM2_DS_THROUGHPUT_CALCULATION_ENTRIES), 1U);
    ASSERT_TRUE(receives(grabber, 1));
    EXPECT_EQ(read<double>(grabber.stream, KELCAM2_DS_THROUGHPUT), 0.0);
}

} // namespace
} // namespace kelcam2::test
