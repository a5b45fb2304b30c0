#include "trace/log_files.h"

#include "trace/log_folder.h"

namespace KHFramework::Debug {
namespace {

using namespace kelcam2::test;

class Rotation : public LogFolder {
protected:
    const LogFiles files{folder / "t.log"};
};

TEST_F(Rotation, DropsTheOldestOfFourHundredParts) {
    for (int number = 1; number <= kMaxParts; ++number) {
        writeFile(files.archive(number), std::to_string(number));
    }
    writeFile(files.log(), "newest");
    EXPECT_FALSE(files.rotate(kMaxParts));

    EXPECT_TRUE(exists("t.log"));
    EXPECT_EQ(read("t.log"), "");
    EXPECT_EQ(read("t.001.log"), "newest");
    EXPECT_EQ(read("t.002.log.zip"), "1");
    EXPECT_EQ(read("t.400.log.zip"), "399");
    EXPECT_FALSE(exists("t.001.log.zip") || exists("t.401.log.zip"));
}

TEST_F(Rotation, NeverOverwritesAPartThatWasNotPacked) {
    writeFile(files.part(1), "left behind");
    writeFile(files.log(), "newest");

    create_directory(files.part(2));
    EXPECT_TRUE(files.rotate(0));
    EXPECT_EQ(read("t.log") + ", " + read("t.001.log"), "newest, left behind");

    remove(files.part(2));
    EXPECT_FALSE(files.rotate(0));
    EXPECT_EQ(read("t.001.log") + ", " + read("t.002.log"), "newest, left behind");
}

} // namespace
} // namespace KHFramework::Debug
