#include "producer/threads/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

#include "support/wait.h"

namespace kelcam2::test {
namespace {

class Sleeper final : public CProducerWorkerThread {
public:
    ~Sleeper() override { stop(); }

    using CProducerWorkerThread::wake;

    std::atomic<int> failuresLeft{0};
    std::atomic<int> running{0};
    std::atomic<int> wakes{0};

private:
    void run() override {
        if (failuresLeft-- > 0) {
            throw std::bad_alloc();
        }
        EXPECT_EQ(++running, 1);
        while (wait(std::chrono::hours(1)) == WaitResult::Woken) {
            ++wakes;
        }
        --running;
    }
};

TEST(WorkerThread, RunsOnceUntilStoppedAndCanBeStartedAgain) {
    Sleeper sleeper;
    sleeper.stop();
    for (int round = 1; round <= 2; ++round) {
        EXPECT_TRUE(sleeper.start());
        EXPECT_FALSE(sleeper.start());
        sleeper.wake();
        ASSERT_TRUE(eventually([&] { return sleeper.wakes == round; }));
        sleeper.stop();
        EXPECT_EQ(sleeper.running, 0);
    }
}

TEST(WorkerThread, GoesOnAfterAnException) {
    Sleeper sleeper;
    sleeper.failuresLeft = 2;
    sleeper.start();
    EXPECT_TRUE(eventually([&] { return sleeper.running == 1; }));
}

TEST(WorkerThread, MayBeStartedAndStoppedFromSeveralThreads) {
    Sleeper sleeper;
    std::vector<std::future<void>> hosts(3);
    for (auto& host : hosts) {
        host = std::async(std::launch::async, [&] {
            for (int round = 0; round < 50; ++round) {
                sleeper.start();
                sleeper.stop();
            }
        });
    }
    hosts.clear();
    EXPECT_EQ(sleeper.running, 0);
}

} // namespace
} // namespace kelcam2::test
