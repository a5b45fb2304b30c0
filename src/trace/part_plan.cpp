#include "trace/part_plan.h"

#include <cstdio>

namespace KHFramework::Debug {

std::optional<PartPlan> planParts(float freeMiB) {
    constexpr float kLeastFreeMiB = 15;
    constexpr int kSmallestPartMiB = 10;
    constexpr float kCompression = 4; // an archive is expected to take a quarter of its part
    constexpr PartPlan kLargest;

    if (freeMiB < kLeastFreeMiB) {
        return std::nullopt;
    }
    if (freeMiB >= kLargest.partMiB / kCompression * kMaxParts + kLargest.partMiB) {
        return kLargest;
    }
    // The archives share what the log itself leaves.
    const float logMiB = freeMiB / kMaxParts * kCompression;
    const float partMiB = (freeMiB - logMiB) / kMaxParts * kCompression;
    if (partMiB < kSmallestPartMiB) {
        const float archives = (freeMiB - kSmallestPartMiB) / (kSmallestPartMiB / kCompression);
        return PartPlan{kSmallestPartMiB, static_cast<int>(archives)};
    }
    return PartPlan{static_cast<int>(partMiB), kMaxParts};
}

std::optional<PartPlan> planPartsFor(const std::filesystem::path& log) {
    std::error_code ignored;
    const std::filesystem::path folder = log.parent_path();
    try {
        // Without the closing separator MinGW asks about the parent, which may be on another volume.
        const auto space = std::filesystem::space(is_directory(folder, ignored) ? folder / "" : "/.");
        return planParts(static_cast<float>(space.available) / kBytesPerMiB);
    } catch (const std::filesystem::filesystem_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return PartPlan{};
    }
}

} // namespace KHFramework::Debug
