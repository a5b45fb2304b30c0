// The packet handler fed from memory: against memcpy, and against itself under harder conditions.
#include <cstring>
#include <deque>

#include "bench/support/load.h"
#include "bench/support/measurement.h"
#include "bench/support/table.h"
#include "support/gvsp/packet_builder.h"
#include "transport/gvsp/packet_resend_handler.h"

namespace kelcam2::bench {
namespace {

// The median of 21 rounds is the eleventh value in order. compare() runs each side once more
// beforehand, uncounted.
constexpr int kRounds = 21;
constexpr std::size_t kBuffersInUse = 4;
constexpr std::size_t kBytesPerPass = 96 * kMegabyte;
// Bounds the ratio of a harder condition to an easier one: 60 ns against 50 ns would just reach
// it.
constexpr double kMostGrowth = 1.2;

struct Conditions {
    // The consumer holds all but the last kBuffersInUse, which makes the search for a free one longest.
    std::size_t buffers = kBuffersInUse;
    // An early packet of every image comes only after the trailer, so a request is open all the while.
    bool gap = false;
};

// The packets of one image, and the buffers that they go to in turn. A pass answers nanoseconds per packet.
class Feed {
public:
    // Index and packet id agree in packets_: the leader is at 0, the data starts at 1 and the
    // trailer comes last. All are encoded before any timing, and pass() later changes only their
    // block id.
    explicit Feed(const Load& load) : load_(load), memory_(makeBuffers(kBuffersInUse, load)) {
        const test::ImageLayout layout{.imageSize = load.imageSize,
                                       .dataBytesPerPacket = load.dataPerPacket()};
        for (std::uint32_t id = 0; id <= layout.trailerId(); ++id) {
            packets_.push_back(layout.packet(1, id).encode());
        }
    }

    double copyPass() {
        return pass([this](std::size_t image) {
            std::uint8_t* place = memory_[image % kBuffersInUse].data();
            // Leaves out the leader and the trailer, which carry no image data.
            for (const Bytes packet : std::span(packets_).subspan(1, packets_.size() - 2)) {
                std::memcpy(place, &packet[kStreamHeaderSize], packet.size() - kStreamHeaderSize);
                place += load_.dataPerPacket();
            }
        });
    }

    // Each pass builds a new handler, so its statistics count this pass alone. The buffers are
    // declared first and so outlive the handler that points to them. None of this setup is timed.
    double handlerPass(Conditions conditions = {}) {
        std::deque<EvisionBlock> buffers;
        EvisionPacketResendHandler handler([](std::uint32_t) {}, settings.resendHostTimeout);
        handler.setBuffers(announce(buffers, conditions.buffers));
        handler.setResendRetryThreshold(load_.packetsPerImage());

        // The second data packet. The loop below knows it by its address, not by its content.
        const test::ByteVector* const late = conditions.gap ? &packets_[2] : nullptr;
        const double cost = pass([&](std::size_t image) {
            // Queues one buffer for each image, among the last four. With 1000 buffers, image 5
            // gets index 996 + 1 = 997.
            buffers[buffers.size() - kBuffersInUse + image % kBuffersInUse].setState(BufferState::Queued);
            for (const test::ByteVector& packet : packets_) {
                if (&packet != late) {
                    handler.processPacket(packet);
                }
            }
            if (late != nullptr) {
                handler.processPacket(*late);
            }
        });
        // A pass that drops images would look cheap. So every image must be complete, and with a
        // gap exactly one resent packet must have been received for each, without one none.
        if (handler.getStatistic(Statistic::DataBlockComplete) != imagesPerPass() ||
            handler.getStatistic(Statistic::PacketResendReceive) != (conditions.gap ? imagesPerPass() : 0)) {
            throw std::runtime_error("the handler did not do the work that was to be measured");
        }
        return cost;
    }

private:
    // 1 MB images give 96 a pass. For 100 MB the division gives 0, and the minimum of four still
    // uses each buffer once.
    std::size_t imagesPerPass() const { return std::max(kBuffersInUse, kBytesPerPass / load_.imageSize); }

    template <class TakeImage>
    double pass(TakeImage takeImage) {
        Nanoseconds time{};
        for (std::size_t image = 0; image < imagesPerPass(); ++image) {
            for (test::ByteVector& packet : packets_) {
                // Gives each image its own block id without encoding it again, and outside the
                // timed part. 96 images take the ids 1 to 96; from 256 images on the byte would
                // wrap to 0.
                packet[3] = static_cast<std::uint8_t>(image + 1); // the low byte of the block id
            }
            time += timeOf([&] { takeImage(image); });
        }
        // Both kinds of pass divide by all packets, leader and trailer included, so their ratio is
        // that of the total times.
        return time.count() / static_cast<double>(imagesPerPass() * packets_.size());
    }

    std::vector<EvisionBlock*> announce(std::deque<EvisionBlock>& buffers, std::size_t count) {
        std::vector<EvisionBlock*> list;
        for (std::uint32_t index = 0; index < count; ++index) {
            // A deque keeps its elements in place as it grows, so the pointers in the list stay
            // valid. Many buffers share four blocks of memory, which keeps the memory in use the
            // same for 4 and for 1000.
            EvisionBlock& buffer =
                buffers.emplace_back(memory_[index % kBuffersInUse].data(), load_.imageSize);
            buffer.setBufferIndex(index);
            buffer.setPacketPayloadSize(load_.packetSize - kIpAndUdpHeaderSize);
            buffer.setState(BufferState::Delivered);
            list.push_back(&buffer);
        }
        return list;
    }

    const Load load_;
    ImageBuffers memory_;
    std::vector<test::ByteVector> packets_;
};

void againstMemcpy(std::uint32_t packetSize, double highestRatio) {
    Feed feed({.packetSize = packetSize});
    print(formatString("handler per packet, against memcpy; %u", packetSize),
          compare(
              kRounds, [&] { return feed.handlerPass(); }, [&] { return feed.copyPass(); }),
          "ns", highestRatio);
}

void againstItself(std::uint32_t packetSize) {
    Feed small({.packetSize = packetSize, .imageSize = kMegabyte});
    Feed usual({.packetSize = packetSize});
    Feed large({.packetSize = packetSize, .imageSize = 100 * kMegabyte});
    // Dividing by memcpy over the same memory takes out what larger images cost any copy, such as
    // cache misses. What remains is the handler's own growth.
    const auto relativeCost = [](Feed& feed) {
        return [&feed] { return feed.handlerPass() / feed.copyPass(); };
    };
    const auto cost = [](Feed& feed, Conditions conditions) {
        return [&feed, conditions] { return feed.handlerPass(conditions); };
    };

    print(formatString("handler / memcpy with 100 MB images, against 1 MB; %u", packetSize),
          compare(kRounds, relativeCost(large), relativeCost(small)), "x", kMostGrowth);
    // With small images, where the work for each image weighs most.
    print(formatString("handler with 1000 buffers, against 4; 1 MB images; %u", packetSize),
          compare(kRounds, cost(small, {.buffers = 1000}), cost(small, {})), "ns", kMostGrowth);
    print(formatString("handler with a gap outstanding, against none; %u", packetSize),
          compare(kRounds, cost(usual, {.gap = true}), cost(usual, {})), "ns", kMostGrowth);
}

// The timer's thread also keeps the C library from taking its cheaper locks for a single thread.
const Measurement handler("handler", [] {
    ResendTimer::start();
    // The longer copy of a jumbo packet outweighs the fixed work for each packet, hence the
    // tighter limit below.
    againstMemcpy(kStandardPacket, 2.0);
    againstMemcpy(kJumboPacket, 1.3);
});

const Measurement scaling("scaling", [] {
    ResendTimer::start();
    againstItself(kStandardPacket);
    againstItself(kJumboPacket);
});

} // namespace
} // namespace kelcam2::bench
