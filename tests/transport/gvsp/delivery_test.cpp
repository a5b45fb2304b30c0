/*
 * Exercises how the handler hands blocks over: in id order, by flush or purge, up to an acquire
 * limit, and while host threads and the timer interfere. The tests send packets through a
 * HandlerRig and compare the delivered blocks, buffer states and statistics. Taking the delivered
 * blocks empties the rig's list, so a second look sees only later ones. The bitrate test at the
 * end feeds its meter directly.
 */
#include <thread>

#include "support/wait.h"
#include "transport/gvsp/handler_fixture.h"

namespace kelcam2::test {
namespace {

// Blocks 1 and 3 are being filled, and the complete block 2 waits between them.
void leaveThreePending(HandlerRig& rig) {
    // The list of sendBlock names the packets left out, that of send the packets sent: block 1
    // lacks its trailer 11, and block 3 has only its leader 0. Block 2 has to wait because
    // delivery follows the ids.
    rig.sendBlock(1, {11});
    rig.sendBlock(2);
    rig.send(3, {0});
    ASSERT_EQ(rig.buffersIn(BufferState::Acquiring), 3U);
}

TEST(Delivery, AFlushThatDeliversHandsOverAllPendingBlocksInOrder) {
    HandlerRig rig;
    leaveThreePending(rig);
    rig.handler().flushBlocks(FlushMode::Deliver);
    EXPECT_EQ(delivered(rig), (Blocks{incomplete(1), complete(2), incomplete(3)}));
    // In a flush the two unfinished blocks count as unchained, and only the complete one as
    // delivered.
    EXPECT_EQ(rig.count(StateBufferUnchaining), 2U);
    EXPECT_EQ(rig.handler().getDeliveredCount(), 1U);
}

TEST(Delivery, AFlushThatRequeuesAndAPurgeGiveEveryBufferBackForGood) {
    for (const bool purge : {false, true}) {
        HandlerRig rig;
        leaveThreePending(rig);
        std::size_t queued = 0;
        if (purge) {
            // Counted inside the callback, because the buffers must already be queued while it
            // runs.
            rig.handler().purgeBlocks([&] { queued = rig.buffersIn(BufferState::Queued); });
        } else {
            rig.handler().flushBlocks(FlushMode::Requeue);
            queued = rig.buffersIn(BufferState::Queued);
        }
        EXPECT_EQ(queued, 4U);
        EXPECT_EQ(rig.buffer(1).getCompletionStatus(), CompletionStatus::Undecided);
        EXPECT_EQ(rig.count(StateBufferPurging), purge ? 3U : 0U);

        fallSilent(rig);
        // The rest of block 3 comes too late and must not start the block again.
        rig.sendBlock(3, {0});
        rig.sendBlock(4);
        EXPECT_EQ(delivered(rig), Blocks{complete(4)});
    }
}

TEST(Delivery, ABlockWhoseBufferWasTakenAwayIsNeitherWrittenNorDelivered) {
    for (const BufferState state : {BufferState::Announced, BufferState::Queued}) {
        HandlerRig rig;
        rig.send(1, {0});
        rig.buffer(0).setState(state);
        rig.sendBlock(2); // takes the same buffer if it is queued
        const ByteVector before(rig.buffer(0).memory().begin(), rig.buffer(0).memory().end());
        rig.sendBlock(1, {0});
        EXPECT_THAT(before, testing::ElementsAreArray(rig.buffer(0).memory()));
        EXPECT_EQ(delivered(rig), Blocks{complete(2)});
        EXPECT_EQ(rig.buffer(0).getState(), state);
    }
}

TEST(Delivery, NoMoreBlocksThanTheLimitAreDelivered) {
    for (const bool byFlush : {false, true}) {
        HandlerRig rig;
        rig.handler().setAcquireLimit(1);
        leaveThreePending(rig);
        if (!byFlush) {
            rig.send(1, {11});
            EXPECT_TRUE(rig.handler().isAcquireLimitReached());
        }
        // Block 1 uses up the limit either way, completed by its trailer or cut short by this
        // flush, so the blocks after it go back to the queue even in Deliver mode.
        rig.handler().flushBlocks(FlushMode::Deliver);
        EXPECT_EQ(delivered(rig), Blocks{byFlush ? incomplete(1) : complete(1)});
        EXPECT_EQ(rig.buffersIn(BufferState::Queued), 4U);
    }
}

TEST(Delivery, AnUnderrunIsCountedOnceAndSurvivesAResetOfTheStatistics) {
    HandlerRig rig({.bufferSizes = {150}, .requeueAtOnce = false});
    rig.sendBlock(1);
    // Block 1 still holds the only buffer, so the skipped block 2 and block 3 make up the two
    // underruns expected below.
    rig.sendBlock(3);
    rig.requeueDelivered();
    rig.sendBlock(4);
    EXPECT_EQ(delivered(rig), (Blocks{complete(1), complete(4)}));

    rig.handler().resetStatistics();
    for (const bool countedSince : {false, true}) {
        EXPECT_EQ(rig.count(DataBlockComplete), 0U);
        // This count outlives the reset. The second pass, after an empty packet, shows that the
        // spurious receive is counted afresh from 0.
        EXPECT_EQ(rig.count(DataBlockDroppedBufferUnderrun), 2U);
        EXPECT_EQ(rig.count(Duration_DB_Receive_Min), 0x7FFFFFFFFFFFFFFFU);
        EXPECT_EQ(rig.count(SpuriousSocketReceiveHandled), countedSince ? 1U : 0U);
        rig.handler().processPacket({});
    }
}

TEST(Delivery, APollBetweenTwoPacketsSeesOnlyCountsThatStay) {
    HandlerRig rig({.bufferSizes = std::vector<std::uint32_t>(8, 150)});
    StatisticsPoll statistics(rig);
    const auto sendPolled = [&](std::uint64_t blockId, std::vector<std::uint32_t> packetIds) {
        for (const std::uint32_t id : packetIds) {
            rig.send(blockId, {id});
            statistics.poll();
        }
    };
    const std::vector<std::uint32_t> whole{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Block 2 is lost but asked for once block 3 is under way, and the leap past 4 to 6 is held back
    // until three packets of block 7 bear it out.
    sendPolled(1, whole);
    sendPolled(3, whole);
    sendPolled(7, whole);
    fallSilent(rig);
    statistics.poll();
    EXPECT_EQ(delivered(rig), (Blocks{complete(1), incomplete(2), complete(3), incomplete(4), incomplete(5),
                                      incomplete(6), complete(7)}));
    EXPECT_EQ(rig.count(PacketOutsideHostDataBlockWindowSize), 0U);
    EXPECT_EQ(rig.count(DataBlockMissing), 0U);

    // Block 8 is still missing when the stop comes, and only then is it counted.
    sendPolled(9, {0});
    EXPECT_EQ(rig.count(DataBlockMissing), 0U);
    rig.handler().flushBlocks(FlushMode::Requeue);
    statistics.poll();
    EXPECT_EQ(rig.count(DataBlockMissing), 1U);
    EXPECT_EQ(statistics.wentBack(), "");
}

TEST(Delivery, HostThreadsAndTheTimerMayInterfereWithARunningStream) {
    ResendTimer::start();
    HandlerRig rig({.layout = kExtended, .hostTimeoutMs = 1});
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        for (std::uint64_t id = 1; !done; ++id) {
            if (id % 50 != 0) {
                rig.sendBlock(id);
            } else {
                rig.sendBlock(id, {11});
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
    });
    // An ASSERT would return while the thread is still joinable, and its destructor would then
    // terminate the process.
    EXPECT_TRUE(eventually([&] {
        rig.handler().getBitrate();
        // The loop relies on this leaving the delivered count alone, or 1000 would hardly be
        // reached.
        rig.handler().resetStatistics();
        rig.handler().setResendRetryThreshold(rig.handler().getResendRetryThreshold() ^ 1);
        if (rig.handler().getStartedCount() % 100 != 0) { // every other pause is left to the timer
            // The receiver keeps sending meanwhile, so the purge must keep new blocks from taking
            // buffers until the callback returns.
            rig.handler().purgeBlocks([&] { EXPECT_EQ(rig.buffersIn(BufferState::Queued), 4U); });
        }
        return rig.handler().getDeliveredCount() > 1000;
    }));
    done = true;
    receiver.join();
    ResendTimer::stop();
    EXPECT_EQ(rig.violation(), "");
}

TEST(Bitrate, IsTheMeanOfTheLastReadingsFromLeaderToLeader) {
    BitrateMeter meter;
    const platform::SteadyClock::time_point start;
    // The first close only marks the start, so these 5000 bytes enter no reading.
    meter.addPacket(5000);
    meter.closeInterval(start);
    EXPECT_EQ(meter.read(), 0.0);

    // The meter adds 58 bytes per packet: 137,500 bytes are 1,100,000 bits, and over 1000
    // microseconds that gives 1100. Averaged with the first reading of 0 it is 550.
    meter.addPacket(137'500 - 58);
    meter.closeInterval(start + std::chrono::microseconds(1000));
    EXPECT_EQ(meter.read(), 550.0);
    for (int reading = 3; reading < 11; ++reading) {
        meter.read();
    }
    // The mean covers eleven readings: the eleventh gives (0 + 10 * 1100) / 11 = 1000, and the
    // twelfth pushes the 0 out.
    EXPECT_EQ(meter.read(), 1000.0);
    EXPECT_EQ(meter.read(), 1100.0);

    // An interval of no length reads as 0 rather than dividing by zero, which brings the mean back
    // to 1000.
    meter.closeInterval(start + std::chrono::microseconds(1000));
    EXPECT_EQ(meter.read(), 1000.0);
}

} // namespace
} // namespace kelcam2::test
