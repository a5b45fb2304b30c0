// From the sending of an image's last packet until the consumer has it, against a bare receive and the
// wake-up of one thread. It needs the camera's clock, which a program under Wine does not share.
#include <future>

#include "bench/support/bare_stream.h"
#include "bench/support/library_stream.h"
#include "bench/support/measurement.h"
#include "bench/support/table.h"

namespace kelcam2::bench {
namespace {

constexpr int kRounds = 151;

// The trailer goes alone and after a pause, so that no backlog of packets pads both sides of the ratio.
template <class Wait>
double microsecondsUntil(Wait imageArrives, test::TestCamera& camera, const Load& load) {
    constexpr std::chrono::milliseconds kPause{2};
    auto sending = std::async(std::launch::async, [&] {
        const std::uint64_t block = camera.sendPartialImage({.firstPackets = load.trailerId()});
        std::this_thread::sleep_for(kPause);
        camera.sendPackets(block, load.trailerId(), load.trailerId());
    });
    imageArrives();
    const auto arrival = Clock::now().time_since_epoch();
    sending.get();
    return Microseconds(arrival - camera.counts().lastSendTime).count();
}

double throughLibrary(LibraryStream& stream, const Load& load) {
    std::optional<LibraryStream::Image> image;
    const double time = microsecondsUntil([&] { image = stream.next(); }, stream.camera(), load);
    stream.requeue(image.value());
    return time;
}

double throughBareThread(BareStream& stream, MutableBytes buffer, const Load& load) {
    std::promise<void> arrived;
    std::promise<void> measured;
    const std::jthread receiver([&] {
        stream.receiveImage(buffer);
        arrived.set_value();
        measured.get_future().wait(); // the end of a thread is work that would delay the waiter
    });
    const double time = microsecondsUntil([&] { arrived.get_future().wait(); }, stream.camera(), load);
    measured.set_value();
    return time;
}

void againstBareWakeUp(const Load& load) {
    ImageBuffers buffers = makeBuffers(4, load);
    Library library(load);
    LibraryStream stream(library, load, buffers);
    BareStream bare(load);
    print(formatString("last packet to consumer, against receive and wake-up; %u", load.packetSize),
          compare(
              kRounds, [&] { return throughLibrary(stream, load); },
              [&] { return throughBareThread(bare, buffers.front(), load); }),
          "us", 1.5);
}

const Measurement latency("latency", [] {
    againstBareWakeUp({kStandardPacket, 5 * kGigabit});
    againstBareWakeUp({kJumboPacket, 10 * kGigabit});
});

} // namespace
} // namespace kelcam2::bench
