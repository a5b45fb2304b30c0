#include "transport/gvsp/handler_fixture.h"

namespace kelcam2::test {
namespace {

TEST(Window, SixteenBitIdsShortlyBehindTheOldestBlockAreLate) {
    struct Case {
        std::uint64_t lastDelivered;
        std::uint64_t id;
        bool accepted;
    };
    for (const Case& each : std::vector<Case>{{0, 61439, true},
                                              {0, 61440, false},
                                              {0, 65535, false},
                                              {9, 9, false},
                                              {9, 61448, true},
                                              {9, 61449, false},
                                              {5000, 905, false},
                                              {5000, 904, true},
                                              {5000, 65535, true}}) {
        SCOPED_TRACE(each.id);
        HandlerRig rig;
        if (each.lastDelivered != 0) {
            rig.sendBlock(each.lastDelivered - 1);
            rig.sendBlock(each.lastDelivered);
            fallSilent(rig);
            rig.takeDelivered();
            rig.handler().resetStatistics();
        }
        rig.sendBlock(each.id);
        EXPECT_EQ(delivered(rig), each.accepted ? Blocks{complete(each.id)} : Blocks{});
        EXPECT_EQ(rig.count(PacketOutsideHostDataBlockWindowSize), each.accepted ? 0U : 12U);
    }
}

TEST(Window, OrderIsKeptAcrossTheWrapAndBlockZeroIsOnlyCounted) {
    HandlerRig rig;
    rig.sendBlock(60000);
    rig.sendBlock(65534);
    rig.sendBlock(65535, {5});
    rig.send(0, {1});
    rig.sendBlock(1);
    EXPECT_EQ(delivered(rig), (Blocks{complete(60000), complete(65534)}));
    rig.send(rig.packet(65535, 5).resent());
    EXPECT_EQ(delivered(rig), (Blocks{complete(65535), complete(1)}));
    EXPECT_EQ(rig.count(DataBlockTestDBReceived), 1U);
    EXPECT_EQ(rig.count(MaxHostDataBlockWindowSize), 1U);
}

TEST(Window, AStreamIsFollowedFromAnyFirstIdOverAnOutageAndARestart) {
    for (const std::uint64_t first : {5000ULL, 1ULL << 40, ~0ULL - 1000}) {
        SCOPED_TRACE(first);
        HandlerRig rig({.layout = {.extendedIds = first > 0xFFFF}, .bufferSizes = {150}});
        rig.sendBlock(first);
        rig.send(first + 1, {0});
        rig.sendBlock(first + 1000);
        rig.sendBlock(1);
        rig.sendBlock(2);
        EXPECT_EQ(delivered(rig), (Blocks{complete(first), incomplete(first + 1), complete(first + 1000),
                                          complete(1), complete(2)}));
        EXPECT_EQ(rig.takeRequests(), Requests{});
        EXPECT_EQ(rig.count(DataBlockMissing), 998U);
    }
}

TEST(Window, AStrayIdCostsAHealthyStreamNothing) {
    for (const std::uint64_t stray : {2000ULL, 40000ULL, 1ULL << 62, ~0ULL}) {
        SCOPED_TRACE(stray);
        HandlerRig rig({.layout = {.extendedIds = stray > 0xFFFF}, .bufferSizes = {150}});
        rig.send(stray, {1});
        fallSilent(rig);
        for (std::uint32_t id = 0; id <= rig.layout().trailerId(); ++id) {
            rig.send(1, {id});
            rig.send(stray, {id});
        }
        EXPECT_EQ(delivered(rig), Blocks{complete(1)});
        EXPECT_EQ(rig.takeRequests(), Requests{});

        rig.sendBlock(stray);
        rig.sendBlock(2);
        rig.sendBlock(3);
        EXPECT_EQ(delivered(rig), (Blocks{complete(stray), complete(2), complete(3)}));
    }
}

TEST(Window, AStrayIdJustAheadNeitherTakesBuffersNorSpoilsItsBlock) {
    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause);
        HandlerRig rig({.bufferSizes = {150, 150}});
        rig.sendBlock(1);
        StreamPacket stray = rig.packet(5, 1);
        stray.body[0] ^= 1;
        rig.send(stray);
        if (pause) {
            fallSilent(rig);
        }
        for (std::uint64_t id = 2; id <= 5; ++id) {
            rig.sendBlock(id);
        }
        EXPECT_EQ(delivered(rig), (Blocks{complete(1), complete(2), complete(3), complete(4), complete(5)}));
        EXPECT_EQ(rig.takeRequests(), Requests{});
    }
}

TEST(Window, SeveralBlocksLostInARowAreAskedFor) {
    HandlerRig rig;
    rig.sendBlock(1);
    rig.sendBlock(5);
    EXPECT_EQ(rig.takeRequests(), (Requests{{2, 0, kToTheEnd}, {3, 0, kToTheEnd}, {4, 0, kToTheEnd}}));
    EXPECT_EQ(rig.count(PacketOutsideHostDataBlockWindowSize), 0U);
}

TEST(Window, AnswersAmongTheFirstPacketsOfALeapCostItNothing) {
    struct Case {
        bool extendedIds;
        bool plainAnswer; // some cameras answer with the status of a fresh packet
    };
    for (const Case& each : std::vector<Case>{{false, false}, {true, false}, {false, true}}) {
        SCOPED_TRACE(testing::Message() << each.extendedIds << each.plainAnswer);
        HandlerRig rig({.layout = {.extendedIds = each.extendedIds}});
        rig.sendBlock(1, {5});
        EXPECT_EQ(rig.takeRequests(), (Requests{{1, 5, 5}}));

        // Blocks 2 to 4 are lost, and the answer comes while the camera is at block 5.
        rig.send(5, {0, 1});
        rig.send(each.plainAnswer ? rig.packet(1, 5) : rig.packet(1, 5).resent());
        rig.sendBlock(5, {0, 1});
        EXPECT_EQ(delivered(rig), Blocks{complete(1)});
        EXPECT_EQ(rig.takeRequests(), (Requests{{2, 0, kToTheEnd}, {3, 0, kToTheEnd}, {4, 0, kToTheEnd}}));
        EXPECT_EQ(rig.count(PacketOutsideHostDataBlockWindowSize), 0U);
    }
}

TEST(Window, ANewAcquisitionMayCountOnOrStartAgainAfterTheRestOfAnOldBlock) {
    for (const bool countsOn : {true, false}) {
        SCOPED_TRACE(countsOn);
        HandlerRig rig;
        for (std::uint64_t id = 1; id < 10; ++id) {
            rig.sendBlock(id);
        }
        rig.send(10, {0, 1, 2});
        rig.handler().reset();
        rig.takeDelivered();

        if (countsOn) {
            rig.sendBlock(11);
            rig.sendBlock(11);
            EXPECT_EQ(delivered(rig), Blocks{complete(11)});
        } else {
            rig.sendBlock(10, {0, 1, 2});
            rig.sendBlock(1);
            EXPECT_EQ(delivered(rig), (Blocks{incomplete(10), complete(1)}));
        }
        EXPECT_EQ(rig.count(DataBlockMissing), 0U);
    }
}

TEST(Window, LateAnswersDoNotPullTheStreamBack) {
    HandlerRig rig({.layout = kExtended});
    rig.sendBlock(500);
    rig.sendBlock(500);
    for (std::uint32_t id = 0; id <= rig.layout().trailerId(); ++id) {
        rig.send(rig.packet(100, id).resent());
    }
    EXPECT_EQ(delivered(rig), Blocks{complete(500)});
    EXPECT_EQ(rig.count(PacketOutsideHostDataBlockWindowSize), 24U);
}

TEST(Window, ABlockIsGivenUpWhenTheWindowIsFull) {
    HandlerRig rig;
    rig.handler().setResendRetryThreshold(0xFFFFFFFF);
    for (std::uint64_t id = 1; id <= 4096; ++id) {
        rig.send(id, {0});
    }
    EXPECT_EQ(delivered(rig), Blocks{});
    rig.send(4097, {0});
    EXPECT_EQ(delivered(rig), Blocks{incomplete(1)});
}

TEST(Window, BlocksThatTheCameraDroppedAreNotWaitedForAndAResetForgetsThem) {
    HandlerRig rig({.layout = kExtended});
    const auto announceDrop = [&rig](std::uint64_t id) {
        StreamPacket leader = rig.packet(id, 0);
        leader.flags = 0x0002;
        rig.send(leader);
    };
    rig.send(1, {0});
    announceDrop(4);
    rig.sendBlock(1, {0});
    rig.sendBlock(4, {0});
    EXPECT_EQ(delivered(rig), (Blocks{complete(1), complete(4)}));
    EXPECT_EQ(rig.takeRequests(), Requests{});
    EXPECT_EQ(rig.count(DataBlockMissing), 0U);

    rig.handler().reset();
    rig.send(1, {0});
    announceDrop(3);
    rig.handler().reset();
    rig.sendBlock(1);
    rig.sendBlock(3);
    EXPECT_EQ(rig.takeRequests(), (Requests{{2, 0, kToTheEnd}}));
}

} // namespace
} // namespace kelcam2::test
