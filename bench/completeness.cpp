// How many images reach the consumer complete and byte-exact: at full rate, and with packets lost.
#include <cmath>
#include <deque>
#include <future>

#include "bench/support/library_stream.h"
#include "bench/support/measurement.h"
#include "bench/support/table.h"

namespace kelcam2::bench {
namespace {

constexpr std::size_t kBuffersPerCamera = 16;

struct Run {
    Load load;
    std::uint32_t cameras = 1;
    std::uint32_t imagesPerCamera = 0;
    std::optional<std::uint32_t> retryThreshold{};

    std::uint32_t images() const { return cameras * imagesPerCamera; }
};

struct Outcome {
    std::uint32_t exact = 0;
    Seconds time{};
    std::uint64_t underruns = 0;
};

// All cameras send at once, each to a consumer thread of its own that compares every byte.
Outcome carryOut(const Run& run) {
    std::deque<ImageBuffers> buffers;
    Library library(run.load);
    std::deque<LibraryStream> streams;
    for (std::uint32_t seed = 1; seed <= run.cameras; ++seed) {
        buffers.push_back(makeBuffers(kBuffersPerCamera, run.load));
        streams.emplace_back(library, run.load, buffers.back(), seed);
        if (run.retryThreshold) {
            streams.back().setResendRetryThreshold(*run.retryThreshold);
        }
    }

    std::atomic<std::uint32_t> exact{0};
    const auto consume = [&](LibraryStream& stream) {
        stream.acquire(run.imagesPerCamera, [&](const auto& image) {
            exact += stream.isExact(image) ? 1 : 0;
            stream.requeue(image);
        });
    };
    const Seconds time = timeOf([&] {
        std::vector<std::future<void>> consumers;
        for (LibraryStream& stream : streams) {
            consumers.push_back(std::async(std::launch::async, consume, std::ref(stream)));
        }
        for (auto& consumer : consumers) {
            consumer.get();
        }
    });
    std::uint64_t underruns = 0;
    for (const LibraryStream& stream : streams) {
        underruns += stream.underruns();
    }
    return {exact, time, underruns};
}

void atFullRate(const Load& load, std::uint32_t cameras) {
    constexpr double kSeconds = 10;
    // A camera that falls behind its rate would make the row easier than it says.
    constexpr double kLongestSeconds = 1.02 * kSeconds;
    const double images = std::ceil(kSeconds * load.packetsPerSecond() / load.packetsPerImage());
    const Run run{load, cameras, static_cast<std::uint32_t>(images)};
    const Outcome outcome = carryOut(run);
    print({.what = formatString("exact images from %u camera%s; %s", cameras, cameras == 1 ? "" : "s",
                                load.text()),
           .figure = formatString("%u of %u in %s s", outcome.exact, run.images(),
                                  decimal(outcome.time.count(), 2)),
           .target = "all, in " + decimal(kLongestSeconds, 1) + " s",
           .met = outcome.exact == run.images() && outcome.time.count() <= kLongestSeconds});
}

std::string lossWhat(const Run& run, const std::string& threshold) {
    return "1 % loss, retry threshold " + threshold + "; " + run.load.text();
}

Row lossRow(const Run& run, const std::string& threshold, std::uint32_t exact) {
    return {lossWhat(run, threshold), formatString("%u of %u (%s)", exact, run.images(),
                                                   decimal(100.0 * exact / run.images(), 1) + " %")};
}

// The packets that the stream brings while a resend makes its longest round trip.
std::uint32_t retryThresholdFor(const Load& load) {
    constexpr Seconds kLongestRoundTrip{0.012};
    return static_cast<std::uint32_t>(std::lround(kLongestRoundTrip.count() * load.packetsPerSecond()));
}

// It takes a thousand images to tell 99.9 %, so four cameras share the work.
void withLoss(std::uint32_t packetSize) {
    const Load load{.packetSize = packetSize, .loss = 0.01};
    const std::uint32_t threshold = retryThresholdFor(load);

    const Run tuned{load, 4, 250, threshold};
    const std::uint32_t exact = carryOut(tuned).exact;
    Row row = lossRow(tuned, std::to_string(threshold), exact);
    row.target = ">= 99.9 %";
    row.met = 1000 * exact >= 999 * tuned.images();
    print(row);

    const Run untuned{load, 4, 50};
    print(lossRow(untuned, "as by default", carryOut(untuned).exact));
}

// A stream that does not fill the link brings fewer packets in the same time, so its threshold follows its
// own rate: a tenth of the link's threshold must still bring every image, with no buffer running short.
void withLossBelowTheLinkRate() {
    const Load load{.bitsPerSecond = kGigabit / 10, .imageSize = kMegabyte, .loss = 0.01};
    const Run run{load, 4, 125, retryThresholdFor(load)};
    const Outcome outcome = carryOut(run);
    Row row{.what = lossWhat(run, std::to_string(*run.retryThreshold)) + ", 1 MB images",
            .figure = formatString("%u of %u, %llu underruns", outcome.exact, run.images(),
                                   static_cast<unsigned long long>(outcome.underruns)),
            .target = "all, no underrun"};
    row.met = outcome.exact == run.images() && outcome.underruns == 0;
    print(row);
}

const Measurement throughput("throughput", [] {
    atFullRate({kJumboPacket, 10 * kGigabit}, 1);
    atFullRate({kStandardPacket, kGigabit}, 4);
});

const Measurement loss("loss", [] {
    withLoss(kStandardPacket);
    withLoss(kJumboPacket);
    withLossBelowTheLinkRate();
});

} // namespace
} // namespace kelcam2::bench
