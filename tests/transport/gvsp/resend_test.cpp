/*
 * Pins down when the handler asks for packets again, how often, and when it gives a block up.
 * Requests are raised by packets that pass a gap, by a later block or by a time-out, which most
 * tests trigger by hand and the last one leaves to the running ResendTimer. Taking the requests
 * empties the recorded list, so some calls serve only to clear it before the next check.
 */
#include "support/wait.h"
#include "transport/gvsp/handler_fixture.h"

namespace kelcam2::test {
namespace {

TEST(Resend, AGapIsRequestedOnceEvenAndOddPacketsHavePassedIt) {
    for (const bool extendedIds : {false, true}) {
        HandlerRig rig({.layout = {.extendedIds = extendedIds}});
        rig.send(1, {1, 2});
        EXPECT_EQ(rig.takeRequests(), (Requests{{1, 0, 0}}));
        // The gap from 5 to 7 is passed by 8 and 10, both even, and only the odd 9 makes it count
        // as lost. Packets 1 and 2 did the same for the leader.
        rig.send(1, {3, 4, 8, 10});
        EXPECT_EQ(rig.takeRequests(), Requests{});
        rig.send(1, {9, 11});
        EXPECT_EQ(rig.takeRequests(), (Requests{{1, 5, 7}}));

        for (const std::uint32_t id : {6, 0, 7, 5}) {
            rig.send(rig.packet(1, id).resent());
        }
        EXPECT_EQ(delivered(rig), Blocks{complete(1)});
        EXPECT_EQ(rig.count(PacketResendRequestSingle), 1U);
        EXPECT_EQ(rig.count(PacketResendRequestRange), 1U);
        EXPECT_EQ(rig.count(PacketResendReceive), 4U);
    }
}

// A block is given up after MaxResendsPerPacket requests, that many times the threshold after the first.
TEST(Resend, AnUnansweredRequestIsRepeatedByThePacketCountAndThenGivenUp) {
    constexpr std::uint32_t kLost = 63;
    // The gap shows once packets of the other parity have passed it too.
    constexpr std::uint32_t kFirstRequestAt = kLost + 2;
    for (const std::uint32_t most : {1U, 3U, 5U}) {
        SCOPED_TRACE(most);
        HandlerRig rig({.layout = {.imageSize = 16 * 200}});
        rig.handler().setMaxResendsPerPacket(most);
        const std::uint32_t threshold = rig.handler().getResendRetryThreshold();
        std::vector<std::uint32_t> requestedAt;
        std::uint32_t id = 0;
        for (; id < 200 && rig.count(DataBlockInComplete) == 0; ++id) {
            if (id != kLost) {
                rig.send(1, {id});
            }
            for (const RecordedRequest& request : rig.takeRequests()) {
                EXPECT_EQ(request, (RecordedRequest{1, kLost, kLost}));
                requestedAt.push_back(id);
            }
        }
        std::vector<std::uint32_t> expected;
        for (std::uint32_t request = 0; request < most; ++request) {
            // With three requests and a threshold of T they fall at packets 65, 65 + T and 65 +
            // 2T, and the block ends at 65 + 3T.
            expected.push_back(kFirstRequestAt + request * threshold);
        }
        EXPECT_EQ(requestedAt, expected);
        // The loop has stepped id once more since the packet that ended the block.
        EXPECT_EQ(id - 1, kFirstRequestAt + most * threshold);
        EXPECT_EQ(delivered(rig), Blocks{incomplete(1)});
        EXPECT_EQ(rig.count(PacketResendRequestThreshold), 1U);
    }
}

TEST(Resend, ALaterBlockBringsRequestsForLostEndsAndWholeBlocks) {
    HandlerRig rig;
    // A threshold this high rules out repeats by packet count.
    rig.handler().setResendRetryThreshold(1000);
    rig.sendBlock(1, {9, 10, 11});
    rig.send(3, {0, 1});
    EXPECT_EQ(rig.takeRequests(), Requests{});
    EXPECT_EQ(rig.count(DataBlockMissing), 0U); // block 2 may still come
    rig.sendBlock(3, {0, 1});
    EXPECT_EQ(rig.takeRequests(), (Requests{{1, 9, kToTheEnd}, {2, 0, kToTheEnd}}));
    EXPECT_EQ(rig.count(DataBlockMissing), 0U);

    // What is left of a request is repeated in pieces, with a fresh allowance and nothing past the trailer.
    rig.handler().onResendTimeout();
    // The first request and two time-outs use up an allowance of three. Without the packets that
    // arrive next, the third time-out would end both blocks instead of asking again.
    rig.handler().onResendTimeout();
    rig.takeRequests();
    rig.sendBlock(2, {0, 4, 5});
    rig.send(1, {11});
    rig.handler().onResendTimeout();
    // The request for block 1 now stops at 10, because its trailer has arrived.
    EXPECT_EQ(rig.takeRequests(), (Requests{{1, 9, 10}, {2, 0, 0}, {2, 4, 5}}));

    rig.send(2, {0, 4, 5});
    // Block 2 is complete but has to wait for block 1.
    EXPECT_EQ(delivered(rig), Blocks{});
    rig.send(1, {9, 10});
    EXPECT_EQ(delivered(rig), (Blocks{complete(1), complete(2), complete(3)}));
}

TEST(Resend, AnErrorAnswerEndsTheBlockUnlessThePacketMayStillCome) {
    for (const std::uint16_t status : std::vector<std::uint16_t>{0x800C, 0x8011, 0x8012, 0x8010, 0x8014}) {
        SCOPED_TRACE(status);
        HandlerRig rig({.layout = kExtended});
        rig.sendBlock(1, {0});
        rig.takeRequests();
        rig.send(rig.packet(1, 0).failed(status));
        EXPECT_EQ(rig.count(PacketResendReceive), 1U);

        const bool mayStillCome = status == 0x8010 || status == 0x8014;
        // These packets bring a new request if the status leaves hope. Otherwise the block is
        // already over, and the late packet cannot complete it.
        rig.sendBlock(2);
        EXPECT_EQ(rig.takeRequests().size(), mayStillCome ? 1U : 0U);
        rig.send(rig.packet(1, 0).resent());
        EXPECT_EQ(delivered(rig), (Blocks{mayStillCome ? complete(1) : incomplete(1), complete(2)}));
    }
}

TEST(Resend, WithoutResendsAGapEndsItsBlockAtOnce) {
    HandlerRig rig;
    rig.handler().setMaxResendsPerPacket(0);
    rig.sendBlock(1, {3});
    rig.sendBlock(2, {11});
    // The jump from 2 to 4 ends block 3 as well, though no packet of it ever came.
    rig.sendBlock(4);
    EXPECT_EQ(delivered(rig), (Blocks{incomplete(1), incomplete(2), incomplete(3), complete(4)}));
    EXPECT_EQ(rig.takeRequests(), Requests{});
}

TEST(Resend, ABlockThatHoldsTheOnlyBufferEndsWhileTheCameraGoesOn) {
    HandlerRig rig({.bufferSizes = {150}});
    rig.sendBlock(1, {11});
    // Blocks 2 to 7 find no buffer, hence the six in each count. By block 8 the handler has given
    // up block 1 and the buffer is free again.
    for (std::uint64_t id = 2; id <= 8; ++id) {
        rig.sendBlock(id);
    }
    EXPECT_EQ(delivered(rig), (Blocks{incomplete(1), complete(8)}));
    EXPECT_EQ(rig.count(StateBufferUnderrun), 6U);
    EXPECT_EQ(rig.count(DataBlockDroppedBufferUnderrun), 6U);
    EXPECT_EQ(rig.count(DataBlockAlwaysPreviouslyPurged), 6U);
}

TEST(Resend, TimeOutsAskForTheEndOfTheLastBlockAndThenGiveItUp) {
    HandlerRig rig;
    // Only the odd packet 9 has passed packet 8, so 8 is not known to be lost and it takes a
    // time-out to ask for it.
    rig.sendBlock(1, {8, 10, 11});
    fallSilent(rig);
    const RecordedRequest gap{1, 8, 8};
    const RecordedRequest end{1, 10, kToTheEnd};
    // Three passes ask and the fourth ends the block. A pass counts as one time-out request
    // although it sends two.
    EXPECT_EQ(rig.takeRequests(), (Requests{gap, end, gap, end, gap, end}));
    EXPECT_EQ(delivered(rig), Blocks{incomplete(1)});
    EXPECT_EQ(rig.count(PacketResendRequestTimeout), 3U);
    EXPECT_EQ(rig.count(PacketResendRequestThreshold), 0U);
    EXPECT_EQ(rig.count(PacketResendRequestTimeoutThreshold), 0U);

    // The thresholds count a block only when a packet of it is known to be lost.
    rig.sendBlock(2, {3});
    fallSilent(rig);
    EXPECT_EQ(delivered(rig), Blocks{incomplete(2)});
    EXPECT_EQ(rig.count(PacketResendRequestThreshold), 1U);
    EXPECT_EQ(rig.count(PacketResendRequestTimeoutThreshold), 1U);
}

TEST(Resend, ACameraThatGoesOnAfterAPauseInMidBlockIsAskedOnlyForWhatGetsLost) {
    for (const bool losesOne : {false, true}) {
        SCOPED_TRACE(losesOne);
        HandlerRig rig({.layout = {.imageSize = 16 * 200}});
        rig.send(1, {0});
        rig.handler().onResendTimeout();
        EXPECT_EQ(rig.takeRequests(), (Requests{{1, 1, kToTheEnd}}));

        if (losesOne) {
            // The camera sends the rest unasked, so the open request from before the pause must
            // not be repeated. Only 190, passed by 191 and 192, has to be asked for.
            rig.sendBlock(1, {0, 190});
            EXPECT_THAT(rig.takeRequests(), testing::Contains(RecordedRequest{1, 190, 190}));
            rig.send(rig.packet(1, 190).resent());
        } else {
            rig.sendBlock(1, {0});
            EXPECT_EQ(rig.takeRequests(), Requests{});
        }
        EXPECT_EQ(delivered(rig), Blocks{complete(1)});
    }
}

TEST(Resend, ADetachedHandlerSendsNothing) {
    HandlerRig rig;
    rig.sendBlock(1, {11});
    rig.handler().setContext({});
    // Block 1 still lacks its trailer, so these time-outs would otherwise have something to ask
    // for.
    fallSilent(rig);
    EXPECT_EQ(rig.takeRequests(), Requests{});
}

TEST(Resend, TheTimerEndsAnOlderBlockAfterTheNewestIsDoneUnlessItIsSwitchedOff) {
    ResendTimer::start();
    HandlerRig switchedOff({.hostTimeoutMs = 1});
    // Zero switches the time-outs off. While the other rig gives up block 1 at 50 ms a step, a
    // time-out of 1 ms would long have shown here.
    switchedOff.handler().setResendHostTimeout(0);
    HandlerRig timed({.hostTimeoutMs = 50});
    for (HandlerRig* rig : {&switchedOff, &timed}) {
        rig->sendBlock(1, {10});
        rig->sendBlock(2);
    }
    // Unlike an unfinished block in a flush, one that is given up counts as delivered, so block 1
    // and block 2 make two.
    ASSERT_TRUE(eventually([&] { return timed.handler().getDeliveredCount() == 2; }));
    EXPECT_EQ(switchedOff.count(PacketResendRequestTimeout), 0U);

    ResendTimer::stop();
    ResendTimer::start();
    // Block 1 is still pending and holds back block 2. Once the restarted timer ends it, the one
    // complete block follows.
    switchedOff.handler().setResendHostTimeout(1);
    EXPECT_TRUE(eventually([&] { return switchedOff.count(DataBlockComplete) == 1; }));
    ResendTimer::stop();
}

} // namespace
} // namespace kelcam2::test
