// The heap allocations of the whole process while the built library streams and a consumer takes and
// requeues its images.
#include <atomic>

#include "bench/support/library_stream.h"
#include "bench/support/measurement.h"
#include "bench/support/table.h"

namespace {

std::atomic<std::uint64_t> allocationCount{0};

} // namespace

// This takes the place of the C library's malloc, also for operator new and in the loaded library.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" [[gnu::visibility("default")]] void* malloc(std::size_t size) noexcept {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

namespace kelcam2::bench {
namespace {

double allocationsPerImage(const Load& load) {
    constexpr std::uint32_t kWarmUp = 4;
    constexpr std::uint32_t kCounted = 20;
    ImageBuffers buffers = makeBuffers(8, load);
    Library library(load);
    LibraryStream stream(library, load, buffers);

    // One more image follows the counted ones, so that the end of the sending stays out of the count.
    std::vector<std::uint64_t> counts;
    counts.reserve(kWarmUp + kCounted + 2);
    stream.acquire(kWarmUp + kCounted + 2, [&](const auto& image) {
        stream.requeue(image);
        counts.push_back(allocationCount);
    });
    return static_cast<double>(counts.at(kWarmUp + kCounted) - counts.at(kWarmUp)) / kCounted;
}

// A consumer that polls calls EventGetData in a loop, and most of its waits end empty.
double allocationsPerEmptyWait() {
    constexpr int kWarmUp = 4;
    constexpr int kCounted = 10'000;
    Library library(Load{});
    const EVENT_HANDLE event = library.registerEvent(library.openSystem(), EVENT_ERROR);
    const auto wait = [&] {
        size_t size = 0;
        if (library.EventGetData(event, nullptr, &size, 0) != GC_ERR_TIMEOUT) {
            throw std::runtime_error("EventGetData did not time out");
        }
    };
    for (int i = 0; i < kWarmUp; ++i) {
        wait();
    }
    const std::uint64_t before = allocationCount;
    for (int i = 0; i < kCounted; ++i) {
        wait();
    }
    return static_cast<double>(allocationCount - before) / kCounted;
}

// What does not grow with the number of packets belongs to the image.
const Measurement allocations("allocations", [] {
    constexpr double kSmallConstant = 8;
    const Load small{.imageSize = kMegabyte};
    const Load usual;
    const double perSmallImage = allocationsPerImage(small);
    const double perImage = allocationsPerImage(usual);
    const double growth = perImage - perSmallImage;
    print({.what = "heap allocations per packet",
           .figure = decimal(std::max(growth, 0.0) / (usual.packetsPerImage() - small.packetsPerImage()), 4),
           .target = "none",
           .met = growth < 1});
    print({.what = "heap allocations per image",
           .figure = decimal(perImage, 1),
           .target = "<= " + decimal(kSmallConstant, 0),
           .met = perImage <= kSmallConstant});
    const double perEmptyWait = allocationsPerEmptyWait();
    print({.what = "heap allocations per EventGetData that times out",
           .figure = decimal(perEmptyWait, 4),
           .target = "none",
           .met = perEmptyWait == 0});
});

} // namespace
} // namespace kelcam2::bench
