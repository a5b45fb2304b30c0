// Short names for the tests of the packet resend handler.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/gvsp/handler_rig.h"

namespace kelcam2::test {

using enum Statistic;
using Blocks = std::vector<DeliveredBlock>;
using Requests = std::vector<RecordedRequest>;

inline constexpr std::uint32_t kToTheEnd = 0xFFFFFFFF;
inline constexpr ImageLayout kExtended{.extendedIds = true};

inline DeliveredBlock complete(std::uint64_t id) {
    return {id, CompletionStatus::Complete};
}

inline DeliveredBlock incomplete(std::uint64_t id) {
    return {id, CompletionStatus::Incomplete};
}

// What has been delivered since the last call, with the rig's own checks.
inline Blocks delivered(HandlerRig& rig) {
    EXPECT_EQ(rig.violation(), "");
    return rig.takeDelivered();
}

// Lets as many time-outs pass as any block can survive.
inline void fallSilent(HandlerRig& rig) {
    for (std::uint32_t pass = 0; pass <= rig.handler().getMaxResendsPerPacket(); ++pass) {
        rig.handler().onResendTimeout();
    }
}

} // namespace kelcam2::test
