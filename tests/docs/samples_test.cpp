// The sample files of the documentation do what their comments say, and the README's Python acquires.
#include <cstdlib>

#include "support/stream_fixture.h"

namespace kelcam2::test {
namespace {

constexpr std::uint64_t kControlChannelTimeout = 0x30170000;

using Samples = StreamTest;

// The fixture turns the resend time-out off, so only the retry threshold gives the lost block up: within
// the packets of the images that follow it, while the buffers queued behind it last.
TEST_F(Samples, ConfigureTheLibraryAndDropTwoPackets) {
    for (const char* name : {"ksysgige.xml", "PacketDropper.json"}) {
        std::filesystem::copy_file(std::filesystem::path(KELCAM2_SAMPLES) / name, folder() / name);
    }
    constexpr int kFollowing = 6;
    TestCamera camera;
    const Grabber grabber = prepare(camera, kFollowing + 1);
    EXPECT_EQ(read(grabber.device, kControlChannelTimeout), 1000U);

    start(grabber);
    EXPECT_TRUE(receives(grabber, 3));
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_PACKET_RESEND_RECEIVE), 1U);

    const std::uint64_t lost = camera.sendImages(1 + kFollowing);
    EXPECT_TRUE(flag(grabber, nextBuffer(grabber.event), BUFFER_INFO_IS_INCOMPLETE));
    for (std::uint64_t block = lost + 1; block <= lost + kFollowing; ++block) {
        EXPECT_TRUE(holds(grabber, nextBuffer(grabber.event), block));
    }
    EXPECT_EQ(statistic(grabber, KELCAM2_DS_DATA_BLOCK_DROPPED_BUFFER_UNDERRUN), 0U);
    EXPECT_EQ(DevClose(grabber.device), GC_ERR_SUCCESS);
}

// The README's Python, with the library where the test has it.
std::string pythonSample(const std::filesystem::path& library) {
    constexpr std::string_view kStart = "```python\n";
    constexpr std::string_view kInstalled = "/usr/local/lib/kelcam2/kelcam2_gige.cti";
    std::string readme = readFile(KELCAM2_README);
    const size_t start = readme.find(kStart) + kStart.size();
    std::string sample = readme.substr(start, readme.find("```", start) - start);
    return sample.replace(sample.find(kInstalled), kInstalled.size(), library.string());
}

TEST_F(Samples, TheReadmeAcquiresFromPython) {
    const std::filesystem::path python = KELCAM2_REFERENCE_PYTHON;
    if (python.empty()) {
        GTEST_SKIP() << "harvesters loads only the Linux library without sanitizers";
    }
    if (!std::filesystem::exists(python.parent_path().parent_path() / "ready")) {
        GTEST_SKIP() << "genicam and harvesters are not installed (scripts/install-packages reference)";
    }
    const TestCamera camera;
    writeFile(folder() / "sample.py", pythonSample(libraryPath()));
    const std::string command = python.string() + " " + (folder() / "sample.py").string() + " >" +
                                (folder() / "output").string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(folder() / "output");
    EXPECT_THAT(readFile(folder() / "output"), testing::AllOf(testing::HasSubstr("['Emulated camera']"),
                                                              testing::HasSubstr("320 240 Mono8")));
}

} // namespace
} // namespace kelcam2::test
