/*
 * Drives the handler with a random mix of lost, swapped, repeated and failed packets, stray
 * blocks, interruptions and a slow consumer. FaultyStream plays the camera and the network: it
 * puts each packet on a wire, answers the resend requests made so far, and lets what exceeds six
 * packets in flight arrive at the rig, polling the statistics as it goes. One seeded generator
 * serves all draws, so a seed repeats its run only while the order of the draws stays the same.
 */
#include <deque>
#include <random>

#include "transport/gvsp/handler_fixture.h"

namespace kelcam2::test {
namespace {

// The chances, each in a thousand.
struct Faults {
    unsigned loss = 0;
    unsigned reordering = 0;
    unsigned duplication = 0;
    unsigned errorAnswer = 0;
    unsigned stray = 0;
    unsigned interruption = 0; // a time-out, a flush or a purge
    unsigned slowConsumer = 0;
};

// A camera and a network in front of a rig.
class FaultyStream {
public:
    FaultyStream(HandlerRig& rig, std::mt19937& random, std::uint64_t firstId)
        : rig_(rig), random_(random), nextId_(firstId), statistics_(rig) {}

    const std::string& statisticWentBack() const { return statistics_.wentBack(); }

    void sendBlocks(int blocks, const Faults& faults) {
        faults_ = faults;
        for (int block = 0; block < blocks; ++block) {
            for (std::uint32_t id = 0; id <= rig_.layout().trailerId(); ++id) {
                transmit(rig_.packet(nextId_, id));
                answerRequests();
                arrive(kPacketsInFlight);
            }
            nextId_ = rig_.layout().idAfter(nextId_);
        }
        // Requests raised while the wire drains here are answered only by the next call.
        arrive(0);
    }

private:
    static constexpr std::size_t kPacketsInFlight = 6;

    // A chance of 0 never hits, yet the call still uses up a number of the generator.
    bool happens(unsigned chance) { return random_() % 1000 < chance; }

    void transmit(const StreamPacket& packet) {
        if (happens(faults_.loss)) {
            return;
        }
        wire_.push_back(packet);
        if (happens(faults_.duplication)) {
            wire_.push_back(packet);
        }
        // The push above guarantees a wire that is not empty. The partner may be the packet
        // itself, which leaves the order unchanged.
        if (happens(faults_.reordering)) {
            std::swap(wire_.back(), wire_[random_() % wire_.size()]);
        }
    }

    void answerRequests() {
        constexpr std::array<std::uint16_t, 6> kErrors{0x800C, 0x8010, 0x8011, 0x8012, 0x8014, 0x8FFF};
        for (const RecordedRequest& request : rig_.takeRequests()) {
            // An open request ends at 0xFFFFFFFF, which a 32-bit id can never exceed, so the loop
            // is cut at the trailer. Answers go through transmit and can get lost in their turn.
            for (auto id = request.first; id <= std::min(request.last, rig_.layout().trailerId()); ++id) {
                const StreamPacket packet = rig_.packet(request.blockId, id);
                transmit(happens(faults_.errorAnswer) ? packet.failed(kErrors[random_() % kErrors.size()])
                                                      : packet.resent());
            }
        }
    }

    void arrive(std::size_t leftInFlight) {
        for (; wire_.size() > leftInFlight; wire_.pop_front()) {
            rig_.send(wire_.front());
            statistics_.poll();
            if (happens(faults_.stray)) {
                // A single packet from at least 1000 ids ahead must not pull the handler away from
                // the running stream.
                rig_.send(nextId_ + 1000 + random_() % 50000, {1});
                statistics_.poll();
            }
            if (happens(faults_.interruption)) {
                interrupt();
                statistics_.poll();
            }
            // At a chance of 900 or more, buffers go back after about one packet in ten at most,
            // so the handler can run out of them.
            if (!happens(faults_.slowConsumer)) {
                rig_.requeueDelivered();
            }
        }
    }

    void interrupt() {
        const auto kind = random_() % 6;
        if (kind == 0) {
            rig_.handler().purgeBlocks([] {});
        } else if (kind <= 2) {
            rig_.handler().flushBlocks(kind == 1 ? FlushMode::Requeue : FlushMode::Deliver);
        } else {
            // A time-out may leave blocks being filled, so the check below holds for purges and
            // flushes alone.
            rig_.handler().onResendTimeout();
            return;
        }
        EXPECT_EQ(rig_.buffersIn(BufferState::Acquiring), 0U);
    }

    HandlerRig& rig_;
    std::mt19937& random_;
    std::uint64_t nextId_;
    Faults faults_;
    std::deque<StreamPacket> wire_;
    StatisticsPoll statistics_;
};

void expectRisingIds(const Blocks& blocks) {
    for (std::size_t index = 1; index < blocks.size(); ++index) {
        const std::uint64_t before = blocks[index - 1].blockId;
        const std::uint64_t id = blocks[index].blockId;
        // Ids rise strictly, except across the 16-bit wrap, where a small id follows one near
        // 65535.
        ASSERT_TRUE(id > before || (before >= 60000 && before <= 65535 && id < 500)) << before << ", " << id;
    }
}

TEST(RandomStream, NoFaultBreaksTheHandlersPromises) {
    for (unsigned seed = 0; seed < 120 && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto below = [&random](unsigned end) { return static_cast<unsigned>(random() % end); };

        const ImageLayout layout{.extendedIds = seed % 2 == 1, .imageSize = 2 + below(400)};
        std::vector<std::uint32_t> sizes(1 + below(6), layout.imageSize);
        if (sizes.size() > 1 && seed % 3 == 0) {
            // Leaves one buffer too small, with 1 to imageSize - 1 bytes. The image has at least 2
            // bytes because a draw below 0 would divide by zero.
            sizes.back() = 1 + below(layout.imageSize - 1);
        }
        HandlerRig rig({.layout = layout, .bufferSizes = sizes, .requeueAtOnce = false});
        rig.handler().setMaxResendsPerPacket(below(4));
        rig.handler().setResendRetryThreshold(below(30));
        rig.sendBlock(60000); // makes the ids before the 16-bit wrap acceptable
        FaultyStream stream(rig, random, layout.extendedIds ? 1ULL << 50 : 65480);

        stream.sendBlocks(100, {.loss = below(300),
                                .reordering = below(300),
                                .duplication = below(100),
                                .errorAnswer = below(300),
                                .stray = below(20),
                                .interruption = below(10),
                                .slowConsumer = 900 + below(100)});
        // Half of the seeds end the leftovers by time-outs; the others leave them to the blocks
        // that follow.
        if (seed % 4 < 2) {
            fallSilent(rig);
            fallSilent(rig);
            EXPECT_EQ(rig.buffersIn(BufferState::Acquiring), 0U);
        }
        // These faultless blocks work off what the faults left behind. The ten after them must all
        // be complete, even with a buffer in the queue that is too small.
        stream.sendBlocks(100, {});
        expectRisingIds(delivered(rig));
        EXPECT_EQ(stream.statisticWentBack(), "");

        stream.sendBlocks(10, {});
        EXPECT_THAT(delivered(rig),
                    testing::AllOf(
                        testing::SizeIs(10),
                        testing::Each(testing::Field(&DeliveredBlock::status, CompletionStatus::Complete))));
        EXPECT_EQ(rig.buffersIn(BufferState::Queued), sizes.size());
    }
}

TEST(RandomStream, ResendsRepairALossOfOnePercent) {
    std::mt19937 random(1);
    HandlerRig rig({.layout = {.imageSize = 16 * 100}});
    FaultyStream stream(rig, random, 1);
    stream.sendBlocks(2000, {.loss = 10});
    // One faultless block more gets the last requests answered, and at most two of the 2001 blocks
    // may then have failed.
    stream.sendBlocks(1, {});
    EXPECT_EQ(rig.violation(), "");
    EXPECT_GE(rig.count(DataBlockComplete), 1999U);
}

} // namespace
} // namespace kelcam2::test
