// The packet resend handler between a camera, a network and a consumer that all do their worst. The input
// is a script of their moves, because random datagrams would never add up to a block.
#include <fuzzer/FuzzedDataProvider.h>

#include "checked_stream.h"

namespace kelcam2::fuzz {
namespace {

using test::StreamPacket;

// Drawn for answers to requests and for odd packets. answerRequest() sends those from 0x8000 up as
// failures.
constexpr std::uint16_t kStatuses[] = {0x0000, 0x0100, 0x800C, 0x8010, 0x8011, 0x8012,
                                       0x8014, 0x8FFF, 0x8001, 0x8100, 0x1000};

test::RigOptions chooseOptions(FuzzedDataProvider& input) {
    test::RigOptions options{.requeueAtOnce = false, .forgedPackets = input.ConsumeBool()};
    options.layout = {.extendedIds = input.ConsumeBool(),
                      .imageSize = input.ConsumeIntegralInRange<std::uint32_t>(1, 140),
                      .dataBytesPerPacket = input.PickValueInArray({64U, 32U, 16U, 2U})};
    // These one to four buffers each hold a whole image; only the extra one below may be too
    // small.
    options.bufferSizes.assign(input.ConsumeIntegralInRange(1, 4), options.layout.imageSize);
    if (input.ConsumeBool()) { // last, so that a healthy stream does not need it
        options.bufferSizes.push_back(
            input.ConsumeIntegralInRange<std::uint32_t>(1, 2 * options.layout.imageSize));
    }
    return options;
}

// Plays the camera, network and consumer against one CheckedStream, which does the checking.
// blockId_ and packetId_ are the camera's position: sending, losing and forging move it on, while
// strays, odd packets and answers leave it alone.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : input_(data, size) {}

    void play() {
        constexpr void (Script::*kMoves[])() = {
            &Script::sendOn,        &Script::lose,       &Script::sendOutOfTurn, &Script::answerRequest,
            &Script::sendOddPacket, &Script::sendStrays, &Script::leap,          &Script::wait,
            &Script::handleBuffer,  &Script::interrupt,  &Script::sendForgery};
        // Comes before any move, so that the stream has been started at the id the camera begins
        // with.
        restart();
        // An exhausted provider would go on picking the first move, so the script stops with its
        // input.
        for (int move = 0; move < kMostMoves && input_.remaining_bytes() != 0; ++move) {
            (this->*input_.PickValueInArray(kMoves))();
        }
        // The current block may be partly sent or lost, so recovery is asked from the next one,
        // which can arrive whole.
        stream_.requireRecovery(stream_.idAt(blockId_, 1));
    }

private:
    static constexpr int kMostMoves = 100;

    std::uint32_t upTo(std::uint32_t most) { return input_.ConsumeIntegralInRange<std::uint32_t>(0, most); }
    const test::ImageLayout& layout() const { return stream_.layout(); }

    // Ids come from four distances: within 128 blocks of the camera, within 32768, around the
    // wrap, and anywhere. Evenly drawn ids would hardly ever fall near the window.
    std::uint64_t anyBlockId() {
        switch (upTo(3)) {
        case 0:
            return stream_.idAt(blockId_, input_.ConsumeIntegral<std::int8_t>());
        case 1:
            return stream_.idAt(blockId_, input_.ConsumeIntegral<std::int16_t>());
        case 2:
            return stream_.idAt(1, input_.ConsumeIntegralInRange(-8, 7)); // at the wrap
        default:
            return stream_.idAt(1, input_.ConsumeIntegral<std::int64_t>());
        }
    }

    StreamPacket nearbyPacket() {
        const std::uint64_t blockId = stream_.idAt(blockId_, input_.ConsumeIntegralInRange(-4, 3));
        return layout().packet(blockId, upTo(layout().trailerId()));
    }

    void advance() {
        // Past the trailer comes packet 0 of the next block. With trailer id 4, packet 4 is
        // followed by packet 0.
        if (++packetId_ > layout().trailerId()) {
            packetId_ = 0;
            blockId_ = stream_.idAt(blockId_, 1);
        }
    }

    void sendOn() {
        for (std::uint32_t count = 1 + upTo(15); count > 0; --count) {
            stream_.send(layout().packet(blockId_, packetId_));
            advance();
        }
    }

    void lose() {
        // The position moves on with nothing sent, so the handler sees a gap of 1 to 16 packets,
        // which may span blocks.
        for (std::uint32_t count = 1 + upTo(15); count > 0; --count) {
            advance();
        }
    }

    void sendOutOfTurn() { stream_.send(nearbyPacket()); }

    // With a run of the packets that were asked for, or with an error.
    void answerRequest() {
        auto& requests = stream_.requests();
        if (requests.empty()) {
            return;
        }
        // Copied, because the sends below may change the list of requests.
        const test::RecordedRequest request = requests[upTo(255) % requests.size()];
        const std::uint32_t first = std::min(request.first + upTo(3), layout().trailerId());
        // A run has at most 16 packets and may start up to 3 late. If that puts first behind the
        // request's last, as for packets 2 to 3 started at 5, nothing is sent.
        const std::uint32_t last = std::min({request.last, first + upTo(15), layout().trailerId()});
        const std::uint16_t status = input_.PickValueInArray(kStatuses);
        for (std::uint32_t id = first; id <= last; ++id) {
            const StreamPacket packet = layout().packet(request.blockId, id);
            // A status below 0x8000 only selects a plain resend; the value itself is not put into
            // the packet.
            stream_.send(status >= 0x8000 ? packet.failed(status) : packet.resent());
        }
    }

    void sendOddPacket() {
        StreamPacket packet = nearbyPacket();
        packet.status = input_.PickValueInArray(kStatuses);
        packet.flags = static_cast<std::uint16_t>(upTo(15));
        stream_.send(packet);
    }

    // In place of the camera's next packet, so that the block around it may still look complete.
    void sendForgery() {
        StreamPacket packet = layout().packet(blockId_, packetId_);
        // Moves on before the check, so without forged packets this move simply loses one packet.
        advance();
        if (!options_.forgedPackets) {
            return;
        }
        if (input_.ConsumeBool()) {
            forge(packet);
            stream_.send(packet);
        } else {
            // The right packet, cut to anything from no bytes to its full length.
            stream_.send(packet, upTo(layout().datagramSize()));
        }
    }

    // Anything may be wrong but the image bytes, which no receiver could tell from the right ones.
    void forge(StreamPacket& packet) {
        // Taken before case 4 can switch the header form, so ids are drawn for the form the packet
        // had.
        const std::uint32_t lastId = packet.extendedIds ? gvsp::kEndOfBlock : gvsp::kPacketIdBits;
        switch (upTo(5)) {
        case 0:
            // Draws 0 and 1 go below zero, and the mask turns them into the two highest ids. Draw
            // 2 gives id 0 and draw 255 gives 253.
            packet.packetId = (upTo(255) - 2) & lastId; // the lowest ids and the two highest
            break;
        case 1:
            packet.packetId = upTo(lastId);
            break;
        case 2:
            packet.format = static_cast<std::uint8_t>(upTo(127));
            break;
        case 3:
            packet.blockId = gvsp::kTestBlockId;
            break;
        case 4:
            packet.extendedIds = !packet.extendedIds;
            break;
        default:
            packet.body = input_.ConsumeBytes<std::uint8_t>(upTo(2 * 64));
        }
        if (packet.format == StreamPacket::kPayload) {
            // Whatever was forged, the bytes are made to match the block and place that the packet
            // now claims. Packet 1 starts at offset 0, so packet 3 with 16 bytes each starts at
            // 32.
            std::size_t offset = std::size_t{packet.packetId - 1} * layout().dataBytesPerPacket;
            for (std::uint8_t& byte : packet.body) {
                byte = test::imageByte(packet.blockId, offset++);
            }
        }
    }

    // Single packets at even steps: few prove a jump, and many stretch the window to its limit.
    void sendStrays() {
        std::uint64_t blockId = anyBlockId();
        // A step of 0 repeats the same packet, and the largest steps go beyond the longest gap of
        // the window.
        const std::uint32_t step = upTo(BlockWindow::kLongestGap + 2);
        const std::uint32_t packetId = upTo(layout().trailerId());
        for (int count = input_.PickValueInArray({1, 1, 2, 3, 3, 4, 8, 70}); count > 0; --count) {
            stream_.send(layout().packet(blockId, packetId));
            blockId = stream_.idAt(blockId, step);
        }
    }

    void leap() {
        // The stream is not told, so to the handler the camera has jumped by itself.
        blockId_ = anyBlockId();
        packetId_ = 0;
    }

    void wait() {
        if (input_.ConsumeBool()) {
            stream_.timeOut();
        } else {
            stream_.fallSilent();
        }
    }

    void handleBuffer() {
        switch (upTo(2)) {
        case 0:
            return stream_.requeue(upTo(7));
        case 1:
            return stream_.takeAway(upTo(7));
        default:
            return stream_.requeueAtOnce(input_.ConsumeBool());
        }
    }

    void interrupt() {
        switch (upTo(4)) {
        case 0:
            return stream_.flush(FlushMode::Requeue);
        case 1:
            return stream_.flush(FlushMode::Deliver);
        case 2:
            return stream_.purge();
        case 3:
            return stream_.limitTo(upTo(7));
        default:
            return restart();
        }
    }

    void restart() {
        // The leap comes first, so that the stream restarts at the very id that the camera sends
        // next.
        leap();
        stream_.restart(blockId_);
    }

    // Members are initialized in this order: options_ draws from input_, and stream_ needs both.
    // Moving one would read a member that does not exist yet.
    FuzzedDataProvider input_;
    const test::RigOptions options_ = chooseOptions(input_);
    CheckedStream stream_{options_, upTo(3), upTo(31)};

    // What the camera sends next.
    std::uint64_t blockId_ = 1000;
    std::uint32_t packetId_ = 0;
};

} // namespace
} // namespace kelcam2::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelcam2::fuzz::Script(data, size).play();
    return 0;
}
