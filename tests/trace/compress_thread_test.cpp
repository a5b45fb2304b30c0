#include "trace/compress_thread.h"

#include <random>

#include "platform/module_path.h"
#include "trace/log_folder.h"

namespace KHFramework::Debug {
namespace {

using namespace kelcam2::test;

class Compressor : public LogFolder {
protected:
    void pack() {
        compressor.pack(files);
        ASSERT_TRUE(eventually([&] { return !compressor.isRunning(); }));
    }

    std::string reportOn(int part) const {
        return "fopen() failed for file: " + kelcam2::platform::pathToText(files.archive(part));
    }

    const LogFiles files{folder / "my.trace.txt"};
    CDbgTraceCompressThread compressor;
};

TEST_F(Compressor, ReplacesEveryPartByAnArchiveThatUnzipReads) {
    // Incompressible, and a whole number of chunks.
    std::string noise(256 * 1024, '\0');
    std::generate(noise.begin(), noise.end(), std::mt19937());
    writeFile(folder / "noise", noise);
    writeFile(folder / "my.trace.001.txt", noise);
    writeFile(folder / "my.trace.001.txt.zip", noise + noise);
    writeFile(folder / "my.trace.005.txt", "");
    writeFile(folder / "my.trace.400.txt", "oldest");
    pack();

    shell("unzip -p my.trace.001.txt.zip | cmp - noise");
    EXPECT_EQ(unzip("my.trace.005.txt.zip"), "");
    EXPECT_EQ(unzip("my.trace.400.txt.zip"), "oldest");
    EXPECT_EQ(shapeOf(shell("unzip -Z1 my.trace.400.txt.zip")), "my.trace_99999999_999999.log\n");
    EXPECT_EQ(shell("echo my.*"), "my.trace.001.txt.zip my.trace.005.txt.zip my.trace.400.txt.zip\n");
}

TEST_F(Compressor, EndsItsRunAtAFailureAndCatchesUpInTheNext) {
    writeFile(files.part(3), "three");
    writeFile(files.part(4), "four");
    create_directory(files.archive(3));
    pack();
    EXPECT_EQ(afterDateLine(read("my.trace.cerr")), reportOn(3) + "\n\n");
    EXPECT_TRUE(files.hasPart(3) && files.hasPart(4));

    remove(files.archive(3));
    pack();
    EXPECT_EQ(unzip("my.trace.003.txt.zip") + unzip("my.trace.004.txt.zip"), "threefour");
}

TEST_F(Compressor, KeepsThePartWhenItsArchiveCannotBeCompleted) {
    // So short that the disk is first asked for room when the archive is finished.
    writeFile(files.part(1), "short");
    mountVolume("full", 1);
    shell("head -c 1M /dev/zero >full/filler && touch full/zip && ln -s full/zip my.trace.001.txt.zip");
    pack();
    // MinGW's remove_all() never gets past a link whose target it has removed.
    shell("rm my.trace.001.txt.zip");
    EXPECT_EQ(read("my.trace.001.txt"), "short");
    EXPECT_EQ(afterDateLine(read("my.trace.cerr")), reportOn(1) + " ZipAdd with error: ZIP_WRITE_FAILED\n\n");
}

} // namespace
} // namespace KHFramework::Debug
