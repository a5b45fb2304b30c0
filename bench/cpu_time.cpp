// The CPU time that the built library takes: for a stream, against a bare loop, and when nothing happens.
// All threads count, so the receive thread alone takes a little less than is shown.
#include <future>

#include "bench/support/bare_stream.h"
#include "bench/support/cpu_meter.h"
#include "bench/support/library_stream.h"
#include "bench/support/measurement.h"
#include "bench/support/table.h"

namespace kelcam2::bench {
namespace {

constexpr double kHighestRatio = 1.3;

// Both sides fill each of the same buffers once a round.
class Receivers {
public:
    Receivers(const Load& load, std::uint32_t images)
        : images_(images),
          buffers_(makeBuffers(images, load)),
          library_(load),
          stream_(library_, load, buffers_),
          bare_(load) {}

    CpuUse libraryPerPacket() {
        std::vector<LibraryStream::Image> held;
        const std::uint64_t before = stream_.packetsStored();
        const CpuUse use = meter_.useOf(
            [&] { stream_.acquire(images_, [&](const auto& image) { held.push_back(image); }); });
        for (const auto& image : held) {
            stream_.requeue(image);
        }
        return perPacket(use, stream_.packetsStored() - before);
    }

    CpuUse barePerPacket() {
        std::uint64_t packets = 0;
        const CpuUse use = meter_.useOf([&] {
            auto sending = std::async(std::launch::async, [&] { bare_.camera().sendImages(images_); });
            for (auto& buffer : buffers_) {
                packets += bare_.receiveImage(buffer);
            }
            sending.get();
        });
        return perPacket(use, packets);
    }

private:
    static CpuUse perPacket(const CpuUse& use, std::uint64_t packets) {
        return {use.time / packets, use.wakeUps / static_cast<double>(packets)};
    }

    const std::uint32_t images_;
    ImageBuffers buffers_;
    Library library_;
    LibraryStream stream_;
    BareStream bare_;
    CpuMeter meter_;
};

void againstBareLoop(const char* what, const Load& load, std::uint32_t images, int rounds) {
    Receivers receivers(load, images);
    const Comparison time = compare(
        rounds, [&] { return receivers.libraryPerPacket().time.count(); },
        [&] { return receivers.barePerPacket().time.count(); });
    print(formatString("%s, against a bare loop; %s", what, load.text()), time, "ns", kHighestRatio);
}

const Measurement receive("receive", [] {
    againstBareLoop("CPU per packet", {kStandardPacket, kGigabit}, 2, 15);
    againstBareLoop("CPU per packet", {kStandardPacket, 10 * kGigabit}, 8, 15);
    againstBareLoop("CPU per packet", {kJumboPacket, 10 * kGigabit}, 8, 15);
});

// Wine asks its server for every datagram, which is too slow for a real stream. At a rate near its limit
// any receiver is busy all the time, and the ratio would be 1 whatever the library did. So these loads lie
// well to either side: every packet is waited for, or the whole image is in the socket at once.
const Measurement receiveUnderWine("receive-wine", [] {
    constexpr const char* kWhat = "Wine, 2 MB: CPU per packet";
    constexpr std::uint32_t kImageSize = 2 * kMegabyte;
    againstBareLoop(kWhat, {kStandardPacket, 40 * kMegabit, kImageSize}, 1, 7);
    againstBareLoop(kWhat, {kJumboPacket, 200 * kMegabit, kImageSize}, 1, 15);
    againstBareLoop(kWhat, {kStandardPacket, 10 * kGigabit, kImageSize}, 1, 15);
    againstBareLoop(kWhat, {kJumboPacket, 10 * kGigabit, kImageSize}, 1, 15);
});

template <class Work>
void printShareOfCore(const std::string& what, Work work) {
    Seconds time{};
    const CpuUse use = CpuMeter().useOf([&] { time = timeOf(work); });
    print({what, formatString("%s, %s wake-ups/s", decimal(100 * (use.time / time), 2) + " %",
                              decimal(use.wakeUps / time.count(), 0))});
}

const Measurement share("share", [] {
    constexpr std::uint32_t kImages = 20;
    const auto idle = [] { std::this_thread::sleep_for(std::chrono::seconds(3)); };
    const Load load;
    ImageBuffers buffers = makeBuffers(4, load);
    Library library(load);
    {
        LibraryStream stream(library, load, buffers);
        printShareOfCore("share of a core while streaming; " + load.text(),
                         [&] { stream.acquire(kImages, [&](const auto& image) { stream.requeue(image); }); });
        printShareOfCore("share of a core while an acquisition waits for images", idle);
    }
    const test::TestCamera camera;
    library.openDevice(camera);
    printShareOfCore("share of a core with a camera open", idle);
});

} // namespace
} // namespace kelcam2::bench
