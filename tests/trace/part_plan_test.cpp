#include "trace/part_plan.h"

#include <gmock/gmock.h>

namespace KHFramework::Debug {
namespace {

TEST(PartPlan, ShrinksThePartsAndThenTheirNumberToFitTheFreeSpace) {
    const std::pair<float, PartPlan> cases[] = {
        {20000, {100, 400}}, {10100, {100, 400}}, {10099, {99, 400}}, {5000, {49, 400}}, {1010, {10, 400}},
        {1009, {10, 399}},   {500, {10, 196}},    {50, {10, 16}},     {15, {10, 2}},
    };
    for (const auto& [freeMiB, plan] : cases) {
        EXPECT_EQ(planParts(freeMiB), plan) << freeMiB;
    }
    EXPECT_EQ(planParts(14.9F), std::nullopt);
}

} // namespace
} // namespace KHFramework::Debug
