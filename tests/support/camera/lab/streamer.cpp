#include "support/camera/lab/streamer.h"

#include <sys/prctl.h>

#include "support/camera/lab/burst.h"

namespace kelcam2::test::cam {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kLastShortId = 0xFFFF;

// What the camera can still send again.
constexpr std::size_t kHistoryBlocks = 8192;
constexpr std::size_t kHistoryBytes = 64 << 20;

constexpr std::uint64_t kBurstsPerSecond = 10'000;
constexpr std::size_t kLongestBurst = 128;
// A thread that was kept from running makes up for the time, but gently, lest it flood the receiver.
constexpr auto kLongestArrears = 100ms;
constexpr auto kLongestRush = 1ms;
constexpr int kCatchUpPercent = 125;

} // namespace

Streamer::Streamer(std::uint32_t largestPacket) : largestPacket_(largestPacket) {}

Streamer::~Streamer() {
    {
        const Lock lock(mutex_);
        stopping_ = true;
    }
    work_.notify_one();
    thread_.join();
}

void Streamer::setUp(const ChannelSetup& setup) {
    Lock lock(mutex_);
    setup_ = setup;
    if (!setup.open()) {
        imagesOrdered_ = 0;
        fresh_.clear();
        resends_.clear();
        heldBack_.reset();
        progress_.notify_all();
        progress_.wait(lock, [this] { return !sending_; });
    } else if (setup.acquiring) {
        work_.notify_one();
    }
}

void Streamer::configure(const StreamOptions& options) {
    const Lock lock(mutex_);
    options_ = options;
    random_.seed(options.seed);
    if (options.nextBlockId != 0) {
        nextId_ = options.nextBlockId;
    }
}

void Streamer::restart() {
    const Lock lock(mutex_);
    nextId_ = 1;
    history_.clear();
    historyBytes_ = 0;
}

BlockFormat Streamer::format() const {
    const Lock lock(mutex_);
    return currentFormat();
}

StreamCounts Streamer::counts() const {
    const Lock lock(mutex_);
    return counts_;
}

void Streamer::resend(const ReceivedResend& request) {
    const Lock lock(mutex_);
    const auto block = findBlock(request.blockId);
    if (!block || !setup_.open() || options_.resend == Resend::Ignore) {
        return;
    }
    // Packets that are still to come will come anyway.
    const bool underWay = !fresh_.empty() && fresh_.front().block == block;
    const std::uint32_t end = underWay ? fresh_.front().next : block->trailerId() + 1;
    if (request.first >= end || request.first > request.last) {
        return;
    }
    const std::uint16_t granted = setup_.extendedStatus ? kResent : kSuccess;
    const Marking marking{options_.resend == Resend::Refuse ? options_.refusal : granted, true};
    resends_.push_back({block, request.first, std::min(request.last, end - 1), marking});
    work_.notify_one();
}

std::uint64_t Streamer::sendImages(std::uint32_t count) {
    Lock lock(mutex_);
    requireOpen();
    const std::uint64_t first = upcomingId();
    imagesOrdered_ += count;
    awaitSent(lock);
    return first;
}

std::uint64_t Streamer::sendPartialImage(const PartialImage& image) {
    Lock lock(mutex_);
    requireOpen();
    const auto block = makeBlock();
    for (std::uint32_t id = 0; id <= block->trailerId() && id < image.firstPackets; ++id) {
        if (std::ranges::count(image.without, id) == 0) {
            fresh_.push_back({block, id, id});
        }
    }
    awaitSent(lock);
    return block->id();
}

void Streamer::sendPackets(std::uint64_t blockId, std::uint32_t first, std::uint32_t last) {
    Lock lock(mutex_);
    requireOpen();
    const auto block = findBlock(blockId);
    if (!block || first > std::min(last, block->trailerId())) {
        throw std::runtime_error("the camera has no such packets");
    }
    fresh_.push_back({block, first, std::min(last, block->trailerId())});
    awaitSent(lock);
}

void Streamer::finish() {
    Lock lock(mutex_);
    awaitSent(lock);
}

void Streamer::run() {
    prctl(PR_SET_TIMERSLACK, 1);
    Lock lock(mutex_);
    while (!stopping_) {
        beginDueBlock();
        if (!fresh_.empty() || !resends_.empty()) {
            if (Clock::now() < nextBurst_) {
                work_.wait_until(lock, nextBurst_);
            } else {
                sendNextBurst(lock);
            }
        } else {
            idle(lock);
        }
    }
}

void Streamer::idle(Lock& lock) {
    if (setup_.open() && setup_.acquiring) {
        work_.wait_until(lock, nextFrame_);
    } else {
        work_.wait(lock);
    }
    // A pause leaves nothing to make up for.
    wireFree_ = nextBurst_ = std::max(wireFree_, Clock::now());
}

void Streamer::sendNextBurst(Lock& lock) {
    std::vector<Packet> burst;
    collect(burst);
    const auto now = Clock::now();
    if (!burst.empty()) {
        counts_.packets += burst.size();
        counts_.lastSendTime = now.time_since_epoch();
    }
    pace(burst, now);

    const auto socket = setup_.socket;
    const Peer destination = setup_.destination;
    sending_ = true;
    lock.unlock();
    sendBurst(*socket, destination, burst);
    lock.lock();
    sending_ = false;
    progress_.notify_all();
}

void Streamer::pace(const std::vector<Packet>& burst, Clock::time_point now) {
    if (options_.bitsPerSecond == 0) {
        return;
    }
    std::uint64_t bits = 0;
    for (const Packet& packet : burst) {
        bits += 8 * (packet.size() + kIpAndUdpHeaderSize);
    }
    const std::chrono::nanoseconds onWire(bits * std::nano::den / options_.bitsPerSecond);
    wireFree_ = std::max(wireFree_, now - kLongestArrears) + onWire;
    nextBurst_ =
        std::max(wireFree_, std::max(nextBurst_, now - kLongestRush) + onWire * 100 / kCatchUpPercent);
}

void Streamer::collect(std::vector<Packet>& burst) {
    const std::size_t atRate = options_.bitsPerSecond / kBurstsPerSecond / 8 / setup_.format.packetSize + 1;
    const std::size_t length = options_.bitsPerSecond == 0 ? kLongestBurst : std::min(atRate, kLongestBurst);
    burst.reserve(length);
    for (std::size_t i = 0; i < length && !(resends_.empty() && fresh_.empty()); ++i) {
        auto& queue = resends_.empty() ? fresh_ : resends_;
        Range& range = queue.front();
        counts_.resent += range.marking.resent ? 1 : 0;
        impair(range.block->packet(range.next, range.marking), burst);
        if (range.next++ == range.last) {
            queue.pop_front();
        }
    }
    if (heldBack_ && resends_.empty() && fresh_.empty() && imagesOrdered_ == 0) {
        burst.push_back(*std::exchange(heldBack_, std::nullopt));
    }
}

void Streamer::impair(Packet packet, std::vector<Packet>& burst) {
    if (packet.size() + kIpAndUdpHeaderSize > largestPacket_ || happens(options_.loss)) {
        ++counts_.lost;
        return;
    }
    if (happens(options_.duplication)) {
        burst.push_back(packet);
    }
    if (!heldBack_ && happens(options_.reordering)) {
        heldBack_ = std::move(packet);
        return;
    }
    burst.push_back(std::move(packet));
    // On average, two packets overtake one that is held back.
    if (heldBack_ && happens(0.5)) {
        burst.push_back(*std::exchange(heldBack_, std::nullopt));
    }
}

bool Streamer::happens(double chance) {
    return chance > 0 && std::bernoulli_distribution(chance)(random_);
}

void Streamer::beginDueBlock() {
    if (!fresh_.empty() || !setup_.open()) {
        return;
    }
    if (imagesOrdered_ > 0) {
        --imagesOrdered_;
    } else if (const auto now = Clock::now(); setup_.acquiring && now >= nextFrame_) {
        const auto period = setup_.frameRate == 0 ? 0ns : std::chrono::nanoseconds(1s) / setup_.frameRate;
        nextFrame_ = (now - nextFrame_ < period ? nextFrame_ : now) + period;
    } else {
        return;
    }
    const auto block = makeBlock();
    fresh_.push_back({block, 0, block->trailerId()});
}

std::shared_ptr<const Block> Streamer::makeBlock() {
    auto block = std::make_shared<const Block>(upcomingId(), currentFormat(), options_.picture);
    nextId_ = block->id() + 1;
    ++counts_.blocks;
    counts_.lastBlockId = block->id();

    while (history_.size() >= kHistoryBlocks || historyBytes_ > kHistoryBytes) {
        historyBytes_ -= history_.back()->memoryUsed();
        history_.pop_back();
    }
    history_.push_front(block);
    historyBytes_ += block->memoryUsed();
    return block;
}

std::shared_ptr<const Block> Streamer::findBlock(std::uint64_t id) const {
    const auto found = std::ranges::find(history_, id, &Block::id);
    return found != history_.end() ? *found : nullptr;
}

BlockFormat Streamer::currentFormat() const {
    BlockFormat format = setup_.format;
    format.layout.payload = options_.payload;
    format.layout.information = options_.information;
    format.layout.offsetX = options_.offsetX;
    format.layout.offsetY = options_.offsetY;
    return format;
}

// Both kinds of id skip 0 when they wrap.
std::uint64_t Streamer::upcomingId() const {
    return nextId_ == 0 || (!setup_.format.longIds && nextId_ > kLastShortId) ? 1 : nextId_;
}

void Streamer::requireOpen() const {
    if (!setup_.open()) {
        throw std::runtime_error("the stream channel is not open");
    }
}

void Streamer::awaitSent(Lock& lock) {
    work_.notify_one();
    progress_.wait(lock, [this] { return imagesOrdered_ == 0 && fresh_.empty() && !sending_; });
}

} // namespace kelcam2::test::cam
