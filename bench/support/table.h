// The table of results, in Markdown. Its columns have fixed widths, because several processes print it.
#pragma once

#include <optional>
#include <string>

#include "bench/support/comparison.h"
#include "bench/support/decimal.h"

namespace kelcam2::bench {

struct Row {
    std::string what;
    std::string figure;
    std::string floor{};
    std::string ratio{};
    std::string target{};
    std::optional<bool> met{}; // nothing for a row without a target
};

void printHeading();
void print(const Row& row);
void print(const std::string& what, const Comparison& comparison, const char* unit, double highestRatio);

} // namespace kelcam2::bench
