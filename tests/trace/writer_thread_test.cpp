#include "trace/writer_thread.h"

#include "platform/module_path.h"
#include "trace/log_folder.h"

namespace KHFramework::Debug {
namespace {

using namespace kelcam2::test;
using kelcam2::platform::pathToText;

constexpr std::size_t kMiB = 1024 * 1024;

class Writer : public LogFolder {
protected:
    // With parts of 1 MiB.
    void useLog(const std::string& name) {
        writeFile(folder / name, "");
        writer.setFile(folder / name, 1);
    }

    // Returns once the pass for this line, and so the whole of every earlier pass, has written.
    void writeAndWait(const std::string& line) {
        writer.addLine(line);
        ASSERT_TRUE(comesToHold("t.log", line));
    }

    std::string addNumberedLines(int count) {
        std::string all;
        for (int number = 0; number < count; ++number) {
            const std::string line = std::to_string(number) + "\n";
            writer.addLine(line);
            all += line;
        }
        return all;
    }

    CDbgTraceThread writer;
};

TEST_F(Writer, FinishesWithTheQueuedLinesAndTheRepeatThatWasHeldBack) {
    useLog("t.log");
    const std::string lines = addNumberedLines(1001);
    writer.finish();
    EXPECT_EQ(read("t.log"), lines + "0; shared; DBG; Trace; Thread; while loop aborted\n");

    useLog("t.log");
    writer.addLine("1; 0; again\n");
    writer.addLine("2; 0; again\n");
    writer.finish();
    EXPECT_EQ(read("t.log"), "1; 0; again\n2; 0; again\n");
}

TEST_F(Writer, DropsAFullQueueAndCountsEveryLine) {
    addNumberedLines(100'007);
    // Without a file, which makes it drop the queue but not report yet.
    writer.finish();
    addNumberedLines(100'000);
    useLog("t.log");
    ASSERT_TRUE(writer.start());
    ASSERT_TRUE(comesToHold("t.log", "\n"));
    writeAndWait("next\n");
    EXPECT_EQ(read("t.log"), "0; shared; Wrn; Trace; Thread; Skipped the last 200007 trace lines\nnext\n");
}

TEST_F(Writer, KeepsItsLinesWhileTheLogCannotBeOpenedAndReportsThatOnce) {
    useLog("t.log");
    remove(folder / "t.log");
    create_directory(folder / "t.log");
    writer.addLine("waiting\n");
    writer.finish();
    writer.finish();
    ASSERT_TRUE(writer.start());
    const std::string report = "fopen() failed for file:" + pathToText(folder / "t.log") + "\n\n";
    EXPECT_EQ(afterDateLine(read("t.err")), report);

    remove(folder / "t.log");
    EXPECT_TRUE(comesToHold("t.log", "waiting\n"));
}

TEST_F(Writer, RotatesOnlyALogThatIsLargerThanAPart) {
    useLog("t.log");
    ASSERT_TRUE(writer.start());
    const std::string full = std::string(kMiB - 1, 'a') + "b";
    writeAndWait(full);
    writer.addLine("c");
    ASSERT_TRUE(eventually([&] { return exists("t.001.log.zip") && !exists("t.001.log"); }));
    EXPECT_TRUE(unzip("t.001.log.zip") == full + "c");
}

TEST_F(Writer, NumbersItsArchivesByAgeAlsoWhenOneWasTakenAway) {
    useLog("t.log");
    ASSERT_TRUE(writer.start());
    const auto rotateUntilThereIs = [&](const std::string& archive) {
        writer.addLine(std::string(kMiB + 1, 'a'));
        // A rotation that found the compressor busy is made up for with the next line.
        ASSERT_TRUE(eventually([&] {
            writer.addLine("\n");
            return exists(archive) && exists("t.001.log.zip") && !exists("t.001.log");
        }));
    };
    rotateUntilThereIs("t.001.log.zip");
    rotateUntilThereIs("t.002.log.zip");
    remove(folder / "t.001.log.zip");
    rotateUntilThereIs("t.001.log.zip");
    EXPECT_FALSE(exists("t.002.log.zip"));
    EXPECT_TRUE(exists("t.003.log.zip"));
}

TEST_F(Writer, KeepsALogThatCannotBeMovedAndRotatesItLater) {
    useLog("t.log");
    ASSERT_TRUE(writer.start());
    const std::string older(kMiB + 1, 'o');
    writer.addLine(older);
    ASSERT_TRUE(eventually([&] { return exists("t.001.log.zip") && !exists("t.001.log"); }));

    create_directory(folder / "t.001.log");
    const std::string large(kMiB + 1, 'a');
    writer.addLine(large);
    const std::string report = "0; shared; DBG; Trace; Thread; Rename of trace file failed - File exists\n";
    // Each empty line brings another attempt, in case the compressor was still busy.
    ASSERT_TRUE(eventually([&] {
        writer.addLine("");
        return read("t.log").ends_with(report);
    }));
    writeAndWait("one\n");
    writeAndWait("two\n");
    writer.stop();

    remove(folder / "t.001.log");
    writer.addLine("three\n");
    ASSERT_TRUE(writer.start());
    ASSERT_TRUE(eventually([&] { return exists("t.001.log.zip") && !exists("t.001.log"); }));
    EXPECT_TRUE(unzip("t.001.log.zip") == large + report + "one\ntwo\nthree\n");
    EXPECT_TRUE(unzip("t.002.log.zip") == older);
}

TEST_F(Writer, StartsALogThatCannotBeMovedAnewOnceItHoldsTwoParts) {
    useLog("t.log");
    ASSERT_TRUE(writer.start());
    create_directory(folder / "t.001.log");
    writer.addLine(std::string(kMiB + 1, 'a'));
    const std::string report = "0; shared; DBG; Trace; Thread; Rename of trace file failed - File exists\n";
    ASSERT_TRUE(eventually([&] {
        writer.addLine("");
        return read("t.log").ends_with(report);
    }));

    writer.addLine(std::string(kMiB, 'b'));
    const std::string notice =
        "0; shared; Wrn; Trace; Thread; Trace file started anew: it could not be renamed, and had grown beyond "
        "2 MiB\n";
    ASSERT_TRUE(comesToHold("t.log", notice));
    writeAndWait("after\n");
    EXPECT_EQ(read("t.log"), notice + "after\n");
}

TEST_F(Writer, DeletesAsManyOldPartsAsTheVolumeHasRoomFor) {
    mountVolume("v", 51);
    shell("cd v; touch t.001.log t.016.log.zip t.017.log.zip");
    useLog("v/t.log");
    EXPECT_EQ(shell("cd v; echo *"), "t.017.log.zip t.log\n");
}

TEST_F(Writer, StaysWithItsLogWhenTheNewOneIsUnusable) {
    useLog("t.log");

    writer.setFile(folder / "missing.log", 1);
    EXPECT_EQ(read("missing.err"), "fopen() failed for file:" + pathToText(folder / "missing.log") + "\n\n");

    mountVolume("small", 14);
    useLog("small/t.log");
    writer.addLine("line\n");
    writer.finish();
    EXPECT_EQ(read("small/t.log"), "Not enough available space on volume to enable trace to file: " +
                                       pathToText(folder / "small/t.log") + "\n");
    EXPECT_EQ(read("t.log"), "line\n");
}

} // namespace
} // namespace KHFramework::Debug
