// The sample files of the documentation do what their comments say.
#include "support/stream_fixture.h"

namespace kelcam2::test {
namespace {

constexpr std::uint64_t kControlChannelTimeout = 0x30170000;

using Samples = StreamTest;

TEST_F(Samples, ConfigureTheLibraryAndDropTwoPackets) {
    for (const char* name : {"ksysgige.xml", "PacketDropper.json"}) {
        std::filesystem::copy_file(std::filesystem::path(KELCAM2_SAMPLES) / name, folder() / name);
    }
    TestCamera camera;
    const Grabber grabber = prepare(camera, 2);
    EXPECT_EQ(read(grabber.device, kControlChannelTimeout), 1000U);
    EXPECT_EQ(read(grabber.stream, KELCAM2_DS_RESEND_RETRY_THRESHOLD), 1000U);

    start(grabber);
    EXPECT_TRUE(receives(grabber, 3));
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_PACKET_RESEND_RECEIVE), 1U);

    write(grabber.stream, KELCAM2_DS_RESEND_HOST_TIMEOUT, 20);
    camera.sendImages(1);
    EXPECT_TRUE(flag(grabber, nextBuffer(grabber.event), BUFFER_INFO_IS_INCOMPLETE));
    EXPECT_EQ(DevClose(grabber.device), GC_ERR_SUCCESS);
}

} // namespace
} // namespace kelcam2::test
