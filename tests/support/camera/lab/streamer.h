// One stream channel: a thread that makes blocks, answers resend requests, and sends the packets of both
// in paced bursts.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include "support/camera/lab/block.h"
#include "support/camera/lab/socket.h"

namespace kelcam2::test::cam {

// What the camera's registers say about a channel.
struct ChannelSetup {
    std::shared_ptr<const Socket> socket;
    Peer destination;
    BlockFormat format; // what StreamOptions decides of the layout is left out
    std::uint32_t frameRate = 0;
    bool acquiring = false;
    bool extendedStatus = false;

    bool open() const { return socket && destination.port != 0; }
};

class Streamer {
public:
    explicit Streamer(std::uint32_t largestPacket);
    ~Streamer();

    // Closing the channel breaks off the block under way; nothing is sent once this has returned.
    void setUp(const ChannelSetup& setup);
    void configure(const StreamOptions& options);
    // Forgets the blocks sent, and starts the ids at 1.
    void restart();

    BlockFormat format() const;
    StreamCounts counts() const;

    void resend(const ReceivedResend& request);

    // These wait until their packets have gone.
    std::uint64_t sendImages(std::uint32_t count);
    std::uint64_t sendPartialImage(const PartialImage& image);
    void sendPackets(std::uint64_t blockId, std::uint32_t first, std::uint32_t last);
    void finish();

private:
    using Lock = std::unique_lock<std::mutex>;

    // Packets of one block that are still to be sent.
    struct Range {
        std::shared_ptr<const Block> block;
        std::uint32_t next = 0;
        std::uint32_t last = 0;
        Marking marking{};
    };

    void run();
    void idle(Lock& lock);
    void sendNextBurst(Lock& lock);
    void pace(const std::vector<Packet>& burst, Clock::time_point now);
    void collect(std::vector<Packet>& burst);
    void impair(Packet packet, std::vector<Packet>& burst);
    bool happens(double chance);

    void beginDueBlock();
    std::shared_ptr<const Block> makeBlock();
    std::shared_ptr<const Block> findBlock(std::uint64_t id) const;
    BlockFormat currentFormat() const;
    std::uint64_t upcomingId() const;
    void requireOpen() const;
    void awaitSent(Lock& lock);

    const std::uint32_t largestPacket_;

    mutable std::mutex mutex_; // guards all below; not held while a burst is in the kernel
    std::condition_variable work_;
    std::condition_variable progress_;
    ChannelSetup setup_;
    StreamOptions options_;
    StreamCounts counts_;
    std::mt19937 random_{options_.seed};
    std::uint64_t nextId_ = 1;
    std::uint64_t imagesOrdered_ = 0;
    std::deque<std::shared_ptr<const Block>> history_;
    std::size_t historyBytes_ = 0;
    std::deque<Range> fresh_;
    std::deque<Range> resends_;
    std::optional<Packet> heldBack_;
    Clock::time_point nextFrame_;
    Clock::time_point wireFree_; // when all that was sent would have left at the set rate
    Clock::time_point nextBurst_;
    bool sending_ = false;
    bool stopping_ = false;

    std::thread thread_{&Streamer::run, this};
};

} // namespace kelcam2::test::cam
