// The resident memory that the built library adds to its host, code and thread stacks included.
#include <fstream>

#include "bench/support/library_stream.h"
#include "bench/support/measurement.h"
#include "bench/support/table.h"

namespace kelcam2::bench {
namespace {

constexpr double kKibibyte = 1 << 10;
constexpr double kMebibyte = 1 << 20;

// Counted page by page; the kernel's running total is only an estimate.
double residentBytes() {
    std::ifstream summary("/proc/self/smaps_rollup");
    double kibibytes = 0;
    for (std::string word; summary >> word;) {
        if (word == "Rss:" && summary >> kibibytes) {
            return kibibytes * kKibibyte;
        }
    }
    throw std::runtime_error("cannot read the resident memory");
}

void whileStreaming() {
    constexpr double kLimit = 16 * kMebibyte;
    const Load load{kJumboPacket, 10 * kGigabit};
    ImageBuffers buffers = makeBuffers(8, load);
    const double without = residentBytes();
    Library library(load);
    LibraryStream stream(library, load, buffers);
    double most = 0;
    stream.acquire(100, [&](const auto& image) {
        most = std::max(most, residentBytes() - without);
        stream.requeue(image);
    });
    print({.what = "memory beside the buffers; " + load.text(),
           .figure = decimal(most / kMebibyte, 1) + " MiB",
           .target = "< 16 MiB",
           .met = most < kLimit});
}

void overManyImages() {
    constexpr std::uint32_t kWarmUp = 20'000;
    constexpr std::uint32_t kImages = 200'000;
    // A leak of the smallest heap block for every twentieth image would exceed it.
    constexpr double kFlat = 256 * kKibibyte;
    const Load load{.imageSize = Load::kImageWidth, .loss = 0.01};
    ImageBuffers buffers = makeBuffers(1000, load);
    Library library(load);
    LibraryStream stream(library, load, buffers);
    const auto requeue = [&](const auto& image) { stream.requeue(image); };
    stream.acquire(kWarmUp, requeue);
    const double before = residentBytes();
    stream.acquire(kImages, requeue);
    const double growth = residentBytes() - before;
    print({.what = "memory growth over 200,000 images of 4 kB with 1 % loss",
           .figure = decimal(growth / kKibibyte, 0) + " KiB",
           .target = "< 256 KiB",
           .met = growth < kFlat});
}

const Measurement memory("memory", [] {
    whileStreaming();
    overManyImages();
});

} // namespace
} // namespace kelcam2::bench
