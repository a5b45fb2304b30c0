// How large the parts of a log may grow, judging by the free space of its volume.
#pragma once

#include <filesystem>
#include <optional>

#include "trace/log_files.h"

namespace KHFramework::Debug {

struct PartPlan {
    int partMiB = 100;
    int partCount = kMaxParts; // how many parts of an earlier run are deleted

    bool operator==(const PartPlan&) const = default;
};

// Nothing when the space is too little to trace to a file at all.
std::optional<PartPlan> planParts(float freeMiB);

// The same for the volume of this log; the default plan when the volume does not tell.
std::optional<PartPlan> planPartsFor(const std::filesystem::path& log);

} // namespace KHFramework::Debug
